// The run lock: a second holder waits and says so once, an interrupt ends the wait, and nothing
// but a regular file of our own making serves as the lock.
#include "app/run_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <thread>

#include "app/console_installer.h"
#include "core/abort_signal.h"
#include "testing/scratch.h"

namespace {
class RunLockTest : public testing::Test {
  protected:
    void SetUp() override {
        RunOptions options{};
        options.Level = Quiet;
        installer_ = std::make_unique<ConsoleInstaller>(options);
        installer_->AbortState = AbortNow;
        ClearAbortSignal();
        InstallAbortHandler(installer_.get());
    }
    void TearDown() override {
        RestoreAbortHandler();
        ClearAbortSignal();
    }
    wxString LockPath() const { return wxString(scratch_.Path() + "/telvar.lock"); }

    ScratchDir scratch_;
    ScopedEnv home_{"HOME", scratch_.Path().c_str()};
    std::unique_ptr<ConsoleInstaller> installer_;
};

TEST_F(RunLockTest, SecondRunWaitsAndSaysSoOnce) {
    auto first = std::make_unique<RunLock>();
    ASSERT_EQ(first->Acquire(LockPath(), [] { FAIL() << "the first run had to wait"; }),
              RunLock::Outcome::Held);
    RunLock second;
    int announced = 0;
    // The first run ends while the second waits.
    auto release = [&] {
        ++announced;
        first.reset();
    };
    EXPECT_EQ(second.Acquire(LockPath(), release), RunLock::Outcome::Held);
    EXPECT_EQ(announced, 1);
}

TEST_F(RunLockTest, InterruptEndsTheWait) {
    RunLock first;
    ASSERT_EQ(first.Acquire(LockPath(), [] {}), RunLock::Outcome::Held);
    std::thread sender([] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        usleep(50000);
        kill(getpid(), SIGINT);
    });
    RunLock second;
    EXPECT_EQ(second.Acquire(LockPath(), [] {}), RunLock::Outcome::Aborted);
    sender.join();
    EXPECT_TRUE(AbortSignalled());
}

TEST_F(RunLockTest, OnlyARegularFileServes) {
    const std::string base = scratch_.Path();
    ASSERT_EQ(symlink((base + "/elsewhere").c_str(), (base + "/link.lock").c_str()), 0);
    ASSERT_EQ(mkfifo((base + "/fifo.lock").c_str(), 0600), 0);
    for (const char* name : {"/link.lock", "/fifo.lock", "/missing/dir.lock"}) {
        RunLock lock;
        EXPECT_EQ(lock.Acquire(wxString(base + name), [] {}), RunLock::Outcome::Unavailable)
            << name;
    }
    EXPECT_FALSE(ExistsEntry(base + "/elsewhere"));
}
}  // namespace
