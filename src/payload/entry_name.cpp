// Entry names of the payload archive: parsing and the selection rule.
#include "payload/entry_name.h"

#include "core/payload_format.h"

namespace {
// Splits an entry name at its slashes into three hexadecimal numbers and a file name, then tests
// those numbers against the wanted components, the platform and the directory count. The parse has
// to succeed first, since a failed one can leave the entry partly filled.
const wxChar Separator = wxT('/');
const int NumberSegments = 3;

}  // namespace

bool ParseEntryName(const wxString& name, PayloadEntryName& entry) {
    long* const numbers[NumberSegments] = {&entry.Directory, &entry.Components, &entry.Platform};
    size_t start = 0;
    for (int i = 0; i < NumberSegments; ++i) {
        size_t end = name.find(Separator, start);
        bool last = i == NumberSegments - 1;
        if (end == wxString::npos && !last) return false;
        if (!ReadEntryNameNumber(name.substr(start, end == wxString::npos ? end : end - start),
                                 *numbers[i])) {
            return false;
        }
        // In "1/1/0" the third number ends the string, so start becomes the length and the file
        // name comes out empty.
        start = end == wxString::npos ? name.length() : end + 1;
    }
    size_t end = name.find(Separator, start);
    entry.FileName = name.substr(start, end == wxString::npos ? end : end - start);
    return true;
}

bool IsSelected(const PayloadEntryName& entry, int components, int platform, size_t dirCount) {
    if (entry.Directory < 0 || static_cast<size_t>(entry.Directory) >= dirCount) return false;
    if ((entry.Components & components) == 0) return false;
    // Platform 0 fits everywhere; 2 fails on platform 9, as 2 & 9 is 0.
    return (entry.Platform & platform) == entry.Platform;
}

bool IsPlainFileName(const wxString& fileName) {
    return !fileName.empty() && fileName != wxT(".") && fileName != wxT("..");
}
