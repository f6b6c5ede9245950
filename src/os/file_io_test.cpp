// The whole-block read: every byte asked for from the offset, or false with the reason in errno.
#include "os/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "testing/scratch.h"

namespace {

// Reads from a ten-byte file through a fresh descriptor for each row, and checks the buffer on
// success or errno on failure.
TEST(ReadWholeAt, ReadsEveryByteFromTheOffsetOrTellsWhyNot) {
    ScratchDir dir;
    const std::string path = dir / "data";
    WriteFile(path, "0123456789");
    const struct {
        const char* name;
        int flags;
        size_t size;
        off_t offset;
        bool whole;
        int reason;  // errno after a failure
        const char* bytes;
    } cases[] = {
        {"from the start", O_RDONLY, 4, 0, true, 0, "0123"},
        {"up to the end", O_RDONLY, 3, 7, true, 0, "789"},
        {"past the end", O_RDONLY, 4, 8, false, 0, ""},
        {"not open for reading", O_WRONLY, 4, 0, false, EBADF, ""},
    };
    for (const auto& c : cases) {
        const int fd = open(path.c_str(), c.flags | O_CLOEXEC);
        ASSERT_GE(fd, 0) << c.name;
        std::string buffer(c.size, '\0');
        // No real error has this value, so a reason of 0 can only come from ReadWholeAt clearing
        // errno.
        errno = -1;
        // Past the end, 4 bytes are asked for at offset 8: the first pread gives 2, the next gives
        // 0, hence false with errno 0.
        EXPECT_EQ(ReadWholeAt(fd, buffer.data(), c.size, c.offset), c.whole) << c.name;
        if (c.whole)
            EXPECT_EQ(buffer, c.bytes) << c.name;
        else
            EXPECT_EQ(errno, c.reason) << c.name;
        close(fd);
    }
}

}  // namespace
