/*
 * Checks how the source directory follows from a file path or, for an empty one, from the running
 * executable, and how names are joined to it. Each InitSourceDir call replaces the directory that
 * the later calls read.
 */
#include "core/source_dir.h"

#include <gtest/gtest.h>
#include <libgen.h>

#include <climits>
#include <cstdlib>

TEST(SourceDir, TakenFromTheFileArgument) {
    struct {
        const char* arg;
        const char* dir;
        const char* payload;
    } cases[] = {
        {"/media/cdrom/linux/setup", "/media/cdrom/linux", "/media/cdrom/linux/data.zip"},
        {"/media/cdrom/linux/", "/media/cdrom/linux", "/media/cdrom/linux/data.zip"},
        {"/media/cdrom/linux", "/media/cdrom", "/media/cdrom/data.zip"},
        {"setup", "", "data.zip"},
        {"/setup", "/", "/data.zip"},
    };
    // The last component goes even where it could be a directory: "/media/cdrom/linux" gives
    // "/media/cdrom", and only the trailing slash keeps "linux".
    for (const auto& c : cases) {
        EXPECT_TRUE(InitSourceDir(c.arg));
        EXPECT_EQ(GetSourceDir(), c.dir) << c.arg;
        EXPECT_EQ(SourcePath("data.zip"), c.payload) << c.arg;
    }
    EXPECT_TRUE(InitSourceDir("/pkg/setup"));
    EXPECT_EQ(SourcePath("de", "setup.mo"), "/pkg/de/setup.mo");
}

TEST(SourceDir, DefaultsToTheExecutablesDirectory) {
    char exe[PATH_MAX];
    ASSERT_NE(realpath("/proc/self/exe", exe), nullptr);
    EXPECT_TRUE(InitSourceDir(""));
    EXPECT_EQ(GetSourceDir(), wxString(dirname(exe)));
}
