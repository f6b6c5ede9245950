// Replacing a system text file in one step: temporary file beside it, then a rename over it.
#include "os/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/regex.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "os/entry_kind.h"
#include "os/target_file.h"

bool ReadFileBehindLinks(const wxString& path, wxString& realPath, std::string& contents) {
    char resolved[PATH_MAX];
    if (!realpath(path.fn_str(), resolved)) return false;
    int fd = open(resolved, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    contents.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        contents.append(buffer, static_cast<size_t>(n));
    }
    const int reason = errno;
    close(fd);
    errno = reason;
    realPath = wxString(resolved, *wxConvFileName);
    return n == 0;
}

// An unfinished temporary file goes with the replacing file when it is not committed.
bool ReplaceFileAtomically(const wxString& path, const std::string& contents) {
    // Without an old file the new one is an ordinary 0644 file.
    const TargetMode rule = EntryExists(path) ? TargetMode::KeepExisting : TargetMode::Exact;
    TargetFile file;
    return file.Create(path, 0644, rule) && file.KeepExtendedAttributes() &&
           file.Write(contents.data(), contents.size()) && file.Commit();
}

std::vector<TextLine> SplitLines(const std::string& text) {
    std::vector<TextLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        size_t next = end;
        if (next < text.size() && text[next] == '\r') ++next;
        if (next < text.size() && text[next] == '\n') ++next;
        lines.push_back({start, end, next});
        start = next;
    }
    return lines;
}

bool LineMatches(const wxRegEx& pattern, const std::string& text, const TextLine& line) {
    return pattern.Matches(wxString::From8BitData(text.data() + line.Start, line.End - line.Start));
}
