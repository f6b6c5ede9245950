// The service's line in /etc/inittab. The file belongs to the administrator: it is edited as
// bytes, so that whatever its encoding and line endings it comes back unchanged but for the one
// line, and it is replaced in one step, never truncated.
#include "removal/inittab_entry.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/regex.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "deploy/text_file_update.h"

namespace {

const wxChar ServiceEntryPattern[] = wxT("^cp:[0-9S]*:wait.*$");

// Each byte read as one character, so that the pattern sees the line whatever its encoding.
bool IsServiceEntry(const std::string& line) {
    static const wxRegEx serviceEntry(ServiceEntryPattern, wxRE_EXTENDED);
    return serviceEntry.Matches(wxString::From8BitData(line.data(), line.size()));
}

// An inittab kept elsewhere and linked into /etc is edited where it lies; the link stays.
bool ResolveLinks(const wxString& path, std::string& resolved) {
    char buffer[PATH_MAX];
    if (!realpath(path.fn_str(), buffer)) return false;
    resolved = buffer;
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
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

std::string WithoutFirstServiceEntry(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t newline = text.find('\n', start);
        size_t next = newline == std::string::npos ? text.size() : newline + 1;
        size_t end = newline == std::string::npos ? text.size() : newline;
        if (end > start && text[end - 1] == '\r') --end;  // a CRLF line
        if (IsServiceEntry(text.substr(start, end - start))) {
            return text.substr(0, start) + text.substr(next);
        }
        start = next;
    }
    return text;
}

void RemoveServiceEntry(const wxString& path) {
    std::string file, content;
    if (!ResolveLinks(path, file) || !ReadWholeFile(file, content)) return;
    ReplaceFileAtomically(wxString(file.c_str(), *wxConvFileName),
                          WithoutFirstServiceEntry(content));
}
