// The byte comparison, on files in a scratch directory.
#include "os/file_compare.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/scratch.h"

namespace {

// Only two regular files with the same bytes are the same; a link to such a file is not one.
TEST(SameRegularFiles, OnlyRegularFilesWithTheSameBytes) {
    ScratchDir dir;
    // With its last letter each big file has 204801 bytes: three blocks of 65536 and a fourth of
    // 8193. The differing letter is the last byte of the fourth, so a comparison that stopped
    // early would miss it.
    const std::string big(200 * 1024, 'h');
    const std::string reference = dir.Write("reference.h", "/* header */\n");
    const std::string bigReference = dir.Write("big.h", big + "a");
    const std::string emptyReference = dir.Write("empty.h", "");
    // The link leads to the reference itself, so following it would find equal bytes; only
    // refusing the link gives false.
    ASSERT_EQ(symlink(reference.c_str(), (dir / "link.h").c_str()), 0);
    // Nobody writes to this FIFO, so an open that waited for a writer would hang the test.
    ASSERT_EQ(mkfifo((dir / "fifo.h").c_str(), 0644), 0);
    // The files are written while the array is initialised, before the first comparison.
    // same-size.h differs in one letter at equal length, which gets it past a check of sizes.
    const struct {
        std::string path;
        std::string reference;
        bool same;
    } cases[] = {
        {dir.Write("copy.h", "/* header */\n", 0600), reference, true},
        {dir.Write("big-copy.h", big + "a"), bigReference, true},
        {dir.Write("big-other.h", big + "b"), bigReference, false},
        {dir.Write("empty-copy.h", ""), emptyReference, true},
        {dir.Write("same-size.h", "/* heaDer */\n"), reference, false},
        {dir.Write("longer.h", "/* header */\n\n"), reference, false},
        {dir.Write("shorter.h", "/* header */"), reference, false},
        {dir / "link.h", reference, false},
        {dir.Write("copy-for-link.h", "/* header */\n"), dir / "link.h", false},
        {dir / "fifo.h", reference, false},
        {dir / "missing.h", reference, false},
        {dir.Write("no-reference.h", ""), dir / "missing.h", false},
        {dir.Path(), reference, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameRegularFiles(c.path, c.reference), c.same) << c.path;
    }
}

}  // namespace
