#include "core/abort_signal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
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
    Branding branding_;
    SetupLog log_;
    ConsoleInstaller installer_{QuietOptions(), branding_, log_};
};
}  // namespace

TEST_F(AbortSignal, BeforeConfirmationTheRunIsToEnd) {
    raise(SIGINT);
    EXPECT_TRUE(AbortSignalled());
    EXPECT_FALSE(EnterDeferredAbort());
    EXPECT_EQ(CurrentAbortState(), AbortNow);
}

TEST_F(AbortSignal, AfterConfirmationOnlyTheCopyStops) {
    ASSERT_TRUE(EnterDeferredAbort());
    EXPECT_TRUE(installer_.AnnounceCopy(wxT("1/1/0/a")));
    raise(SIGTERM);
    EXPECT_FALSE(AbortSignalled());
    EXPECT_EQ(CurrentAbortState(), AbortRequested);
    EXPECT_FALSE(installer_.AnnounceCopy(wxT("1/1/0/b")));
    raise(SIGINT);
    EXPECT_EQ(CurrentAbortState(), AbortRequested);
}

TEST_F(AbortSignal, EndsTheWaitForAnAnswer) {
    int fds[2];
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
