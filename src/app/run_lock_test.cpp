// The run lock: a second holder waits and says so once, an interrupt ends the wait, what stands
// in the lock's place is mended when nothing can be lost, and the run is refused otherwise.
#include "app/run_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/abort_signal.h"
#include "testing/abort_handler.h"
#include "testing/scratch.h"

namespace {
// Every entry below dir with its kind, link target or content: what a refusal must leave as it was.
std::string Listing(const std::string& dir) {
    namespace fs = std::filesystem;
    std::string listing;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string path = entry.path().string();
        listing += path + " " + std::to_string(static_cast<int>(entry.symlink_status().type())) +
                   " " + LinkTarget(path);
        if (entry.is_regular_file() && !entry.is_symlink()) listing += " " + ReadFile(path);
        listing += "\n";
    }
    return listing;
}

class RunLockTest : public WithAbortHandler {
  protected:
    wxString LockPath() const { return wxString(scratch_.Path() + "/telvar.lock"); }

    ScratchDir scratch_;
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

// Anyone who may read the lock's directory can hold the lock on it that guards the look at the
// lock file: the run says that it waits, and says it once when the lock file is held as well.
TEST_F(RunLockTest, WaitForTheDirectoryIsAnnouncedOnce) {
    auto first = std::make_unique<RunLock>();
    ASSERT_EQ(first->Acquire(LockPath(), [] {}), RunLock::Outcome::Held);
    const int directory = open(scratch_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    ASSERT_EQ(flock(directory, LOCK_EX), 0);
    std::atomic<bool> directoryHeld{true};
    std::thread releaser([&] {
        usleep(300000);
        directoryHeld = false;
        close(directory);
        usleep(300000);
        first.reset();
    });
    RunLock second;
    int announced = 0;
    bool announcedForTheDirectory = false;
    RunLock::Outcome outcome = second.Acquire(LockPath(), [&] {
        ++announced;
        announcedForTheDirectory = directoryHeld;
    });
    releaser.join();
    EXPECT_EQ(outcome, RunLock::Outcome::Held);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(announcedForTheDirectory);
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

// What stands at the lock's name is replaced only when removing the name loses nothing; the
// lock then serves as a fresh file of this user's, and a second run must wait for it.
struct StrayEntryCase {
    const char* what;
    std::function<void(const std::string& lock, const std::string& dir)> plant;
    const char* repair;
};

TEST_F(RunLockTest, StrayEntryAtTheLockIsReplacedAndNothingElseIsTouched) {
    const StrayEntryCase cases[] = {
        {"a link to a file",
         [](const std::string& lock, const std::string& dir) {
             WriteFile(dir + "/kept", "content\n");
             symlink((dir + "/kept").c_str(), lock.c_str());
         },
         "a symbolic link"},
        {"a dangling link",
         [](const std::string& lock, const std::string& dir) {
             symlink((dir + "/never-made").c_str(), lock.c_str());
         },
         "a symbolic link"},
        {"a FIFO", [](const std::string& lock, const std::string&) { mkfifo(lock.c_str(), 0600); },
         "a FIFO"},
        {"a second name of another file",
         [](const std::string& lock, const std::string& dir) {
             WriteFile(dir + "/kept", "content\n");
             link((dir + "/kept").c_str(), lock.c_str());
         },
         "a file that is not the installer's own"},
    };
    for (const StrayEntryCase& c : cases) {
        ScratchDir dir;
        const std::string lock = dir.Path() + "/telvar.lock";
        c.plant(lock, dir.Path());
        auto first = std::make_unique<RunLock>();
        ASSERT_EQ(first->Acquire(lock, [] {}), RunLock::Outcome::Held) << c.what;
        ASSERT_EQ(first->Mended().size(), 1u) << c.what;
        EXPECT_NE(first->Mended()[0].Find(c.repair), wxNOT_FOUND) << first->Mended()[0];
        struct stat info;
        ASSERT_EQ(lstat(lock.c_str(), &info), 0) << c.what;
        EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_nlink == 1) << c.what;
        EXPECT_FALSE(ExistsEntry(dir.Path() + "/never-made")) << c.what;
        if (ExistsEntry(dir.Path() + "/kept")) {
            EXPECT_EQ(ReadFile(dir.Path() + "/kept"), "content\n") << c.what;
        }
        // The file now serves: the next run waits for the first and mends nothing.
        RunLock second;
        int waited = 0;
        EXPECT_EQ(second.Acquire(lock,
                                 [&] {
                                     ++waited;
                                     first.reset();
                                 }),
                  RunLock::Outcome::Held)
            << c.what;
        EXPECT_EQ(waited, 1) << c.what;
        EXPECT_TRUE(second.Mended().empty()) << c.what;
    }
}

// Where mending could lose something, or someone else could swap the file, the lock is refused
// with a reason and nothing there changes.
struct RefusalCase {
    const char* what;
    std::function<std::string(const std::string& dir)> plant;  // returns the lock path
    const char* reason;
};

TEST_F(RunLockTest, UnsafePlacesAreRefusedUntouched) {
    const RefusalCase cases[] = {
        {"a directory at the lock",
         [](const std::string& dir) {
             WriteFile(dir + "/telvar.lock/inside", "content\n");
             return dir + "/telvar.lock";
         },
         "directory"},
        {"a directory others may write",
         [](const std::string& dir) {
             mkdir((dir + "/open").c_str(), 0700);
             chmod((dir + "/open").c_str(), 0777);
             return dir + "/open/telvar.lock";
         },
         "beschreibbar"},
        {"a link in the directory's place",
         [](const std::string& dir) {
             mkdir((dir + "/real").c_str(), 0755);
             symlink((dir + "/real").c_str(), (dir + "/linked").c_str());
             return dir + "/linked/telvar.lock";
         },
         "directory"},
        {"a file in the directory's place",
         [](const std::string& dir) {
             WriteFile(dir + "/plain", "content\n");
             return dir + "/plain/telvar.lock";
         },
         "directory"},
    };
    for (const RefusalCase& c : cases) {
        ScratchDir dir;
        const std::string lock = c.plant(dir.Path());
        const std::string before = Listing(dir.Path());
        RunLock refused;
        EXPECT_EQ(refused.Acquire(lock, [] { FAIL() << "nobody holds the lock"; }),
                  RunLock::Outcome::Refused)
            << c.what;
        EXPECT_NE(refused.Refusal().Find(c.reason), wxNOT_FOUND)
            << c.what << ": " << refused.Refusal();
        EXPECT_EQ(Listing(dir.Path()), before) << c.what;
    }
}

TEST_F(RunLockTest, MissingDirectoryIsMadeWithItsModeWhateverTheUmask) {
    const std::string dir = scratch_.Path() + "/run";
    mode_t previous = umask(077);
    RunLock lock;
    RunLock::Outcome outcome = lock.Acquire(wxString(dir + "/telvar.lock"), [] {});
    umask(previous);
    ASSERT_EQ(outcome, RunLock::Outcome::Held) << lock.Refusal();
    EXPECT_EQ(ModeOf(dir), 0755u);
    ASSERT_EQ(lock.Mended().size(), 1u);
    EXPECT_EQ(lock.Mended()[0], wxString("Created " + dir));
}

// A lock on a file that lost its name while the run waited guards nothing: the run takes the lock
// on the file that now has the name, which a later run must wait for.
TEST_F(RunLockTest, FileRemovedWhileWaitingIsNotTrusted) {
    const std::string lock = scratch_.Path() + "/telvar.lock";
    auto first = std::make_unique<RunLock>();
    ASSERT_EQ(first->Acquire(lock, [] {}), RunLock::Outcome::Held);
    auto second = std::make_unique<RunLock>();
    ASSERT_EQ(second->Acquire(lock,
                              [&] {
                                  unlink(lock.c_str());
                                  first.reset();
                              }),
              RunLock::Outcome::Held);
    ASSERT_TRUE(ExistsEntry(lock));
    RunLock third;
    int waited = 0;
    EXPECT_EQ(third.Acquire(lock,
                            [&] {
                                ++waited;
                                second.reset();
                            }),
              RunLock::Outcome::Held);
    EXPECT_EQ(waited, 1);
}
}  // namespace
