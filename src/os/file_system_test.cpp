// Tests of the deployment's copy and backup operations.
#include "os/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "testing/scratch.h"

namespace {

TEST(CopyIfExists, MissingSourceCopiesNothing) {
    ScratchDir dir;
    // A missing source counts as success because CopyIfExists accepts SourceMissing as well as
    // Copied; the check below makes sure that no empty destination is left behind.
    EXPECT_TRUE(CopyIfExists(wxString(dir / "missing"), wxString(dir / "copy")));
    EXPECT_FALSE(ExistsEntry(dir / "copy"));
}

TEST(CopyIfExists, ReplacesTheDestinationWithTheSourceMode) {
    ScratchDir dir;
    std::string source = dir.Write("setup", "program", 0755);
    // The old content is 27 bytes against 7 in the source, so writing over it without truncating
    // would leave a tail. The mode 0600 differs from the source's 0755, so a kept destination mode
    // would show.
    std::string destination = dir.Write("uninstall", "an older and longer program", 0600);
    EXPECT_TRUE(CopyIfExists(wxString(source), wxString(destination)));
    EXPECT_EQ(ReadFile(destination), "program");
    EXPECT_EQ(ModeOf(destination), 0755u);
}

TEST(CopyIfExists, MissingDestinationDirectoryFailsWithoutMakingIt) {
    ScratchDir dir;
    std::string source = dir.Write("setup.mo", "catalog");
    EXPECT_FALSE(CopyIfExists(wxString(source), wxString(dir / "de/setup.mo")));
    EXPECT_FALSE(ExistsEntry(dir / "de"));
}

TEST(CopyIfExists, ReplacesALinkInsteadOfWritingThroughIt) {
    ScratchDir dir;
    std::string source = dir.Write("capi20.h", "header");
    std::string destination = dir / "include.h";
    // The link dangles on purpose: a copy that opened the destination for writing through it would
    // create "elsewhere".
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), destination.c_str()), 0);
    EXPECT_TRUE(CopyIfExists(wxString(source), wxString(destination)));
    EXPECT_FALSE(ExistsEntry(dir / "elsewhere"));
    EXPECT_EQ(ReadFile(destination), "header");
    EXPECT_TRUE(LinkTarget(destination).empty());
}

// The fixture puts one entry of each kind into lib: a matching file, a file that does not match, a
// matching directory, and matching links to a file, to nothing and to a directory. The link
// targets lie where a test can tell whether the link itself was moved or what it leads to.
class BackupFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(mkdir((scratch / "lib").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((scratch / "lib/libcapi-dir").c_str(), 0755), 0);
        scratch.Write("lib/libcapi20.so.3", "system library");
        scratch.Write("lib/libc.so.6", "unrelated");
        scratch.Write("target.so", "target");
        Link(scratch / "target.so", "lib/libcapi20.so");
        Link(scratch / "nowhere", "lib/libcapi-dangling");
        Link(scratch / "lib/libcapi-dir", "lib/libcapi-dirlink");
    }

    // The target is stored as given, while name is relative to the scratch directory. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void Link(const std::string& target, const std::string& name) {
        ASSERT_EQ(symlink(target.c_str(), (scratch / name).c_str()), 0);
    }

    // An empty result means that no entry had to stay behind. The product directory passed is
    // unrelated to the scratch tree, so the dangling link counts as the system's and has to be
    // moved too.
    void Backup(const std::string& backupDir) {
        EXPECT_TRUE(BackupFiles(wxString(scratch / "lib"), wxString(backupDir), wxT("libcapi*"),
                                wxT("/no-product"))
                        .empty());
    }

    ScratchDir scratch;
};

TEST_F(BackupFilesTest, MovesMatchingFilesAndLinksAsLinks) {
    // None of these three levels exists yet, so the backup also has to make the missing parents.
    std::string backup = scratch / "product/backup/lib";
    Backup(backup);

    EXPECT_EQ(ReadFile(backup + "/libcapi20.so.3"), "system library");
    EXPECT_EQ(LinkTarget(backup + "/libcapi20.so"), scratch / "target.so");
    EXPECT_EQ(LinkTarget(backup + "/libcapi-dangling"), scratch / "nowhere");
    EXPECT_EQ(ReadFile(scratch / "target.so"), "target");

    // Directories and links to directories stay, and so does everything that does not match.
    for (const char* stays : {"lib/libcapi-dir", "lib/libcapi-dirlink", "lib/libc.so.6"}) {
        EXPECT_TRUE(ExistsEntry(scratch / stays)) << stays;
    }
    for (const char* gone : {"lib/libcapi20.so.3", "lib/libcapi20.so", "lib/libcapi-dangling"}) {
        EXPECT_FALSE(ExistsEntry(scratch / gone)) << gone;
    }
    EXPECT_FALSE(ExistsEntry(backup + "/libcapi-dir"));
    EXPECT_FALSE(ExistsEntry(backup + "/libcapi-dirlink"));
}

TEST_F(BackupFilesTest, ReplacesAnEntryOfTheSameNameInTheBackup) {
    std::string backup = scratch / "backup";
    ASSERT_EQ(mkdir(backup.c_str(), 0755), 0);
    scratch.Write("backup/libcapi20.so.3", "stale backup");
    // This stale link leads nowhere, so the new link can only arrive by replacing the entry
    // itself.
    Link(scratch / "stale", "backup/libcapi20.so");
    Backup(backup);
    EXPECT_EQ(ReadFile(backup + "/libcapi20.so.3"), "system library");
    EXPECT_EQ(LinkTarget(backup + "/libcapi20.so"), scratch / "target.so");
}

TEST_F(BackupFilesTest, NoMatchCreatesNoBackupDirectory) {
    // Two levels are named but the checks look at the upper one, which would be made first: even a
    // partly made tree is noticed.
    std::string backup = scratch / "backup/include";
    EXPECT_TRUE(BackupFiles(wxString(scratch / "lib"), wxString(backup), wxT("capi*.h"), wxT("/p"))
                    .empty());
    EXPECT_FALSE(ExistsEntry(scratch / "backup"));
    // A directory that cannot be opened gives an empty list of names, so it ends in the same early
    // return as a pattern without a match.
    EXPECT_TRUE(
        BackupFiles(wxString(scratch / "no-such-dir"), wxString(backup), wxT("*"), wxT("/p"))
            .empty());
    EXPECT_FALSE(ExistsEntry(scratch / "backup"));
}

// A backup that cannot be made leaves every system entry where it was and names each one.
TEST_F(BackupFilesTest, AFileInPlaceOfTheBackupDirectoryKeepsEverything) {
    // With a file here, making "backup" reports EEXIST and is passed over, then making
    // "backup/lib" fails. BackupFiles goes on regardless, and each move fails and returns its
    // path.
    scratch.Write("backup", "in the way");
    const std::vector<std::string> stayed = BackupFiles(
        wxString(scratch / "lib"), wxString(scratch / "backup/lib"), wxT("libcapi*"), wxT("/p"));
    std::vector<std::string> expected = {scratch / "lib/libcapi20.so.3",
                                         scratch / "lib/libcapi20.so",
                                         scratch / "lib/libcapi-dangling"};
    // Compared as sets because the names come in listing order, which the file system decides.
    EXPECT_EQ(std::set<std::string>(stayed.begin(), stayed.end()),
              std::set<std::string>(expected.begin(), expected.end()));
    EXPECT_EQ(ReadFile(scratch / "lib/libcapi20.so.3"), "system library");
    EXPECT_EQ(LinkTarget(scratch / "lib/libcapi20.so"), scratch / "target.so");
    EXPECT_EQ(ReadFile(scratch / "backup"), "in the way");
}

// A link left dangling into the product directory is the product's, not the system's; a name
// the locale cannot decode is moved all the same.
TEST_F(BackupFilesTest, LeavesOutDanglingProductLinksAndKeepsRawNames) {
    // Nothing creates the product directory, so this link dangles into it. The fixture's own
    // dangling link points outside and is still moved.
    Link(scratch / "product/libcapi20.so.2", "lib/libcapi20.so.2");
    // The byte e9 followed by a dot is not valid UTF-8. The name survives because it goes from the
    // listing to the move as a std::string, without a conversion to wxString.
    scratch.Write("lib/libcapi-caf\xe9.so", "latin-1 name");
    const std::string backup = scratch / "backup";
    EXPECT_TRUE(BackupFiles(wxString(scratch / "lib"), wxString(backup), wxT("libcapi*"),
                            wxString(scratch / "product"))
                    .empty());
    EXPECT_EQ(LinkTarget(scratch / "lib/libcapi20.so.2"), scratch / "product/libcapi20.so.2");
    EXPECT_FALSE(ExistsEntry(backup + "/libcapi20.so.2"));
    EXPECT_EQ(ReadFile(backup + "/libcapi-caf\xe9.so"), "latin-1 name");
    EXPECT_FALSE(ExistsEntry(scratch / "lib/libcapi-caf\xe9.so"));
}

// Across file systems a rename is impossible; a link must still arrive as the same link.
TEST_F(BackupFilesTest, MovesLinksAsLinksAcrossFileSystems) {
    ScratchDir other("/dev/shm");
    struct stat here, there;
    ASSERT_EQ(stat(scratch.Path().c_str(), &here), 0);
    ASSERT_EQ(stat(other.Path().c_str(), &there), 0);
    if (here.st_dev == there.st_dev) GTEST_SKIP() << "/dev/shm is on the same file system";

    std::string backup = other / "backup/lib";
    Backup(backup);
    // Copying what the links lead to would give a regular file for the first and fail for the
    // second.
    EXPECT_EQ(LinkTarget(backup + "/libcapi20.so"), scratch / "target.so");
    EXPECT_EQ(LinkTarget(backup + "/libcapi-dangling"), scratch / "nowhere");
    EXPECT_EQ(ReadFile(backup + "/libcapi20.so.3"), "system library");
    EXPECT_FALSE(ExistsEntry(scratch / "lib/libcapi20.so"));
    EXPECT_FALSE(ExistsEntry(scratch / "lib/libcapi-dangling"));
    EXPECT_FALSE(ExistsEntry(scratch / "lib/libcapi20.so.3"));
}

// Root runs scripts out of these directories later: neither a careless nor a strict umask may
// decide who can write or read them. A directory that was there keeps its own mode.
TEST(MakeDirectories, NewDirectoriesAre0755WhateverTheUmask) {
    // Under 077 mkdir alone would give 0755 & ~077 = 0700, so only the chmod after it yields 0755.
    // Under 000 nothing is masked, and a wider mode passed to mkdir would show.
    for (mode_t mask : {000, 077}) {
        ScratchDir dir;
        ASSERT_EQ(mkdir((dir / "usr").c_str(), 0700), 0);
        // The umask belongs to the whole process, so it is put back before the assertions, which
        // may leave the test early.
        const mode_t old = umask(mask);
        const bool made = MakeDirectories(wxString(dir / "usr/lib/telvar/build"));
        // MakeDirectory makes a single level and relies on the call above for its parent.
        const bool single = MakeDirectory(wxString(dir / "usr/lib/telvar/driver"));
        umask(old);
        ASSERT_TRUE(made && single) << mask;
        EXPECT_EQ(ModeOf(dir / "usr"), 0700u) << mask;
        for (const char* created :
             {"usr/lib", "usr/lib/telvar", "usr/lib/telvar/build", "usr/lib/telvar/driver"}) {
            EXPECT_EQ(ModeOf(dir / created), 0755u) << created << " under umask " << mask;
        }
    }
}

// Below the product directory a link where a directory belongs is taken away, never entered;
// the product directory itself may be a link.
TEST(MakeDirectories, BelowRootALinkIsReplacedNeverEntered) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "moved").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "elsewhere").c_str(), 0755), 0);
    ASSERT_EQ(symlink((dir / "moved").c_str(), (dir / "product").c_str()), 0);
    // Seen through the product link, this is product/backup, the first part below root.
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "moved/backup").c_str()), 0);
    const wxString root(dir / "product"), lib(dir / "product/backup/lib");
    EXPECT_FALSE(IsRealDirectoryBelow(root, lib));
    // The root link is kept because only the parts below it are examined: backup is unlinked and
    // made as a directory, then lib is made inside it.
    ASSERT_TRUE(MakeDirectoriesBelow(root, lib));
    EXPECT_TRUE(IsRealDirectoryBelow(root, lib));
    EXPECT_EQ(LinkTarget(dir / "product"), dir / "moved");
    EXPECT_EQ(ModeOf(dir / "moved/backup"), 0755u);
    // Had the link been entered, lib would have been made in here.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
}

}  // namespace
