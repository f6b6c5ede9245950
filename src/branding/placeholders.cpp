// Placeholder expansion.
// Placeholder until the real phase lands.
#include "branding/placeholders.h"

wxString ExpandPlaceholderText(const PlaceholderMap& table, const wxString& text) {
    wxString r = text;
    for (const auto& kv : table) r.Replace("<" + kv.first + ">", kv.second);
    return r;
}

wxString Installer::ExpandPlaceholders(const wxString& text) const {
    return ExpandPlaceholderText(PlaceholderTable, text);
}
