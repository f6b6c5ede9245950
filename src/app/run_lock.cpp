// The run lock: an advisory lock on an open file, so that it ends with the process that holds
// it, whatever way that process ends; the file itself is never deleted.
#include "app/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filefn.h>

#include <cerrno>

#include "core/abort_signal.h"
#include "core/installation_layout.h"

namespace {
// How often a waiting run looks again.
const int RetryMilliseconds = 200;

bool TryLock(int fd) {
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}
}  // namespace

RunLock::~RunLock() {
    if (Descriptor >= 0) close(Descriptor);
}

// Close-on-exec: the driver started at the end of an installation must not inherit the lock.
RunLock::Outcome RunLock::Acquire(const wxString& path, const std::function<void()>& waiting) {
    int fd = open(path.fn_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) close(fd);
        return Outcome::Unavailable;
    }
    bool announced = false;
    while (!TryLock(fd)) {
        if (!announced) waiting();
        announced = true;
        if (!PauseUnlessAborted(RetryMilliseconds)) {
            close(fd);
            return Outcome::Aborted;
        }
    }
    Descriptor = fd;
    return Outcome::Held;
}

wxString RunLockPath() {
    for (const wxChar* dir : RunLockDirs) {
        if (wxDirExists(dir)) return wxString(dir) + RunLockName();
    }
    return wxString(RunLockDirs[0]) + RunLockName();
}
