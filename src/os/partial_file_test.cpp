// Partial files: what a killed writer leaves is found by its name and removed, and nothing else.
#include "os/partial_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "testing/scratch.h"

namespace {
TEST(PartialFile, RemovesWhatAWriterLeftAndNothingElse) {
    ScratchDir scratch;
    const std::string dir = scratch.Path();
    std::string pattern = PartialFilePattern(dir + "/inittab");
    const int fd = mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string linkLeft = dir + "/.libcapi20.so.3.partial-a1B2c3";
    ASSERT_EQ(symlink("/nowhere", linkLeft.c_str()), 0);
    const std::string kept[] = {dir + "/inittab", dir + "/.inittab.partial",
                                dir + "/.x.partial-abc", dir + "/inittab.partial-abcdef",
                                dir + "/sub/.y.partial-abcdef"};
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    for (const std::string& path : kept) WriteFile(path, "keep");
    ASSERT_EQ(mkdir((dir + "/.d.partial-abcdef").c_str(), 0755), 0);

    std::vector<std::string> removed = RemovePartialFiles(dir);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{pattern, linkLeft}));
    EXPECT_FALSE(ExistsEntry(pattern));
    EXPECT_FALSE(ExistsEntry(linkLeft));
    for (const std::string& path : kept) EXPECT_EQ(ReadFile(path), "keep") << path;
    EXPECT_TRUE(ExistsEntry(dir + "/.d.partial-abcdef"));
    EXPECT_TRUE(RemovePartialFiles(dir + "/missing").empty());
}
}  // namespace
