// The abort handler. It only records: a jump out of a handler could leave the allocator or the
// console stream half-updated, so the main flow acts on the record at its waiting points.
#include "core/abort_signal.h"

#include <poll.h>

#include <cerrno>
#include <iterator>

namespace {
// Written by the handler, so both are plain signal-safe words of this file alone.
volatile sig_atomic_t State = AbortNow;
volatile sig_atomic_t Signalled = 0;
// The signals that ask for the run to end: an interrupt, a termination, or the terminal going
// away.
constexpr int AbortSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};
// What each signal had before the run: put back exactly, flags and mask included.
struct sigaction PreviousActions[std::size(AbortSignalNumbers)];

void OnAbortSignal(int) {
    switch (State) {
        case AbortNow:
            Signalled = 1;
            break;
        case AbortDeferred:
            State = AbortRequested;
            break;
        default:
            break;
    }
}

sigset_t AbortSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : AbortSignalNumbers) sigaddset(&set, number);
    return set;
}
}  // namespace

// A signal ignored at the start stays ignored: whoever started the run under nohup, or as a
// background job of a script, asked that it outlive the hang-up or the interrupt. Interrupted
// calls are restarted, as they were with signal().
void InstallAbortHandler() {
    State = AbortNow;
    struct sigaction action {};
    action.sa_handler = OnAbortSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(AbortSignalNumbers); ++i) {
        sigaction(AbortSignalNumbers[i], nullptr, &PreviousActions[i]);
        if (PreviousActions[i].sa_handler == SIG_IGN) continue;
        sigaction(AbortSignalNumbers[i], &action, nullptr);
    }
}

void RestoreAbortHandler() {
    for (size_t i = 0; i < std::size(AbortSignalNumbers); ++i) {
        sigaction(AbortSignalNumbers[i], &PreviousActions[i], nullptr);
    }
}

bool AbortSignalled() {
    return Signalled != 0;
}

void ClearAbortSignal() {
    Signalled = 0;
}

AbortStates CurrentAbortState() {
    return static_cast<AbortStates>(State);
}

bool EnterDeferredAbort() {
    sigset_t block = AbortSignals(), previous;
    sigprocmask(SIG_BLOCK, &block, &previous);
    bool go = !Signalled;
    if (go) State = AbortDeferred;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return go;
}

bool WaitReadable(int fd) {
    sigset_t block = AbortSignals(), previous;
    sigprocmask(SIG_BLOCK, &block, &previous);
    // ppoll unblocks the signals only while it waits, so a signal can never slip in between the
    // check and the wait.
    for (;;) {
        if (Signalled) break;
        pollfd pfd{fd, POLLIN, 0};
        int n = ppoll(&pfd, 1, nullptr, &previous);
        if (n > 0 || (n < 0 && errno != EINTR)) break;
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return !Signalled;
}

bool PauseUnlessAborted(int milliseconds) {
    sigset_t block = AbortSignals(), previous;
    sigprocmask(SIG_BLOCK, &block, &previous);
    if (!Signalled) {
        timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
        ppoll(nullptr, 0, &wait, &previous);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return !Signalled;
}
