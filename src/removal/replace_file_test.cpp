// Replacing a file's content: all or nothing, mode kept, links kept.
#include "removal/replace_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh directory holding one file, so a count of one entry afterwards shows that
// no temporary was left beside it.
class ReplaceFile : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = "/tmp/replace-file-test-XXXXXX";
        // mkdtemp writes the generated name over the X's, so pattern holds the real directory from
        // here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/file";
        std::ofstream(path_, std::ios::binary) << "original content\n";
        chmod(path_.c_str(), 04751);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Read() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    mode_t Mode() const {
        struct stat entry;
        return lstat(path_.c_str(), &entry) == 0 ? entry.st_mode & 07777 : 0;
    }
    size_t EntryCount() const {
        return std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    }
    std::string dir_, path_;
};

TEST_F(ReplaceFile, NewContentWithTheOldModeOwnerAndNothingElse) {
    // Only root can give a file away, so the owner is checked only then.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
    }
    // The chown above clears the set-user-ID bit, so the mode is set again. That bit would also
    // expose a replacement that set the mode before the owner.
    chmod(path_.c_str(), 04751);
    EXPECT_TRUE(ReplaceFileContent(wxString::FromUTF8(path_), "new\r\ncontent"));
    EXPECT_EQ(Read(), "new\r\ncontent");
    EXPECT_EQ(Mode(), 04751u);
    struct stat entry;
    ASSERT_EQ(stat(path_.c_str(), &entry), 0);
    if (root) {
        EXPECT_EQ(entry.st_uid, 65534u);
    }
    EXPECT_EQ(EntryCount(), 1u);
}

// A disk that fills up during the write: the original stays whole, no temporary is left.
TEST_F(ReplaceFile, FailedWriteLeavesTheOriginal) {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default the signal would end the test process; ignored, it lets write fail with an error
    // instead.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops, so it can be raised again. WriteAll gets 4 of the 100000 bytes
    // written, then its next write fails.
    struct rlimit small = {4, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool replaced = ReplaceFileContent(wxString::FromUTF8(path_), std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(replaced);
    EXPECT_EQ(Read(), "original content\n");
    EXPECT_EQ(Mode(), 04751u);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(ReplaceFile, NothingToReplace) {
    EXPECT_FALSE(ReplaceFileContent(wxString::FromUTF8(dir_ + "/missing"), "x"));
    // lstat sees the link itself, which is no regular file, so nothing is created at its target.
    // The link, the directory and the fixture's file make the three entries counted below.
    ASSERT_EQ(symlink("missing", (dir_ + "/dangling").c_str()), 0);
    EXPECT_FALSE(ReplaceFileContent(wxString::FromUTF8(dir_ + "/dangling"), "x"));
    fs::create_directory(dir_ + "/dir");
    EXPECT_FALSE(ReplaceFileContent(wxString::FromUTF8(dir_ + "/dir"), "x"));
    EXPECT_FALSE(fs::exists(dir_ + "/missing"));
    EXPECT_TRUE(fs::is_symlink(dir_ + "/dangling"));
    EXPECT_EQ(EntryCount(), 3u);
}

}  // namespace
