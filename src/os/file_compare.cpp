// Byte comparison of two regular files, each opened without following a link and without
// blocking.
#include "os/file_compare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Opens both paths, compares the sizes and then reads the two files in step, block by block, until
// they differ or end together. Failure to open or read counts as a difference. SameRegularFiles
// owns the descriptors and closes them on every way out.
int OpenRegularFile(const std::string& path, struct stat& status) {
    // O_NONBLOCK lets the open of a FIFO return without a writer; fstat on the descriptor then
    // rejects it, judging the very file that was opened.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
    close(fd);
    return -1;
}

// Up to size bytes; fewer only at the end of the file.
ssize_t ReadUpTo(int fd, char* buffer, size_t size) {
    // A single read may return less than asked; filling the block keeps both files at the same
    // offset.
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

bool SameBytes(int a, int b) {
    constexpr size_t BlockSize = 64 * 1024;
    std::vector<char> blockA(BlockSize), blockB(BlockSize);
    for (;;) {
        const ssize_t gotA = ReadUpTo(a, blockA.data(), BlockSize);
        const ssize_t gotB = ReadUpTo(b, blockB.data(), BlockSize);
        if (gotA < 0 || gotB < 0 || gotA != gotB) return false;
        if (gotA == 0) return true;
        if (std::memcmp(blockA.data(), blockB.data(), static_cast<size_t>(gotA)) != 0) return false;
    }
}

}  // namespace

bool SameRegularFiles(const std::string& path, const std::string& reference) {
    struct stat a, b;
    const int fdA = OpenRegularFile(path, a);
    if (fdA < 0) return false;
    const int fdB = OpenRegularFile(reference, b);
    // The order matters: b is filled in only when fdB is valid, and different sizes spare the
    // reading.
    const bool same = fdB >= 0 && a.st_size == b.st_size && SameBytes(fdA, fdB);
    if (fdB >= 0) close(fdB);
    close(fdA);
    return same;
}
