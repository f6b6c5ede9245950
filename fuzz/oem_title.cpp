// The OEM information file and the placeholder expansion of what it gives: the title read from
// any file is expanded as the banner expands it, with the title itself in the table, so that a
// title naming its own placeholder is tried too. Every expansion ends, within the fixed number
// of values inserted.
#include "branding/oem_info.h"
#include "branding/placeholders.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartToolkit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    const wxString title = ReadOemTitle(file.Path());
    PlaceholderMap table;
    table[wxT("OEMMAIL")] = OemMail;
    table[wxT("OEMURL")] = OemUrl;
    table[wxT("OEMYEAR")] = OemYear;
    table[wxT("OEMNAME")] = OemName;
    table[wxT("OEMPRODUCT")] = title + VersionSuffix;
    size_t longest = 0;
    for (const auto& value : table) longest = std::max(longest, value.second.length());
    for (const wxString& text : {title, wxString(wxT("<OEMPRODUCT> Installer")),
                                 wxString::FromUTF8(reinterpret_cast<const char*>(data), size)}) {
        const wxString expanded = ExpandPlaceholderText(table, text);
        FUZZ_REQUIRE(expanded.length() <= text.length() + MaxPlaceholderSubstitutions * longest);
    }
    return 0;
}
