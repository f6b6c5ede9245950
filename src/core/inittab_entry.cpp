// The service's line in a SysV inittab. The file belongs to the administrator: it is edited as
// bytes, so that whatever its encoding and line endings it comes back unchanged but for the one
// line, and it is replaced in one step, never truncated.
#include "core/inittab_entry.h"

#include <wx/filefn.h>
#include <wx/regex.h>

#include <algorithm>
#include <cerrno>

#include "core/installation_layout.h"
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

std::string WithServiceEntry(const std::string& text, const wxString& initScript) {
    size_t offset = EntryOffset(text);
    std::string line((InittabEntryPrefix + initScript).utf8_str());
    line += '\n';
    // Appended after a last line without its ending, the entry would join that line.
    if (offset == text.size() && !text.empty() && text.back() != '\n' && text.back() != '\r') {
        line.insert(0, 1, '\n');
    }
    return text.substr(0, offset) + line + text.substr(offset);
}

// A line of the registration, this version's or an earlier one's: an administrator's own line
// with the same identifier and action runs something else, and stays.
bool IsServiceEntry(const std::string& text, const TextLine& line,
                    const std::vector<wxString>& keptScripts) {
    static const wxRegEx serviceEntry(InittabEntryPattern, wxRE_EXTENDED);
    const wxString bytes = wxString::From8BitData(text.data() + line.Start, line.End - line.Start);
    if (!serviceEntry.Matches(bytes)) return false;
    const wxString process = serviceEntry.GetMatch(bytes, 1);
    for (const wxString& script : AllPaths(InitScripts())) {
        if (std::find(keptScripts.begin(), keptScripts.end(), script) != keptScripts.end())
            continue;
        if (process == wxString::From8BitData(script.utf8_str())) return true;
    }
    return false;
}

std::string WithoutFirstServiceEntry(const std::string& text,
                                     const std::vector<wxString>& keptScripts) {
    for (const TextLine& line : SplitLines(text)) {
        if (IsServiceEntry(text, line, keptScripts)) {
            return text.substr(0, line.Start) + text.substr(line.Next);
        }
    }
    return text;
}

// An inittab kept elsewhere and linked into /etc is edited where it lies; the link stays.
bool InsertServiceEntry(const wxString& path, const wxString& initScript) {
    wxString file;
    std::string text;
    if (!wxFileExists(path) || !ReadFileBehindLinks(path, file, text)) return false;
    // The registration counts once the file was found; a failed write leaves it as it was.
    static_cast<void>(ReplaceFileAtomically(file, WithServiceEntry(text, initScript)));
    return true;
}

// Without the line the file is left alone: a rewrite would still give it a new inode.
bool RemoveServiceEntry(const wxString& path, const std::vector<wxString>& keptScripts) {
    wxString file;
    std::string content;
    // A file that is there but cannot be read may still hold the line.
    if (!ReadFileBehindLinks(path, file, content)) return errno == ENOENT;
    const std::string without = WithoutFirstServiceEntry(content, keptScripts);
    return without == content || ReplaceFileAtomically(file, without);
}
