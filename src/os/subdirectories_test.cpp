// The subdirectory listing never reports a link, whatever it leads to.
#include "os/subdirectories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/scratch.h"

namespace {

TEST(SubdirectoryNames, OnlyRealDirectoriesWithoutDotNames) {
    ScratchDir outside;
    ScratchDir dir;
    // The later name is made first, so the expected order has to come from the sort and not from
    // creation.
    ASSERT_EQ(mkdir((dir / "6.1.0-58-amd64").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "5.10.0-9-amd64").c_str(), 0755), 0);
    // A real directory, so only its leading dot keeps it out.
    ASSERT_EQ(mkdir((dir / ".6.1.0.build-x").c_str(), 0755), 0);
    dir.Write("telmod.o", "module");
    // The link leads to a directory that exists, so a check that followed links would list it.
    ASSERT_EQ(symlink(outside.Path().c_str(), (dir / "elsewhere").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);

    const std::vector<std::string> expected = {"5.10.0-9-amd64", "6.1.0-58-amd64"};
    EXPECT_EQ(SubdirectoryNames(dir.Path()), expected);
}

// A link in place of the directory itself is not listed through.
TEST(SubdirectoryNames, NothingForALinkOrAMissingDirectory) {
    ScratchDir target;
    ASSERT_EQ(mkdir((target / "6.1.0").c_str(), 0755), 0);
    ScratchDir dir;
    ASSERT_EQ(symlink(target.Path().c_str(), (dir / "driver").c_str()), 0);
    // Each path fails to open: O_NOFOLLOW refuses the link, nothing is at the second path, and
    // O_DIRECTORY refuses the regular file.
    const struct {
        std::string path;
    } cases[] = {{dir / "driver"}, {dir / "missing"}, {dir.Write("file", "x")}};
    for (const auto& c : cases) EXPECT_TRUE(SubdirectoryNames(c.path).empty()) << c.path;
    // The target does hold a directory, so the empty result through the link is not due to an
    // empty target.
    EXPECT_EQ(SubdirectoryNames(target.Path()), std::vector<std::string>{"6.1.0"});
}

}  // namespace
