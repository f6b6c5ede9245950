// The driver's entry in a SysV inittab, placed before the closing comment line. The file
// belongs to the administrator: it is edited as bytes, so that whatever its encoding and line
// endings every other line comes back unchanged, and it is replaced in one step.
#include "deploy/inittab_entry.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/filefn.h>
#include <wx/regex.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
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

// An inittab kept elsewhere and linked into /etc is edited where it lies; the link stays.
bool ResolveLinks(const wxString& path, std::string& resolved) {
    char buffer[PATH_MAX];
    if (!realpath(path.fn_str(), buffer)) return false;
    resolved = buffer;
    return true;
}

bool ReadRegularFile(const std::string& path, std::string& content) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return n == 0;
}

}  // namespace

bool InsertInittabEntry(const wxString& path, const wxString& entry) {
    std::string file, text;
    if (!wxFileExists(path) || !ResolveLinks(path, file) || !ReadRegularFile(file, text)) {
        return false;
    }
    size_t offset = EntryOffset(text);
    std::string line(entry.utf8_str());
    line += '\n';
    // Appended after a last line without its ending, the entry would join that line.
    if (offset == text.size() && !text.empty() && text.back() != '\n') line.insert(0, 1, '\n');
    text.insert(offset, line);
    ReplaceFileAtomically(wxString(file.c_str(), *wxConvFileName), text);
    return true;
}
