// The service's line in /etc/inittab. The file belongs to the administrator: it is edited as
// bytes, so that whatever its encoding and line endings it comes back unchanged but for the one
// line, and it is replaced in one step, never truncated.
#include "removal/inittab_entry.h"

#include <wx/regex.h>

#include "os/text_file.h"

std::string WithoutFirstServiceEntry(const std::string& text) {
    static const wxRegEx serviceEntry(wxT("^cp:[0-9S]*:wait.*$"), wxRE_EXTENDED);
    for (const TextLine& line : SplitLines(text)) {
        if (LineMatches(serviceEntry, text, line)) {
            return text.substr(0, line.Start) + text.substr(line.Next);
        }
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
