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
}  // namespace

void OpenMissingStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is the closed one, since those below it are open by now.
        int opened = open("/dev/null", O_RDWR);
        if (opened != fd && opened >= 0) close(opened);
    }
}

void SurviveBrokenPipe() {
    struct sigaction action {};
    action.sa_handler = OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}
