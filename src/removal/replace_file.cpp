// Replacing a file's content through a temporary file and a rename.
#include "removal/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool WriteAll(int fd, const std::string& content) {
    size_t written = 0;
    while (written < content.size()) {
        ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

// Gives the new file the original's owner and mode (after the owner: chown clears set-id bits),
// and makes its content durable before the rename makes it visible.
bool WriteTemporary(int fd, const std::string& content, const struct stat& original) {
    if (!WriteAll(fd, content)) return false;
    if (fchown(fd, original.st_uid, original.st_gid) != 0 && geteuid() == 0) return false;
    return fchmod(fd, original.st_mode & 07777) == 0 && fsync(fd) == 0;
}

void SyncDirectory(const std::string& dir) {
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool ReplaceFileContent(const wxString& path, const std::string& content) {
    const std::string target(path.fn_str());
    struct stat original;
    if (lstat(target.c_str(), &original) != 0 || !S_ISREG(original.st_mode)) return false;

    const size_t slash = target.rfind('/');
    const std::string dir = slash == 0 ? "/" : target.substr(0, slash);
    std::string temporary =
        target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool written = WriteTemporary(fd, content, original);
    if (close(fd) != 0) written = false;
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncDirectory(dir);
    return true;
}
