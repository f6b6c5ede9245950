// The driver's entry in a SysV inittab, placed before the closing comment line. The file
// belongs to the administrator: it is edited as bytes, so that whatever its encoding and line
// endings every other line comes back unchanged, and it is replaced in one step.
#include "deploy/inittab_entry.h"

#include <wx/filefn.h>
#include <wx/regex.h>

#include <string>

#include "os/text_file.h"

namespace {

// Where the entry goes: the start of the first "end of" comment line, or the end of the text.
size_t EntryOffset(const std::string& text) {
    static const wxRegEx endComment(wxT("^# [Ee]nd of .*$"), wxRE_EXTENDED);
    for (const TextLine& line : SplitLines(text)) {
        if (LineMatches(endComment, text, line)) return line.Start;
    }
    return text.size();
}

}  // namespace

bool InsertInittabEntry(const wxString& path, const wxString& entry) {
    // An inittab kept elsewhere and linked into /etc is edited where it lies; the link stays.
    wxString file;
    std::string text;
    if (!wxFileExists(path) || !ReadFileBehindLinks(path, file, text)) return false;
    size_t offset = EntryOffset(text);
    std::string line(entry.utf8_str());
    line += '\n';
    // Appended after a last line without its ending, the entry would join that line.
    if (offset == text.size() && !text.empty() && text.back() != '\n' && text.back() != '\r') {
        line.insert(0, 1, '\n');
    }
    text.insert(offset, line);
    ReplaceFileAtomically(file, text);
    return true;
}
