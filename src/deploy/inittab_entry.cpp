// The driver's entry in a SysV inittab, placed before the closing comment line. The file
// belongs to the administrator: it is edited as bytes, so that whatever its encoding and line
// endings every other line comes back unchanged, and it is replaced in one step.
#include "deploy/inittab_entry.h"

#include <wx/filefn.h>
#include <wx/regex.h>

#include <string>

#include "deploy/text_file_update.h"

namespace {

// Each byte read as one character, so that the pattern sees the line whatever its encoding.
bool IsEndComment(const std::string& line) {
    static const wxRegEx endComment(wxT("^# [Ee]nd of .*$"), wxRE_EXTENDED);
    return endComment.Matches(wxString::From8BitData(line.data(), line.size()));
}

// Where the entry goes: the start of the first "end of" comment line, or the end of the text.
size_t EntryOffset(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t newline = text.find('\n', start);
        size_t end = newline == std::string::npos ? text.size() : newline;
        if (end > start && text[end - 1] == '\r') --end;
        if (IsEndComment(text.substr(start, end - start))) return start;
        start = newline == std::string::npos ? text.size() : newline + 1;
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
    if (offset == text.size() && !text.empty() && text.back() != '\n') line.insert(0, 1, '\n');
    text.insert(offset, line);
    ReplaceFileAtomically(file, text);
    return true;
}
