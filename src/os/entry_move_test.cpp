// The move between file systems keeps what mv keeps, and a move that cannot complete loses
// nothing.
#include "os/entry_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/scratch.h"

namespace {

struct stat Look(const std::string& path) {
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

class MoveEntryTest : public testing::Test {
  protected:
    void SetUp() override {
        if (Look(here.Path()).st_dev == Look(there.Path()).st_dev) {
            GTEST_SKIP() << "needs /tmp and /dev/shm on different file systems";
        }
    }
    ScratchDir here;
    ScratchDir there{"/dev/shm"};
};

TEST_F(MoveEntryTest, AcrossFileSystemsKeepsModeOwnerAndTimes) {
    const std::string file = here.Write("libcapi20.so.3", "system library", 04751, 1000000000);
    const std::string link = here / "libcapi20.so";
    ASSERT_EQ(symlink("libcapi20.so.3", link.c_str()), 0);
    // Another owner than the one running the test; only root may give files away.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(lchown(file.c_str(), 1234, 2345), 0);
        ASSERT_EQ(chmod(file.c_str(), 04751), 0);  // a change of owner clears set-user-id
        ASSERT_EQ(lchown(link.c_str(), 1234, 2345), 0);
    }
    const struct stat fileBefore = Look(file), linkBefore = Look(link);

    ASSERT_TRUE(MoveEntry(file, there / "libcapi20.so.3"));
    ASSERT_TRUE(MoveEntry(link, there / "libcapi20.so"));

    EXPECT_FALSE(ExistsEntry(file));
    EXPECT_FALSE(ExistsEntry(link));
    EXPECT_EQ(ReadFile(there / "libcapi20.so.3"), "system library");
    EXPECT_EQ(LinkTarget(there / "libcapi20.so"), "libcapi20.so.3");
    const struct stat fileAfter = Look(there / "libcapi20.so.3");
    const struct stat linkAfter = Look(there / "libcapi20.so");
    EXPECT_EQ(fileAfter.st_mode, fileBefore.st_mode);
    EXPECT_EQ(fileAfter.st_mtim.tv_sec, fileBefore.st_mtim.tv_sec);
    EXPECT_EQ(fileAfter.st_mtim.tv_nsec, fileBefore.st_mtim.tv_nsec);
    EXPECT_EQ(fileAfter.st_uid, fileBefore.st_uid);
    EXPECT_EQ(fileAfter.st_gid, fileBefore.st_gid);
    EXPECT_EQ(linkAfter.st_uid, linkBefore.st_uid);
    EXPECT_EQ(linkAfter.st_mtim.tv_sec, linkBefore.st_mtim.tv_sec);
    // No temporary entry stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(there.Path()), {}), 2);
}

// A FIFO cannot be carried to another file system; a directory in the destination's place
// cannot be replaced. Either way the source stays and the destination is as it was.
TEST_F(MoveEntryTest, AMoveThatCannotCompleteKeepsBothSides) {
    ASSERT_EQ(mkfifo((here / "capi-fifo.h").c_str(), 0644), 0);
    EXPECT_FALSE(MoveEntry(here / "capi-fifo.h", there / "capi-fifo.h"));
    EXPECT_TRUE(ExistsEntry(here / "capi-fifo.h"));
    EXPECT_FALSE(ExistsEntry(there / "capi-fifo.h"));

    const std::string header = here.Write("capi20.h", "system header");
    there.Write("capi20.h/inside", "in the way");
    EXPECT_FALSE(MoveEntry(header, there / "capi20.h"));
    EXPECT_EQ(ReadFile(header), "system header");
    EXPECT_EQ(ReadFile(there / "capi20.h/inside"), "in the way");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(there.Path()), {}), 1);
}

}  // namespace
