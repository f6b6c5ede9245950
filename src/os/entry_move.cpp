// A move that is a rename where it can be, and otherwise a whole copy that replaces the
// destination in one step before the source goes.
#include "os/entry_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "os/file_io.h"

namespace {

// Beside the destination, so that the final rename stays on one file system; a dot name, which
// no wildcard of the installation matches.
std::string TemporaryName(const std::string& destination) {
    const size_t slash = destination.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return destination.substr(0, nameStart) + "." + destination.substr(nameStart) + ".XXXXXX";
}

// The first failure's errno, kept across the clean-up that follows it.
class Outcome {
  public:
    bool Check(bool succeeded) {
        if (!succeeded && Errno == 0) Errno = errno != 0 ? errno : EIO;
        return Ok();
    }
    bool Ok() const { return Errno == 0; }
    bool Report() const {
        errno = Errno;
        return Ok();
    }

  private:
    int Errno = 0;
};

// Every byte the source had when it was looked at, no more and no less.
bool CopyBytes(int from, int to, off_t size) {
    std::vector<char> block(CopyBlockSize);
    off_t copied = 0;
    for (;;) {
        const ssize_t got = read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!WriteAll(to, block.data(), static_cast<size_t>(got))) return false;
        copied += got;
    }
    errno = EIO;  // the source changed size under the copy
    return copied == size;
}

// Owner first: a change of owner clears the set-id bits that the mode then puts back.
bool KeepAttributes(int fd, const struct stat& source) {
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    return fchown(fd, source.st_uid, source.st_gid) == 0 &&
           fchmod(fd, source.st_mode & 07777) == 0 && futimens(fd, times) == 0;
}

bool CopyFile(const std::string& source, const std::string& destination) {
    Outcome outcome;
    const int from = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (!outcome.Check(from >= 0)) return outcome.Report();
    struct stat st;
    if (outcome.Check(fstat(from, &st) == 0) && !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        outcome.Check(false);
    }
    std::string temporary = TemporaryName(destination);
    const int to = outcome.Ok() ? mkostemp(temporary.data(), O_CLOEXEC) : -1;
    if (outcome.Check(to >= 0)) {
        outcome.Check(CopyBytes(from, to, st.st_size) && KeepAttributes(to, st) && fsync(to) == 0);
        outcome.Check(close(to) == 0);
        if (outcome.Ok()) outcome.Check(rename(temporary.c_str(), destination.c_str()) == 0);
        if (!outcome.Ok()) unlink(temporary.c_str());
    }
    close(from);
    return outcome.Report();
}

// A link has no descriptor to work through: it is made under a fresh name, given the owner and
// times, and renamed into place.
bool CopyLink(const std::string& source, const std::string& destination) {
    Outcome outcome;
    struct stat st;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(source.c_str(), target.data(), target.size() - 1);
    if (!outcome.Check(length >= 0 && lstat(source.c_str(), &st) == 0)) return outcome.Report();
    target[length] = '\0';
    std::string temporary = TemporaryName(destination);
    // mkstemp only finds a free name; the link takes it over.
    const int reserved = mkostemp(temporary.data(), O_CLOEXEC);
    if (!outcome.Check(reserved >= 0)) return outcome.Report();
    close(reserved);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    outcome.Check(unlink(temporary.c_str()) == 0 && symlink(target.data(), temporary.c_str()) == 0);
    if (!outcome.Ok()) return outcome.Report();
    outcome.Check(lchown(temporary.c_str(), st.st_uid, st.st_gid) == 0 &&
                  utimensat(AT_FDCWD, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 &&
                  rename(temporary.c_str(), destination.c_str()) == 0);
    if (!outcome.Ok()) unlink(temporary.c_str());
    return outcome.Report();
}

bool CopyEntry(const std::string& source, const std::string& destination) {
    struct stat st;
    if (lstat(source.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return CopyLink(source, destination);
    if (S_ISREG(st.st_mode)) return CopyFile(source, destination);
    errno = EXDEV;  // anything else cannot be carried to another file system
    return false;
}

}  // namespace

bool MoveEntry(const std::string& source, const std::string& destination) {
    if (rename(source.c_str(), destination.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    return CopyEntry(source, destination) && unlink(source.c_str()) == 0;
}
