/*
 * Sends real signals to the test process and checks how the abort state steers the run. Before
 * EnterDeferredAbort a signal is recorded as a request to end; after it, the signal only moves the
 * state on, which AnnounceCopy reports by returning false. Further tests cover waiting on a pipe,
 * and installing and restoring the handlers over different earlier dispositions.
 */
#include "core/abort_signal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

#include "app/console_installer.h"
#include "testing/abort_handler.h"
#include "testing/scratch.h"

namespace {
RunOptions QuietOptions() {
    RunOptions options{};
    options.Install = 1;
    options.Level = Quiet;
    return options;
}

class AbortSignal : public WithAbortHandler {
  protected:
    // Declared ahead of installer_, whose constructor takes both: members are initialised in
    // declaration order.
    Branding branding_;
    SetupLog log_;
    ConsoleInstaller installer_{QuietOptions(), branding_, log_};
};
}  // namespace

TEST_F(AbortSignal, BeforeConfirmationTheRunIsToEnd) {
    // raise returns only after the handler has run, so the checks can follow directly.
    raise(SIGINT);
    EXPECT_TRUE(AbortSignalled());
    EXPECT_FALSE(EnterDeferredAbort());
    EXPECT_EQ(CurrentAbortState(), AbortNow);
}

TEST_F(AbortSignal, AfterConfirmationOnlyTheCopyStops) {
    ASSERT_TRUE(EnterDeferredAbort());
    EXPECT_TRUE(installer_.AnnounceCopy(wxT("1/1/0/a")));
    // In AbortDeferred the handler changes the state and leaves the other record alone, hence
    // AbortSignalled stays false. The second signal below finds AbortRequested and changes
    // nothing.
    raise(SIGTERM);
    EXPECT_FALSE(AbortSignalled());
    EXPECT_EQ(CurrentAbortState(), AbortRequested);
    EXPECT_FALSE(installer_.AnnounceCopy(wxT("1/1/0/b")));
    raise(SIGINT);
    EXPECT_EQ(CurrentAbortState(), AbortRequested);
}

TEST_F(AbortSignal, EndsTheWaitForAnAnswer) {
    int fds[2];
    // Nothing is written and the write end stays open, so neither data nor a hang-up can end the
    // wait, only the signal.
    ASSERT_EQ(pipe(fds), 0);
    // The sender blocks the signals itself, so the kernel delivers them to the waiting thread;
    // whether they land before or during the wait, the wait must end.
    std::thread sender([] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        kill(getpid(), SIGINT);
    });
    EXPECT_FALSE(WaitReadable(fds[0]));
    sender.join();
    EXPECT_TRUE(AbortSignalled());
    close(fds[0]);
    close(fds[1]);
}

TEST_F(AbortSignal, WaitEndsWhenInputArrives) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "y\n", 2), 2);
    EXPECT_TRUE(WaitReadable(fds[0]));
    close(fds[1]);
    close(fds[0]);
}

namespace {
void OwnHandler(int) {}

// What a signal has at the start of a run: (case, handler, flags, a signal blocked while it runs).
struct Disposition {
    const char* Name;
    void (*Handler)(int);
    // Unsigned because SA_RESETHAND can occupy the top bit of an int; the value is cast when it
    // goes into sa_flags.
    unsigned Flags;
    int Blocked;
};

const Disposition StartDispositions[] = {
    {"ignored (nohup, a script's background job)", SIG_IGN, 0, 0},
    {"default", SIG_DFL, 0, 0},
    {"a handler of the caller's", OwnHandler, SA_NODEFER | SA_RESETHAND, SIGUSR1},
};

// A null new action makes sigaction a pure query.
struct sigaction Current(int number) {
    struct sigaction action {};
    sigaction(number, nullptr, &action);
    return action;
}

void ExpectSame(const struct sigaction& actual, const struct sigaction& expected) {
    EXPECT_EQ(actual.sa_handler, expected.sa_handler);
    EXPECT_EQ(actual.sa_flags, expected.sa_flags);
    // The masks are compared signal by signal, since sigset_t has no comparison operator.
    for (int number = 1; number < SIGRTMIN; ++number) {
        EXPECT_EQ(sigismember(&actual.sa_mask, number), sigismember(&expected.sa_mask, number))
            << "signal " << number << " in the mask";
    }
}
}  // namespace

TEST(AbortHandler, LeavesAnIgnoredSignalIgnoredAndPutsBackExactlyWhatWasThere) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        for (const Disposition& start : StartDispositions) {
            SCOPED_TRACE(testing::Message() << strsignal(number) << ", " << start.Name);
            struct sigaction given {};
            given.sa_handler = start.Handler;
            given.sa_flags = static_cast<int>(start.Flags);
            sigemptyset(&given.sa_mask);
            if (start.Blocked) sigaddset(&given.sa_mask, start.Blocked);
            struct sigaction saved {};
            ASSERT_EQ(sigaction(number, &given, &saved), 0);
            // Read back instead of reusing given, as the system may report flags of its own; both
            // sides of the final comparison then come from the same query.
            const struct sigaction before = Current(number);

            InstallAbortHandler();
            const struct sigaction during = Current(number);
            RestoreAbortHandler();

            if (start.Handler == SIG_IGN) {
                // The checks from here on are EXPECT, not ASSERT, so a failure still reaches the
                // sigaction call that puts the test process's own disposition back.
                EXPECT_EQ(during.sa_handler, SIG_IGN);
            } else {
                EXPECT_NE(during.sa_handler, start.Handler) << "the run takes the signal";
            }
            ExpectSame(Current(number), before);
            sigaction(number, &saved, nullptr);
        }
    }
}
