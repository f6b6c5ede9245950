// Partial files: what a killed writer leaves is found by its name and removed, and nothing else.
#include "os/partial_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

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
// The next write of one file clears what a killed run left of that file, and nothing else.
TEST(PartialFile, OfOneTargetOnly) {
    ScratchDir scratch;
    const std::string dir = scratch.Path();
    for (const char* name : {".10-telvar.rules.partial-Ab3xY9", ".10-telvar.rules.partial-short",
                             "10-telvar.rules", ".other.rules.partial-Ab3xY9",
                             ".10-telvar.rules.partial-Ab3xY9z", ".10-telvar.rules.Ab3xY9"}) {
        WriteFile(dir + "/" + name, "x");
    }
    ASSERT_EQ(mkdir((dir + "/.10-telvar.rules.partial-Dir123").c_str(), 0755), 0);
    EXPECT_EQ(RemovePartialFilesOf(dir + "/10-telvar.rules"),
              std::vector<std::string>{dir + "/.10-telvar.rules.partial-Ab3xY9"});
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{
                         ".10-telvar.rules.Ab3xY9", ".10-telvar.rules.partial-Ab3xY9z",
                         ".10-telvar.rules.partial-Dir123", ".10-telvar.rules.partial-short",
                         ".other.rules.partial-Ab3xY9", "10-telvar.rules"}));
}

}  // namespace
