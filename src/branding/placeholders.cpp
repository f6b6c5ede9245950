// Placeholder expansion: one left-to-right pass that also scans the values it inserts.
#include "branding/placeholders.h"

#include <string>

// The character where an inserted value starts is skipped, the rest of the value is scanned
// like the text around it; an unknown name disappears with its brackets; an open "<" at the end
// stays. The pass stops, leaving the rest as it is, after a fixed number of values inserted, so
// that a self-referencing value cannot make it run forever.
wxString ExpandPlaceholderText(const PlaceholderMap& table, const wxString& text) {
    std::wstring result = text.ToStdWstring();
    std::wstring name;
    bool inside = false;
    int substitutions = 0;
    size_t i = 0;
    while (i < result.length()) {
        wchar_t c = result[i];
        if (!inside) {
            if (c == L'<') {
                name.clear();
                inside = true;
            }
            ++i;
        } else if (c == L'>') {
            PlaceholderMap::const_iterator found = table.find(name);
            std::wstring value;
            if (found != table.end()) {
                if (substitutions == MaxPlaceholderSubstitutions) break;
                ++substitutions;
                value = found->second.ToStdWstring();
            }
            size_t start = i - name.length() - 1;
            result.replace(start, i - start + 1, value);
            inside = false;
            i = start + 1;
        } else {
            name += c;
            ++i;
        }
    }
    return wxString(result);
}
