// The inittab insert and remove, on any text as an administrator's file may hold it: in a text
// without the service's line, the line put in is the one taken out again, and every other byte
// comes back as it was (a last line without its ending keeps the line feed it got).
#include <string>

#include "core/inittab_entry.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string without = WithoutFirstServiceEntry(text);
    FUZZ_REQUIRE(without.size() <= text.size());
    if (without != text) return 0;
    const std::string with = WithServiceEntry(text, wxT("/etc/init.d/telvar"));
    FUZZ_REQUIRE(with.size() > text.size());
    const std::string back = WithoutFirstServiceEntry(with);
    FUZZ_REQUIRE(back == text || back == text + "\n");
    return 0;
}
