// The synchronous command run through the toolkit's process facility, and the guard of a command
// that runs in a session of its own.
#include "os/command.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/utils.h>

#include <cerrno>
#include <csignal>

namespace {
// Read in the child between the toolkit's fork and its exec, where only calls a signal handler
// may make are safe: whether the child goes into a session of its own, the installer it belongs
// to, and where it names its process group for the guard.
volatile sig_atomic_t OwnSession = 0;
pid_t Installer = 0;
int GuardWrite = -1;

void PlaceCommandChild() {
    if (!OwnSession) return;
    setsid();
    // Until the guard knows the group, the command alone would outlive a killed installer.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != Installer) raise(SIGKILL);
    const pid_t group = getpid();
    static_cast<void>(write(GuardWrite, &group, sizeof group));
}

void IgnoreSignal(int number) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(number, &ignore, nullptr);
}

// The guard outlives the installer to take the command's process group with it: it learns the
// group, then waits for the end of the pipe, which only the installer's end brings (the guard's
// own end of the pipe is the only one it keeps). It is in a session of its own, so that neither
// the terminal nor a kill of the installer's group reaches it.
[[noreturn]] void Guard(int watch) {
    setsid();
    for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
        IgnoreSignal(number);
    }
    for (int fd = 0; fd < FD_SETSIZE; ++fd) {
        if (fd != watch) close(fd);
    }
    pid_t group = 0;
    if (read(watch, &group, sizeof group) == static_cast<ssize_t>(sizeof group)) {
        char byte;
        ssize_t n;
        do n = read(watch, &byte, 1);
        while (n > 0 || (n < 0 && errno == EINTR));
        kill(-group, SIGKILL);
    }
    _exit(0);
}

// For the time of one command: the guard started and the toolkit's child told to take a session
// of its own. Without a guard the command stays in the installer's group, as it always did.
class OwnSessionCommand {
  public:
    OwnSessionCommand() {
        static const bool hooked = pthread_atfork(nullptr, nullptr, PlaceCommandChild) == 0;
        int watch[2];
        if (!hooked || pipe2(watch, O_CLOEXEC) != 0) return;
        GuardPid = fork();
        if (GuardPid == 0) Guard(watch[0]);
        close(watch[0]);
        if (GuardPid < 0) {
            close(watch[1]);
            return;
        }
        GuardWrite = watch[1];
        Installer = getpid();
        OwnSession = 1;
    }

    // The command has ended: the guard goes first, so that it never acts on a group that is gone.
    ~OwnSessionCommand() {
        OwnSession = 0;
        if (GuardPid <= 0) return;
        kill(GuardPid, SIGKILL);
        while (waitpid(GuardPid, nullptr, 0) < 0 && errno == EINTR) {
        }
        close(GuardWrite);
        GuardWrite = -1;
    }

    OwnSessionCommand(const OwnSessionCommand&) = delete;
    OwnSessionCommand& operator=(const OwnSessionCommand&) = delete;

  private:
    pid_t GuardPid = -1;
};
}  // namespace

int RunCommand(const wxString& commandLine, wxArrayString& output, wxArrayString& errors,
               CommandGroup group) {
    const int flags = wxEXEC_NODISABLE | wxEXEC_NOEVENTS;
    if (group == CommandGroup::Installer) {
        return static_cast<int>(wxExecute(commandLine, output, errors, flags));
    }
    OwnSessionCommand own;
    return static_cast<int>(wxExecute(commandLine, output, errors, flags));
}

wxString FirstOutputLine(const wxString& commandLine) {
    wxArrayString output, errors;
    if (RunCommand(commandLine, output, errors) != 0 || output.empty()) return wxString();
    return output[0];
}
