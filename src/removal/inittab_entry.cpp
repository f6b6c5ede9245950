// The service's line in /etc/inittab. The file belongs to the administrator: it is edited as
// bytes, so that whatever its encoding and line endings it comes back unchanged but for the one
// line, and it is replaced in one step, never truncated.
#include "removal/inittab_entry.h"

#include <wx/regex.h>

#include "deploy/text_file_update.h"

namespace {

const wxChar ServiceEntryPattern[] = wxT("^cp:[0-9S]*:wait.*$");

// Each byte read as one character, so that the pattern sees the line whatever its encoding.
bool IsServiceEntry(const std::string& line) {
    static const wxRegEx serviceEntry(ServiceEntryPattern, wxRE_EXTENDED);
    return serviceEntry.Matches(wxString::From8BitData(line.data(), line.size()));
}

}  // namespace

// A line ends at LF, CRLF or a lone CR, as in any text file; the ending stays with its line.
std::string WithoutFirstServiceEntry(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        size_t next = end;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        if (IsServiceEntry(text.substr(start, end - start))) {
            return text.substr(0, start) + text.substr(next);
        }
        start = next;
    }
    return text;
}

void RemoveServiceEntry(const wxString& path) {
    // An inittab kept elsewhere and linked into /etc is edited where it lies; the link stays.
    wxString file;
    std::string content;
    if (!ReadFileBehindLinks(path, file, content)) return;
    ReplaceFileAtomically(file, WithoutFirstServiceEntry(content));
}
