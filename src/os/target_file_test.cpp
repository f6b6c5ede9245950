// Tests of files written whole under a temporary name and renamed over their target.
#include "os/target_file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch.h"

namespace {

class ScopedUmask {
  public:
    explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
    ~ScopedUmask() { umask(old_); }

  private:
    mode_t old_;
};

size_t EntriesIn(const std::string& dir) {
    auto entries = std::filesystem::directory_iterator(dir);
    return static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

bool WriteWhole(const std::string& path, const std::string& content, int mode, TargetMode rule) {
    TargetFile file;
    return file.Create(wxString(path), mode, rule) && file.Write(content.data(), content.size()) &&
           file.Commit();
}

struct ModeCase {
    const char* what;
    bool existing;  // a 0600 file stands at the path
    TargetMode rule;
    mode_t expected;
};

TEST(TargetFile, PermissionBits) {
    const ModeCase cases[] = {
        {"new file: the given bits less the umask", false, TargetMode::KeepExisting, 0750},
        {"existing file keeps its own bits", true, TargetMode::KeepExisting, 0600},
        {"exact bits whatever the umask", false, TargetMode::Exact, 0775},
        {"exact bits over an existing file", true, TargetMode::Exact, 0775},
    };
    ScopedUmask mask(027);
    for (const ModeCase& c : cases) {
        ScratchDir dir;
        if (c.existing) dir.Write("file", "old", 0600);
        ASSERT_TRUE(WriteWhole(dir / "file", "new", 0775, c.rule)) << c.what;
        EXPECT_EQ(ModeOf(dir / "file"), c.expected) << c.what;
        EXPECT_EQ(ReadFile(dir / "file"), "new") << c.what;
    }
}

// A library mapped from the old file would die of SIGBUS if the file were cut short in place.
TEST(TargetFile, AMappedOldFileKeepsItsContents) {
    ScratchDir dir;
    const std::string old(8192, 'o');
    std::string path = dir.Write("libcapi20.so.3", old, 0755);
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* mapped = mmap(nullptr, old.size(), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    ASSERT_TRUE(WriteWhole(path, "new", 0644, TargetMode::KeepExisting));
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
    ASSERT_TRUE(file.KeepExtendedAttributes());
    ASSERT_TRUE(file.Commit());
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.origin", value, sizeof value), 5);
    EXPECT_STREQ(value, "admin");
}

}  // namespace
