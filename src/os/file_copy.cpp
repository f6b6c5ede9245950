// The whole-file copy: a regular source read in large blocks into a target file.
#include "os/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "os/entry_kind.h"
#include "os/file_io.h"
#include "os/target_file.h"

namespace {

// Without O_NONBLOCK a FIFO would hold the open until some writer came; the flag changes nothing
// for a regular file.
int OpenSource(const std::string& path, struct stat& entry) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fd;
    if (fstat(fd, &entry) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool CopyData(int from, TargetFile& to, const wxString& source) {
    std::vector<char> block(CopyBlockSize);
    for (;;) {
        const ssize_t got = read(from, block.data(), block.size());
        if (got == 0) return true;
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            wxLogSysError(wxT("can't read file '%s'"), source);
            return false;
        }
        if (!to.Write(block.data(), static_cast<size_t>(got))) return false;
    }
}

// Without a mode the copy takes the source's bits.
CopyResult Copy(const wxString& source, const wxString& destination, std::optional<int> mode) {
    struct stat entry;
    const int from = OpenSource(FsPath(source), entry);
    if (from < 0 && errno == ENOENT) return CopyResult::SourceMissing;
    // O_NOFOLLOW refuses a link at the end of the path with ELOOP.
    if ((from < 0 && errno == ELOOP) || (from >= 0 && !S_ISREG(entry.st_mode))) {
        if (from >= 0) close(from);
        wxLogError(wxT("'%s' is not a regular file; it is not copied"), source);
        return CopyResult::SourceNotRegular;
    }
    if (from < 0) {
        wxLogSysError(wxT("can't open file '%s'"), source);
        return CopyResult::Failed;
    }
    TargetFile copy;
    const int bits = mode.value_or(entry.st_mode & PermissionBits);
    bool copied = copy.Create(destination, bits, TargetMode::Exact) &&
                  CopyData(from, copy, source) && copy.Commit();
    close(from);
    return copied ? CopyResult::Copied : CopyResult::Failed;
}

}  // namespace

CopyResult CopyRegularFile(const wxString& source, const wxString& destination) {
    return Copy(source, destination, std::nullopt);
}

CopyResult CopyRegularFile(const wxString& source, const wxString& destination, int mode) {
    return Copy(source, destination, mode);
}
