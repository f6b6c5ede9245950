// The payload archive's end record and central directory as the installer, the size figure and
// mkpayload --list and --check walk them: every walk and every entry's read must end, numbers
// are trusted only where they fit the archive, and no read hands out more than its entry
// declares.
#include <cstdio>

#include "core/payload_format.h"
#include "fuzz_input.h"
#include "payload/end_record.h"
#include "payload/payload_archive.h"
#include "payload/payload_listing.h"

namespace {
const int Machine = PlatformX86_64 | PlatformGtk2;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    std::optional<uint64_t> declared = DeclaredEntryCount(file.Path());
    // Every entry needs a record of its own before the end record.
    if (declared) FUZZ_REQUIRE(*declared <= size / 46);

    PayloadArchive payload(file.Path());
    FUZZ_REQUIRE(payload.IsOpen() == declared.has_value());
    const wxArrayString dirs = PayloadTargetDirs(wxT("/usr/lib/telvar"));
    uint64_t walked = 0;
    PayloadEntryName name;
    while (std::unique_ptr<wxZipEntry> entry = payload.NextEntry()) {
        ++walked;
        if (payload.NumbersFit(*entry)) {
            FUZZ_REQUIRE(entry->GetOffset() >= 0 &&
                         entry->GetOffset() < static_cast<wxFileOffset>(size));
            FUZZ_REQUIRE(entry->GetCompressedSize() <= static_cast<wxFileOffset>(size));
        }
        static_cast<void>(SelectEntry(*entry, AllComponents, Machine, dirs, name));
        // The copy's and mkpayload --check's read: it ends, and hands out no more than the
        // entry declares.
        wxFileOffset handedOut = 0;
        EntryDataOutcome outcome = payload.ReadData(*entry, [&](const char*, size_t count) {
            handedOut += static_cast<wxFileOffset>(count);
            FUZZ_REQUIRE(handedOut <= entry->GetSize());
            return true;
        });
        if (outcome == EntryDataOutcome::Whole) FUZZ_REQUIRE(handedOut == entry->GetSize());
    }
    if (declared) FUZZ_REQUIRE(walked <= *declared + 1);
    static_cast<void>(payload.WalkBrokeOff());

    std::vector<ListedEntry> entries;
    wxString error;
    if (ReadPayloadListing(file.Path(), entries, error)) {
        FUZZ_REQUIRE(entries.size() <= size / 46);
        static_cast<void>(FormatPayloadListing(entries, PayloadSelection{AllComponents, Machine}));
    }
    return 0;
}
