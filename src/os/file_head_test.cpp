// The start of a regular file, and errno telling why there is none.
#include "os/file_head.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "testing/scratch.h"

namespace {

// Runs ReadFileHead with a limit of 4 bytes over one ten-byte file and three names it must refuse,
// and checks the bytes on success or errno on failure. The limit is below the file's size, so the
// first row also shows the cut.
TEST(ReadFileHead, ReadsTheStartOfARegularFileOrTellsWhyNot) {
    ScratchDir dir;
    WriteFile(dir / "file", "0123456789");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "dir").c_str(), 0700), 0);
    const struct {
        const char* name;
        bool read;
        int reason;  // errno after a failure
        const char* bytes;
    } cases[] = {
        {"file", true, 0, "0123"},
        {"missing", false, ENOENT, ""},
        {"fifo", false, EINVAL, ""},
        {"dir", false, EINVAL, ""},
    };
    for (const auto& c : cases) {
        std::string bytes;
        // A stale value from an earlier call could otherwise pass for the expected reason.
        errno = 0;
        EXPECT_EQ(ReadFileHead(wxString(dir / c.name), 4, bytes), c.read) << c.name;
        if (c.read)
            EXPECT_EQ(bytes, c.bytes) << c.name;
        else
            EXPECT_EQ(errno, c.reason) << c.name;
    }
}

}  // namespace
