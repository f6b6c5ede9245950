// The run lock: an advisory lock on an open file, so that it ends with the process that holds
// it, whatever way that process ends; the file itself is never deleted once it serves.
#include "app/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>

#include "core/abort_signal.h"
#include "core/installation_layout.h"
#include "core/message_format.h"
#include "core/messages.h"
#include "os/entry_kind.h"

namespace {
// How often a waiting run looks again.
const int RetryMilliseconds = 200;
// A file that is swapped under every attempt is someone else's doing, not a race between runs.
const int MaxAttempts = 8;
constexpr mode_t LockFileMode = 0600;
constexpr mode_t LockDirectoryMode = 0755;

bool TryLock(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// What only this user can have made: no other user can hold it open for writing or swap it, and
// no other name leads to the same file.
bool IsOwnLockFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1;
}

// No one but this user may add, remove or rename an entry there.
bool IsSafeDirectory(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 022) == 0;
}

const char* KindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a file that is not the installer's own";
}

// The entry at path still is the file behind fd: a lock on a file that lost its name guards
// nothing, since the next run makes a new one.
bool StillNamed(int fd, const wxString& path) {
    struct stat held, named;
    return fstat(fd, &held) == 0 && lstat(FsPath(path).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}
}  // namespace

RunLock::~RunLock() {
    if (Descriptor >= 0) close(Descriptor);
}

RunLock::Outcome RunLock::Acquire(const wxString& path, const std::function<void()>& waiting) {
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        int fd = -1;
        Step opened = OpenLockFile(path, waiting, fd);
        if (opened == Step::Aborted) return Outcome::Aborted;
        if (opened == Step::Failed) return Outcome::Refused;
        Step locked = WaitForLock(fd, waiting, Announced);
        if (locked != Step::Done) {
            close(fd);
            return locked == Step::Aborted ? Outcome::Aborted : Outcome::Refused;
        }
        if (StillNamed(fd, path)) {
            Descriptor = fd;
            return Outcome::Held;
        }
        close(fd);
    }
    Refuse(EAGAIN);
    return Outcome::Refused;
}

// The look at the entry, its replacement and the open happen under a lock on the directory, so
// that two runs that mend at once never remove the file the other has just made and locked.
// A run holds it only for a look and an open, but anyone who may read the directory can hold it
// for as long as they like: a wait there is announced as the wait for the lock file is.
RunLock::Step RunLock::OpenLockFile(const wxString& path, const std::function<void()>& waiting,
                                    int& fd) {
    const wxString dir = path.BeforeLast('/').empty() ? wxString("/") : path.BeforeLast('/');
    int dirFd = OpenLockDirectory(dir);
    if (dirFd < 0) return Step::Failed;
    Step guarded = WaitForLock(dirFd, waiting, Announced);
    if (guarded == Step::Done) fd = OpenOwnFile(dirFd, dir, path.AfterLast('/'));
    close(dirFd);
    if (guarded != Step::Done) return guarded;
    return fd < 0 ? Step::Failed : Step::Done;
}

// Made when missing (the runtime directory of a system booted without one), with the mode the
// system gives it whatever the umask.
int RunLock::OpenLockDirectory(const wxString& dir) {
    const std::string where = FsPath(dir);
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(where.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        const bool made = mkdir(where.c_str(), LockDirectoryMode) == 0;
        if (!made && errno != EEXIST) {
            Refuse(errno);
            return -1;
        }
        fd = open(where.c_str(), flags);
        if (made && fd >= 0 && fchmod(fd, LockDirectoryMode) == 0)
            Repairs.push_back("Created " + dir);
    }
    if (fd < 0) {
        // A link in the directory's place is not followed: it counts as no directory.
        Refuse(errno == ELOOP ? ENOTDIR : errno);
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !IsSafeDirectory(info)) {
        Reason = wxString::Format(TranslatedFormat(Message::LockDirectoryUnsafe), dir);
        close(fd);
        return -1;
    }
    return fd;
}

// Only the name of what stands in the way goes; a directory may hold anything and stays.
int RunLock::OpenOwnFile(int dirFd, const wxString& dir, const wxString& name) {
    const std::string entry = FsPath(name);
    struct stat info;
    if (fstatat(dirFd, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !IsOwnLockFile(info)) {
        if (S_ISDIR(info.st_mode)) {
            Refuse(EISDIR);
            return -1;
        }
        if (unlinkat(dirFd, entry.c_str(), 0) != 0) {
            Refuse(errno);
            return -1;
        }
        Repairs.push_back(
            wxString::Format("Replaced %s at %s/%s", KindOf(info.st_mode), dir, name));
    }
    // Read-only is enough for the lock, and opens an existing file on a read-only file system.
    int fd = openat(dirFd, entry.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                    LockFileMode);
    if (fd < 0) {
        Refuse(errno);
        return -1;
    }
    if (fstat(fd, &info) != 0 || !IsOwnLockFile(info)) {
        close(fd);
        Refuse(EAGAIN);
        return -1;
    }
    return fd;
}

RunLock::Step RunLock::WaitForLock(int fd, const std::function<void()>& waiting, bool& announced) {
    while (!TryLock(fd)) {
        if (errno != EWOULDBLOCK) {
            Refuse(errno);
            return Step::Failed;
        }
        if (!announced) waiting();
        announced = true;
        if (!PauseUnlessAborted(RetryMilliseconds)) return Step::Aborted;
    }
    return Step::Done;
}

void RunLock::Refuse(int error) {
    Reason = wxSysErrorMsgStr(error);
}

wxString RunLockPath() {
    for (const wxChar* dir : RunLockDirs) {
        if (IsRealDirectory(dir)) return wxString(dir) + RunLockName();
    }
    return wxString(RunLockDirs[0]) + RunLockName();
}
