// Entry names and the selection: the input is the name's bytes as an archive holds them, after
// two bytes that give the chosen components and the machine's platform bits. A name the parser
// takes yields numbers in range and a file name without a "/", and its selection agrees with the
// bits it was parsed into.
#include "payload/entry_name.h"

#include "core/payload_format.h"
#include "fuzz_input.h"
#include "payload/payload_archive.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int components = data[0] & AllComponents;
    const int platform = data[1] & AllPlatformBits;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    EntryNameConv conv;
    const wxString name(bytes.data(), conv, bytes.size());
    const wxArrayString dirs = PayloadTargetDirs(wxT("/usr/lib/telvar"));

    PayloadEntryName parsed;
    if (!ParseEntryName(name, parsed)) return 0;
    FUZZ_REQUIRE(parsed.Directory >= 0 && parsed.Components >= 0 && parsed.Platform >= 0);
    FUZZ_REQUIRE(!parsed.FileName.Contains(wxT("/")));
    if (IsPlainFileName(parsed.FileName)) {
        FUZZ_REQUIRE(!parsed.FileName.empty() && parsed.FileName != wxT(".") &&
                     parsed.FileName != wxT(".."));
    }
    if (IsSelected(parsed, components, platform, dirs.size())) {
        FUZZ_REQUIRE(parsed.Components & components);
        FUZZ_REQUIRE(static_cast<size_t>(parsed.Directory) < dirs.size());
    }
    static_cast<void>(Shown(name));
    return 0;
}
