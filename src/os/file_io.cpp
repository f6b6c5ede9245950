// The complete write and the complete read of a block.
#include "os/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// Loops that move a whole block through a descriptor, and helpers for a path's directory. Both
// loops advance by what the last call transferred, so a size of zero succeeds at once.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        // No error was raised, so errno may hold an old value that the caller would misread.
        if (written == 0) errno = 0;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReadWholeAt(int fd, void* buffer, size_t size, off_t offset) {
    char* at = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = pread(fd, at, size, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) errno = 0;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<size_t>(got);
        // pread does not move the descriptor's own position, so the offset has to follow.
        offset += got;
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a" gives "/" and "/usr/lib" gives "/usr".
    return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncDirectory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    static_cast<void>(fsync(fd));
    close(fd);
}
