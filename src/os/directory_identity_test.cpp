// Directory identity in a scratch directory: a link to a directory is that directory, anything
// that does not lead to one has none.
#include "os/directory_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/scratch.h"

namespace fs = std::filesystem;

namespace {

// Lays out directories, a file and links in a scratch directory, then compares the identity found
// for each name with that of lib. Names that lead to lib must have an equal identity, lib32 a
// different one, and names that lead to no directory none at all.
TEST(DirectoryIdentity, NamesLeadingToOneDirectoryAreOne) {
    ScratchDir scratch;
    fs::create_directories(scratch / "lib");
    fs::create_directories(scratch / "lib32");
    WriteFile(scratch / "file", "not a directory");
    ASSERT_EQ(symlink("lib", (scratch / "lib64").c_str()), 0);
    // Two links deep: lib-again leads to lib64, which leads to lib. Relative targets are resolved
    // from the directory that holds the link.
    ASSERT_EQ(symlink("lib64", (scratch / "lib-again").c_str()), 0);
    ASSERT_EQ(symlink("gone", (scratch / "dangling").c_str()), 0);
    ASSERT_EQ(symlink("file", (scratch / "to-file").c_str()), 0);

    const std::optional<DirectoryIdentity> lib = IdentifyDirectory(scratch / "lib");
    ASSERT_TRUE(lib.has_value());
    struct Case {
        const char* name;
        bool isDirectory;
        // Looked at only where isDirectory is true.
        bool isLib;
    };
    const Case cases[] = {
        {"lib64", true, true},      {"lib-again", true, true}, {"lib32", true, false},
        {"dangling", false, false}, {"to-file", false, false}, {"file", false, false},
        {"missing", false, false},
    };
    for (const Case& c : cases) {
        const std::optional<DirectoryIdentity> dir = IdentifyDirectory(scratch / c.name);
        EXPECT_EQ(dir.has_value(), c.isDirectory) << c.name;
        // EXPECT_EQ lets the loop go on after a mismatch, so an empty result must not be
        // dereferenced here.
        if (dir) {
            EXPECT_EQ(*dir == *lib, c.isLib) << c.name;
        }
    }
}

}  // namespace
