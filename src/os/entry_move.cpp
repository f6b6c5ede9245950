// A move that is a rename where it can be, and otherwise a whole copy that replaces the
// destination in one step before the source goes.
#include "os/entry_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "os/entry_kind.h"
#include "os/file_io.h"
#include "os/partial_file.h"
#include "os/target_file.h"

namespace {

// Every byte the source had when it was looked at, no more and no less; reason tells why not.
bool CopyBytes(int from, TargetFile& to, off_t size, int& reason) {
    std::vector<char> block(CopyBlockSize);
    off_t copied = 0;
    for (;;) {
        const ssize_t got = read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) reason = errno;
        if (got < 0) return false;
        if (got == 0) break;
        if (!to.Write(block.data(), static_cast<size_t>(got))) return false;
        copied += got;
    }
    if (copied != size) reason = EIO;  // the source changed size under the copy
    return copied == size;
}

// Owner, mode, extended attributes (access lists, capabilities, labels) and times as the source
// had them; the writer sets the mode again after the owner, whose change clears the set-id bits.
// An attribute the destination's file system will not take fails the copy: the source stays.
bool CopyFileKeepingAll(const std::string& source, const std::string& destination) {
    const int from = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0) return false;
    struct stat st;
    int reason = 0;
    bool copied = false;
    if (fstat(from, &st) != 0) {
        reason = errno;
    } else if (!S_ISREG(st.st_mode)) {
        reason = EINVAL;
    } else {
        TargetFile copy(FailureReport::Quiet);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        copied = copy.Create(destination, st.st_mode & 07777, TargetMode::Exact) &&
                 copy.GiveOwner(st.st_uid, st.st_gid) &&
                 CopyBytes(from, copy, st.st_size, reason) && copy.TakeExtendedAttributes(from) &&
                 copy.SetTimes(times) && copy.Commit();
        if (!copied && reason == 0) reason = copy.ErrorNumber();
    }
    close(from);
    errno = copied ? 0 : (reason != 0 ? reason : EIO);
    return copied;
}

// A link has no descriptor to work through: it is made under a fresh name, given the owner and
// times, and renamed into place.
bool CopyLink(const std::string& source, const std::string& destination) {
    struct stat st;
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t length = readlink(source.c_str(), target.data(), target.size() - 1);
    if (length < 0 || lstat(source.c_str(), &st) != 0) return false;
    target[static_cast<size_t>(length)] = '\0';
    std::string temporary;
    if (!CreatePartialLink(target.data(), destination, temporary)) return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (lchown(temporary.c_str(), st.st_uid, st.st_gid) == 0 &&
        utimensat(AT_FDCWD, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 &&
        rename(temporary.c_str(), destination.c_str()) == 0) {
        ForgetPartialName(temporary);
        return true;
    }
    const int reason = errno;
    if (unlink(temporary.c_str()) == 0) ForgetPartialName(temporary);
    errno = reason;
    return false;
}

bool DuplicateEntry(const std::string& source, const std::string& destination) {
    struct stat st;
    if (lstat(source.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return CopyLink(source, destination);
    if (S_ISREG(st.st_mode)) return CopyFileKeepingAll(source, destination);
    errno = EXDEV;  // anything else cannot be carried to another file system
    return false;
}

}  // namespace

bool CopyFileWhole(const std::string& source, const std::string& destination) {
    return CopyFileKeepingAll(source, destination);
}

bool MoveEntry(const std::string& source, const std::string& destination) {
    if (rename(source.c_str(), destination.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    return DuplicateEntry(source, destination) && unlink(source.c_str()) == 0;
}

std::vector<std::string> MoveEntries(const std::string& from, const std::string& to,
                                     const std::vector<std::string>& names) {
    std::vector<std::string> stayed;
    for (const std::string& name : names) {
        if (MoveEntry(from + "/" + name, to + "/" + name)) continue;
        wxLogSysError(wxT("File '%s' couldn't be renamed '%s'"), ShownPath(from + "/" + name),
                      ShownPath(to + "/" + name));
        stayed.push_back(from + "/" + name);
    }
    return stayed;
}
