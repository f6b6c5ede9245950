// Translations that serve as printf formats: checked against their identifiers.
#include "core/message_format.h"

#include <wx/intl.h>

namespace {
// What may stand between the '%' and the conversion: a position, flags, width, precision and
// length modifiers.
const wxString ConversionInside = wxT("0123456789$#-+ '.*hlLqjzt");
}  // namespace

std::vector<wxString> FormatConversions(const wxString& format) {
    std::vector<wxString> found;
    for (size_t i = 0; i < format.length(); ++i) {
        if (format[i] != wxT('%')) continue;
        size_t end = i + 1;
        while (end < format.length() && ConversionInside.Find(format[end]) != wxNOT_FOUND) {
            ++end;
        }
        if (end < format.length()) ++end;  // the conversion itself
        const wxString conversion = format.Mid(i, end - i);
        if (conversion != wxT("%%")) found.push_back(conversion);
        i = end - 1;
    }
    return found;
}

wxString TranslatedFormat(const wchar_t* identifier) {
    const wxString translation = wxGetTranslation(identifier);
    if (FormatConversions(translation) == FormatConversions(identifier)) {
        return translation;
    }
    return identifier;
}
