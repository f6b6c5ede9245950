// Reading the start of a regular file: opened without blocking, so that a FIFO under the name
// never stalls the run, and checked to be a regular file before the read.
#include "os/file_head.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "os/entry_kind.h"

bool ReadFileHead(const wxString& path, size_t maxBytes, std::string& bytes) {
    const int fd = open(FsPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status;
    bool ok = fstat(fd, &status) == 0;
    if (ok && !S_ISREG(status.st_mode)) {
        ok = false;
        errno = EINVAL;
    }
    bytes.clear();
    while (ok && bytes.size() < maxBytes) {
        char block[64 * 1024];
        const size_t wanted = std::min(sizeof block, maxBytes - bytes.size());
        const ssize_t got = read(fd, block, wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        bytes.append(block, static_cast<size_t>(got));
    }
    const int reason = errno;
    close(fd);
    errno = reason;
    return ok;
}
