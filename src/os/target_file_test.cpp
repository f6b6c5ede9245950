// Tests of files written whole under a temporary name and renamed over their target.
#include "os/target_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/scratch.h"

namespace {

// Drives a TargetFile from Create through Write to Commit in a scratch directory, then checks
// contents, mode bits and the number of entries, where a leftover temporary file shows as one
// entry too many. Most tests use the kernel's own calls; the fault test passes a WriteCalls table
// with one call replaced by a function that fails or falls short in a set way. Some of those
// functions share CallsSoFar, so it must be zeroed before each case. The umask belongs to the
// whole process, hence the class that puts the old one back when its scope ends.
class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }

  private:
    mode_t old_;
};

// Counts the names directly in the directory, hidden ones included, so a temporary file with a
// leading dot is counted too; subdirectories are not entered.
size_t EntriesIn(const std::string& dir) {
    auto entries = std::filesystem::directory_iterator(dir);
    return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

// The chain stops at the first step that fails. The TargetFile is destroyed on return, so an
// uncommitted one has dropped its temporary file before the caller counts entries.
bool WriteWhole(const std::string& path, const std::string& content, int mode, TargetMode rule) {
    TargetFile file;
    return file.Create(wxString(path), mode, rule) && file.Write(content.data(), content.size()) &&
           file.Commit();
}

struct ModeCase {
    const char* what;
    bool existing;  // a 0600 file stands at the path
    TargetMode rule;
    // Empty and 0 differ: empty leaves the process umask in force, while 0 is a mask that clears
    // nothing.
    std::optional<mode_t> handed;  // the umask the writer hands over, if it does
    mode_t expected;
};

TEST(TargetFile, PermissionBits) {
    const ModeCase cases[] = {
        {"new file: the given bits less the umask", false, TargetMode::KeepExisting, {}, 0750},
        {"existing file keeps its own bits", true, TargetMode::KeepExisting, {}, 0600},
        {"exact bits whatever the umask", false, TargetMode::Exact, {}, 0775},
        {"exact bits over an existing file", true, TargetMode::Exact, {}, 0775},
        {"new file: the umask handed over", false, TargetMode::KeepExisting, 077, 0700},
        {"existing file whatever umask is handed", true, TargetMode::KeepExisting, 0, 0600},
        {"exact bits whatever umask is handed", false, TargetMode::Exact, 077, 0775},
    };
    // 027 clears group write and all bits for others, so 0775 becomes 0750; the handed 077 makes
    // it 0700 instead. The results differ, so each case shows which mask was applied.
    ScopedUmask mask(027);
    for (const ModeCase& c : cases) {
        ScratchDir dir;
        if (c.existing) dir.Write("file", "old", 0600);
        TargetFile file;
        const std::string path = dir / "file";
        const bool created =
            c.handed ? file.Create(path, 0775, c.rule, *c.handed) : file.Create(path, 0775, c.rule);
        ASSERT_TRUE(created && file.Write("new", 3) && file.Commit()) << c.what;
        EXPECT_EQ(ModeOf(dir / "file"), c.expected) << c.what;
        EXPECT_EQ(ReadFile(dir / "file"), "new") << c.what;
    }
}

// A library mapped from the old file would die of SIGBUS if the file were cut short in place.
TEST(TargetFile, AMappedOldFileKeepsItsContents) {
    ScratchDir dir;
    // Two pages where a page is 4096 bytes: cut to the three bytes of "new" in place, the file
    // would no longer back the second one.
    const std::string old(8192, 'o');
    std::string path = dir.Write("libcapi20.so.3", old, 0755);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* mapped = mmap(nullptr, old.size(), PROT_READ, MAP_SHARED, fd, 0);
    // The mapping holds the file by itself, so the descriptor can go before the assertion that
    // might leave the test.
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    ASSERT_TRUE(WriteWhole(path, "new", 0644, TargetMode::KeepExisting));
    // The path now names another file, but the old one lives on until it is unmapped.
    EXPECT_EQ(std::string(static_cast<const char*>(mapped), old.size()), old);
    munmap(mapped, old.size());
    EXPECT_EQ(ReadFile(path), "new");
    EXPECT_EQ(ModeOf(path), 0755u);
}

TEST(TargetFile, ADroppedFileLeavesTheTargetAndNoTemporaryFile) {
    ScratchDir dir;
    std::string path = dir.Write("uninstall", "the earlier uninstaller");
    {
        TargetFile file;
        ASSERT_TRUE(file.Create(wxString(path), 0755, TargetMode::Exact));
        ASSERT_TRUE(file.Write("half", 4));
        // The target and the unfinished file stand side by side in one directory; a rename cannot
        // cross file systems.
        EXPECT_EQ(EntriesIn(dir.Path()), 2u);
    }
    EXPECT_EQ(ReadFile(path), "the earlier uninstaller");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(TargetFile, ALinkIsReplacedAndAFifoLeftAlone) {
    ScratchDir dir;
    std::string outside = dir.Write("outside", "keep");
    ASSERT_EQ(symlink(outside.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    // A rename replaces the link itself and does not follow it, so the file it pointed to keeps
    // its contents.
    EXPECT_TRUE(WriteWhole(dir / "link", "rules", 0644, TargetMode::KeepExisting));
    EXPECT_TRUE(LinkTarget(dir / "link").empty());
    EXPECT_EQ(ReadFile(dir / "link"), "rules");
    EXPECT_EQ(ReadFile(outside), "keep");
    // Opening the FIFO for writing would wait for a reader forever.
    EXPECT_FALSE(WriteWhole(dir / "fifo", "rules", 0644, TargetMode::KeepExisting));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
    EXPECT_EQ(EntriesIn(dir.Path()), 3u);
}

TEST(TargetFile, KeepsExtendedAttributesWhenAsked) {
    ScratchDir dir("/var/tmp");
    std::string path = dir.Write("inittab", "old\n");
    if (setxattr(path.c_str(), "user.origin", "admin", 5, 0) != 0) {
        GTEST_SKIP() << "no user attributes on this file system";
    }
    TargetFile file;
    ASSERT_TRUE(file.Create(wxString(path), 0644, TargetMode::KeepExisting));
    // The temporary file is a new file without the old one's attributes. They have to be copied
    // before Commit, whose rename takes the old file away from the path.
    ASSERT_TRUE(file.KeepExtendedAttributes());
    ASSERT_TRUE(file.Commit());
    // getxattr stores the five bytes without a terminator; the zeros already here end the string
    // for the comparison below.
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.origin", value, sizeof value), 5);
    EXPECT_STREQ(value, "admin");
}

// Faults the seam puts in place of the kernel's calls. Each counts its calls, so that a fault can
// strike a write in the middle of a file.
int CallsSoFar = 0;

int CreateOnReadOnlyFileSystem(const std::string&, std::string&) {
    errno = EROFS;
    return -1;
}
// The first call really stores half of what it is given, a legal short write, so the writer has to
// come back with the rest and meets the error with data already in the file.
ssize_t WriteHalfThenDiskFull(int fd, const void* data, size_t size) {
    if (++CallsSoFar == 1) return write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
}
// Sets no errno, so the ENOSPC its case expects has to come from TargetFile itself. A writer that
// merely tried again would loop forever.
ssize_t WriteNothing(int, const void*, size_t) {
    return 0;
}
ssize_t WriteInterruptedFirst(int fd, const void* data, size_t size) {
    if (++CallsSoFar > 1) return write(fd, data, size);
    errno = EINTR;
    return -1;
}
int SyncFails(int) {
    errno = EIO;
    return -1;
}
// Closes for real before reporting the error, so that the test leaks no descriptor.
int CloseFails(int fd) {
    close(fd);
    errno = EIO;
    return -1;
}
// On Linux the descriptor is gone even when close reports EINTR. The data is synced by then, so
// the case expects success, and a second close could hit a descriptor reused elsewhere.
int CloseInterrupted(int fd) {
    close(fd);
    errno = EINTR;
    return -1;
}

struct FaultCase {
    const char* what;
    WriteCalls calls;
    bool written;
    int error;  // the reason kept when not written
    // Only the opening words; the path and the text of the error number follow. Empty when the
    // file is written.
    const char* failure;
};

TEST(TargetFile, EveryFailedStepLeavesTheTargetAndNoTemporaryFile) {
    const WriteCalls& kernel = SystemWriteCalls();
    const FaultCase cases[] = {
        {"read-only file system",
         {CreateOnReadOnlyFileSystem, kernel.Write, kernel.Sync, kernel.CheckWritten, kernel.Close,
          kernel.Rename},
         false,
         EROFS,
         "cannot create "},
        {"disk full in the middle",
         {kernel.CreateTemporary, WriteHalfThenDiskFull, kernel.Sync, kernel.CheckWritten,
          kernel.Close, kernel.Rename},
         false,
         ENOSPC,
         "cannot write "},
        {"a write that takes nothing",
         {kernel.CreateTemporary, WriteNothing, kernel.Sync, kernel.CheckWritten, kernel.Close,
          kernel.Rename},
         false,
         ENOSPC,
         "cannot write "},
        {"the sync fails",
         {kernel.CreateTemporary, kernel.Write, SyncFails, kernel.CheckWritten, kernel.Close,
          kernel.Rename},
         false,
         EIO,
         "cannot write "},
        {"the close fails",
         {kernel.CreateTemporary, kernel.Write, kernel.Sync, kernel.CheckWritten, CloseFails,
          kernel.Rename},
         false,
         EIO,
         "cannot close "},
        {"an interrupted write is done again",
         {kernel.CreateTemporary, WriteInterruptedFirst, kernel.Sync, kernel.CheckWritten,
          kernel.Close, kernel.Rename},
         true,
         0,
         ""},
        {"an interrupted close after the sync",
         {kernel.CreateTemporary, kernel.Write, kernel.Sync, kernel.CheckWritten, CloseInterrupted,
          kernel.Rename},
         true,
         0,
         ""},
    };
    const std::string content(100000, 'n');
    for (const FaultCase& c : cases) {
        ScratchDir dir;
        const std::string path = dir.Write("Makefile", "old", 0644);
        // Without this, the count left by the disk-full case (at least 2) would keep
        // WriteInterruptedFirst from ever failing, and its case would pass without testing
        // anything.
        CallsSoFar = 0;
        TargetFile file(FailureReport::Quiet, c.calls);
        const bool written = file.Create(path, 0755, TargetMode::Exact) &&
                             file.Write(content.data(), content.size()) && file.Commit();
        EXPECT_EQ(written, c.written) << c.what;
        EXPECT_EQ(ReadFile(path), c.written ? content : "old") << c.what;
        // One entry either way: on success the temporary file has become the target, on failure it
        // has been removed.
        EXPECT_EQ(EntriesIn(dir.Path()), 1u) << c.what;
        EXPECT_EQ(file.ErrorNumber(), c.error) << c.what;
        const std::string failure(file.Failure().utf8_str());
        if (c.written) {
            EXPECT_EQ(failure, "") << c.what;
        } else {
            EXPECT_EQ(failure, c.failure + path + ": " + strerror(c.error)) << c.what;
        }
    }
}

TEST(TargetFile, AFifoOrDeviceAtTheTargetIsRefusedWithTheReason) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    for (const std::string& path : {dir / "fifo", std::string("/dev/null")}) {
        TargetFile file(FailureReport::Quiet);
        EXPECT_FALSE(file.Create(path, 0644, TargetMode::Exact)) << path;
        EXPECT_NE(file.Failure().Find(wxString(path) + wxT(" is neither a regular file")),
                  wxNOT_FOUND)
            << file.Failure();
        // A refused Create leaves the object usable but inert: later steps return false.
        EXPECT_FALSE(file.Write("x", 1)) << "nothing is written after a refusal";
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

// The descriptor must not reach the commands the installer runs while a file is open.
TEST(TargetFile, TheTemporaryFileIsClosedOnExec) {
    ScratchDir dir;
    TargetFile file;
    ASSERT_TRUE(file.Create(dir / "telsvc.rc", 0755, TargetMode::Exact));
    int flags = -1;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A descriptor may close during the walk; with an error code, read_symlink then returns an
        // empty path, which matches nothing, and does not throw.
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(fd.path(), error);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; the rest of the temporary name varies.
        if (target.rfind(dir / ".telsvc.rc.partial-", 0) == 0) {
            flags = fcntl(std::stoi(fd.path().filename()), F_GETFD);
        }
    }
    ASSERT_NE(flags, -1) << "the temporary file is open";
    EXPECT_TRUE(flags & FD_CLOEXEC);
}

// A change of owner clears set-id bits; the writer sets the mode again after it.
TEST(TargetFile, OwnerAndModeAsAsked) {
    if (geteuid() != 0) GTEST_SKIP() << "only the administrator gives files away";
    ScratchDir dir;
    TargetFile file;
    ASSERT_TRUE(file.Create(dir / "telctl", 04750, TargetMode::Exact));
    // The ids need no accounts, as the kernel takes bare numbers. The set-user-id bit in 04750 is
    // what a change of owner would lose.
    ASSERT_TRUE(file.GiveOwner(4321, 4322));
    ASSERT_TRUE(file.Commit());
    struct stat st;
    ASSERT_EQ(lstat((dir / "telctl").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    // The mask removes the file type and keeps the set-id and sticky bits along with the
    // permissions.
    EXPECT_EQ(st.st_mode & 07777, 04750u);
}

// Zip entries without a valid time give -1: the file keeps the time it was written at.
TEST(TargetFile, TimesAsGivenAndNoneForMinusOne) {
    const time_t fixed = 1000000000;  // 2001-09-09
    for (time_t when : {fixed, static_cast<time_t>(-1)}) {
        ScratchDir dir;
        TargetFile file;
        ASSERT_TRUE(file.Create(dir / "readme.txt", 0644, TargetMode::Exact));
        // Having no time to set counts as success, so -1 returns true as well.
        EXPECT_TRUE(file.SetTimes(when)) << when;
        ASSERT_TRUE(file.Commit()) << when;
        struct stat st;
        ASSERT_EQ(lstat((dir / "readme.txt").c_str(), &st), 0);
        if (when == fixed) {
            EXPECT_EQ(st.st_mtime, fixed);
        } else {
            // The fixed time is long past, so a file stamped by the clock while the test runs is
            // later.
            EXPECT_GT(st.st_mtime, fixed);
        }
    }
}

}  // namespace
