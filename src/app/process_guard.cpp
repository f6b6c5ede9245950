// Standard descriptors and SIGPIPE, settled at process start.
#include "app/process_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {
// A handler rather than SIG_IGN: an ignored signal stays ignored across exec, in every command
// the installer runs, while a caught one is reset to its default there.
void OnBrokenPipe(int) {}

// Where there is no /dev/null (a chroot whose /dev was never mounted): one end of a pipe whose
// other end is closed, so that a read finds the end of the input and a write fails.
int EmptyPipeEnd(bool forReading) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    close(ends[forReading ? 1 : 0]);
    return ends[forReading ? 0 : 1];
}
}  // namespace

void OpenMissingStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is the closed one, since those below it are open by now; a pipe's
        // writing end comes after its reading end, and is moved there.
        int opened = open("/dev/null", O_RDWR);
        if (opened < 0) opened = EmptyPipeEnd(fd == 0);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void SurviveBrokenPipe() {
    struct sigaction action {};
    action.sa_handler = OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}
