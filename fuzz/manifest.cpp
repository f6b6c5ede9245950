// The manifest reader, line by line and as a whole file: a line taken as an entry gives an
// archive name that the installer's own parser reads back to the same numbers and file name, and
// every line the reader refuses is named by a line number within the file.
#include "payload/manifest.h"

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "payload/entry_name.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    size_t lines = 1;
    for (wxString rest = text; !rest.empty(); ++lines) {
        const wxString line = rest.BeforeFirst('\n', &rest);
        ManifestEntry entry;
        wxString error;
        if (ParseManifestLine(line, entry, error) != ManifestLineKind::Entry) continue;
        PayloadEntryName parsed;
        FUZZ_REQUIRE(ParseEntryName(entry.EntryName(), parsed));
        FUZZ_REQUIRE(parsed.Directory == entry.Directory && parsed.Components == entry.Components &&
                     parsed.Platform == entry.Platform && parsed.FileName == entry.Name);
    }

    MemoryFile file(data, size);
    std::vector<ManifestEntry> entries;
    std::vector<ManifestError> errors;
    ReadManifest(file.Path(), wxT("/nonexistent-fuzz-root"), entries, errors);
    for (const ManifestError& error : errors)
        FUZZ_REQUIRE(error.Line >= 0 && static_cast<size_t>(error.Line) <= size + 1);
    return 0;
}
