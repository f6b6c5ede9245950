// Removal helpers in a scratch directory: links are deleted or moved as links, never followed.
#include "os/file_removal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "testing/scratch.h"

namespace fs = std::filesystem;

namespace {

// Builds small trees of files, links, FIFOs and directories in a scratch directory, runs one
// removal or restore helper on them, and checks both what went and what had to stay. Files placed
// outside the tree under test act as canaries: had a helper followed a link, they would be missing
// or changed. The restore cases pass a predicate that decides which standing entries may be
// replaced, and compare the returned list of backups left behind. Link creates the parent
// directories first, so a case can place a link anywhere without preparing the path.
void Link(const std::string& target, const std::string& link) {
    fs::create_directories(fs::path(link).parent_path());
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

// The predicate for cases that are not about replacement: it accepts whatever stands in the way,
// so the outcome rests on the backup, the system directory and the move alone.
bool AnyEntry(const std::string&) {
    return true;
}

// The helpers report failed deletions on the log target, as the file facility does; the cases
// below that expect a failure would otherwise clutter the test output.
class RemovalHelpers : public testing::Test {
  protected:
    // wxLogNull silences wxWidgets logging for as long as it lives, so as a fixture member it
    // covers the whole test body and restores logging when the fixture is destroyed.
    wxLogNull quiet_;
    ScratchDir scratch_;
};

// Covers a plain file and three kinds of link. The dangling one matters because a check that
// followed links would call it absent and leave it in place.
TEST_F(RemovalHelpers, RemoveIfExistsDeletesTheEntryItself) {
    WriteFile(scratch_ / "outside/target.txt", "kept");
    WriteFile(scratch_ / "outside/dir/canary", "canary");
    WriteFile(scratch_ / "entries/plain", "x");
    Link(scratch_ / "nowhere", scratch_ / "entries/dangling");
    Link(scratch_ / "outside/target.txt", scratch_ / "entries/to-file");
    Link(scratch_ / "outside/dir", scratch_ / "entries/to-dir");
    for (const char* name : {"plain", "dangling", "to-file", "to-dir"}) {
        EXPECT_TRUE(RemoveIfExists(scratch_ / "entries/" + name)) << name;
        EXPECT_FALSE(ExistsEntry(scratch_ / "entries/" + name)) << name;
    }
    EXPECT_EQ(ReadFile(scratch_ / "outside/target.txt"), "kept");
    EXPECT_EQ(ReadFile(scratch_ / "outside/dir/canary"), "canary");

    // True means that nothing is left at the path, so a missing entry counts as success.
    EXPECT_TRUE(RemoveIfExists(scratch_ / "entries/missing"));  // nothing to do, nothing created
    EXPECT_FALSE(ExistsEntry(scratch_ / "entries/missing"));
    fs::create_directories(scratch_ / "entries/a-directory/inner");
    // A file deletion leaves a directory alone, and says so.
    EXPECT_FALSE(RemoveIfExists(scratch_ / "entries/a-directory"));
    EXPECT_TRUE(fs::is_directory(scratch_ / "entries/a-directory/inner"));
}

// One tree holds what a recursive delete can trip over: hidden names, nesting, an empty directory,
// a read-only file, links out of the tree and a FIFO.
TEST_F(RemovalHelpers, RemoveTreeDeletesEverythingAndNothingOutside) {
    const std::string tree = scratch_ / "product";
    WriteFile(scratch_ / "elsewhere/canary", "canary");
    WriteFile(scratch_ / "elsewhere.txt", "outside file");
    WriteFile(tree + "/file", "f");
    WriteFile(tree + "/.hidden", "h");
    WriteFile(tree + "/.hidden-dir/nested/deep/file", "d");
    // Read-only is no obstacle: unlinking needs write permission on the directory, not on the
    // file.
    WriteFile(tree + "/build/driver.o", "o", 0444);
    // The byte e9 followed by "-" is not valid UTF-8. Removal works on the raw names from readdir,
    // so the name reaches unlinkat without any conversion.
    WriteFile(tree + "/" + std::string("name-\xe9-latin1"), "not valid UTF-8 as a name");
    fs::create_directories(tree + "/empty");
    Link(scratch_ / "elsewhere", tree + "/link-to-dir");
    // A link below the top level checks that the recursion, and not just the first listing, treats
    // links as entries to unlink.
    Link(scratch_ / "elsewhere", tree + "/build/deeper-link-to-dir");
    Link(scratch_ / "elsewhere.txt", tree + "/link-to-file");
    Link("missing-target", tree + "/.dangling");
    // The FIFO is unlinked by name and never opened, so no writer is needed.
    ASSERT_EQ(mkfifo((tree + "/fifo").c_str(), 0600), 0);

    EXPECT_TRUE(RemoveTree(tree));

    EXPECT_FALSE(ExistsEntry(tree));
    EXPECT_EQ(ReadFile(scratch_ / "elsewhere/canary"), "canary");
    EXPECT_EQ(ReadFile(scratch_ / "elsewhere.txt"), "outside file");
}

TEST_F(RemovalHelpers, RemoveTreeOfALinkDeletesOnlyTheLink) {
    WriteFile(scratch_ / "elsewhere/canary", "canary");
    Link(scratch_ / "elsewhere", scratch_ / "tree-link");
    // The spelling with the slash goes first, while the link still stands, because a trailing
    // slash makes path lookup go through the link to the directory. Once the link is gone the
    // other spelling finds no directory and still returns true.
    for (const char* spelling : {"tree-link/", "tree-link"}) {
        EXPECT_TRUE(RemoveTree(scratch_ / spelling)) << spelling;
        EXPECT_EQ(ReadFile(scratch_ / "elsewhere/canary"), "canary") << spelling;
    }
    EXPECT_FALSE(ExistsEntry(scratch_ / "tree-link"));
    EXPECT_TRUE(fs::is_directory(scratch_ / "elsewhere"));
}

// RemoveTree asks first whether the path leads to a directory and returns true if not. True
// therefore does not mean that the name is free: these three entries are still there afterwards.
TEST_F(RemovalHelpers, RemoveTreeLeavesWhatIsNoDirectory) {
    WriteFile(scratch_ / "plain", "p");
    Link("missing", scratch_ / "dangling");
    Link(scratch_ / "plain", scratch_ / "to-file");
    for (const char* name : {"plain", "dangling", "to-file"}) {
        EXPECT_TRUE(RemoveTree(scratch_ / name)) << name;  // no directory there: nothing to do
        EXPECT_TRUE(ExistsEntry(scratch_ / name)) << name;
    }
    EXPECT_EQ(ReadFile(scratch_ / "plain"), "p");
    EXPECT_TRUE(RemoveTree(scratch_ / "missing"));
    EXPECT_FALSE(ExistsEntry(scratch_ / "missing"));
}

TEST_F(RemovalHelpers, RestoreFilesPutsBackupsBackLinksAsLinks) {
    const std::string backup = scratch_ / "product/backup/lib";
    const std::string system = scratch_ / "usr/lib";
    // The unusual mode 0640 shows later that the permission bits came along with the content.
    WriteFile(backup + "/libcapi20.so.3", "system library", 0640);
    Link("libcapi20.so.3", backup + "/libcapi20.so");
    Link("/nonexistent/libcapi20.so.2", backup + "/libcapi20.so.2");  // dangling: moved as is
    WriteFile(backup + "/other.so", "not matching");
    // This name matches the pattern but has no backup. Names are collected from the backup
    // directory, so it plays no part in the restore; writing it also creates the system directory.
    WriteFile(scratch_ / "usr/lib/libcapi20.so.3.real", "x");
    // The targets of both links do not exist. RestoreFiles looks at the place with lstat, so it
    // still sees an entry there and asks the predicate about it.
    Link(scratch_ / "product/libcapi20_64.so.3", system + "/libcapi20.so.3");  // product's links
    Link(scratch_ / "product/libcapi20_64.so.2", system + "/libcapi20.so");

    // Three names match: two replace the links standing in the system directory, and
    // libcapi20.so.2 goes to a free place.
    EXPECT_TRUE(RestoreFiles(backup, system, "libcapi*", AnyEntry).empty());

    // A regular file here proves that the link itself was replaced, not written through to its
    // target.
    EXPECT_FALSE(fs::is_symlink(system + "/libcapi20.so.3"));
    EXPECT_EQ(ReadFile(system + "/libcapi20.so.3"), "system library");
    EXPECT_EQ(ModeOf(system + "/libcapi20.so.3"), 0640u);
    EXPECT_EQ(LinkTarget(system + "/libcapi20.so"), "libcapi20.so.3");
    EXPECT_EQ(LinkTarget(system + "/libcapi20.so.2"), "/nonexistent/libcapi20.so.2");
    EXPECT_FALSE(ExistsEntry(backup + "/libcapi20.so.3"));
    EXPECT_FALSE(ExistsEntry(backup + "/libcapi20.so"));
    EXPECT_EQ(ReadFile(backup + "/other.so"), "not matching");
    EXPECT_FALSE(ExistsEntry(system + "/other.so"));
}

// Entries that are not plain files or links to files stay where they are; the backup tree's
// removal deletes them, as links, afterwards.
TEST_F(RemovalHelpers, RestoreFilesNeitherDescendsNorFollows) {
    const std::string backup = scratch_ / "backup";
    const std::string system = scratch_ / "system";
    fs::create_directories(system);
    WriteFile(scratch_ / "elsewhere/libcapi-canary", "canary");
    Link(scratch_ / "elsewhere", backup + "/libcapi-link-to-dir");
    WriteFile(backup + "/libcapi-subdir/libcapi-inner", "inner");
    WriteFile(backup + "/.libcapi-hidden", "hidden");

    // The pattern "*" is as wide as it gets, yet the link to a directory, the subdirectory and the
    // hidden file are not taken. They are not returned as kept either, so an empty result does not
    // mean that the backup directory is empty.
    EXPECT_TRUE(RestoreFiles(backup, system, "*", AnyEntry).empty());

    EXPECT_TRUE(fs::is_empty(system));
    EXPECT_EQ(LinkTarget(backup + "/libcapi-link-to-dir"), scratch_ / "elsewhere");
    EXPECT_EQ(ReadFile(backup + "/libcapi-subdir/libcapi-inner"), "inner");
    EXPECT_EQ(ReadFile(backup + "/.libcapi-hidden"), "hidden");

    // What the restore passed over goes with the backup tree, while the canary behind the link
    // survives.
    EXPECT_TRUE(RemoveTree(backup));
    EXPECT_FALSE(ExistsEntry(backup));
    EXPECT_EQ(ReadFile(scratch_ / "elsewhere/libcapi-canary"), "canary");
}

// Both calls end at the first check in RestoreFiles, which wants a real directory. The list is
// empty because no backup was looked at, not because one was restored.
TEST_F(RemovalHelpers, RestoreFilesWithoutABackupDirectoryTakesNothing) {
    WriteFile(scratch_ / "elsewhere/libcapi20.so.2", "outside the backup tree");
    Link(scratch_ / "elsewhere", scratch_ / "backup-link");
    fs::create_directories(scratch_ / "system");

    EXPECT_TRUE(RestoreFiles(scratch_ / "missing-backup", scratch_ / "system", "libcapi*", AnyEntry)
                    .empty());
    // A backup directory that is a link is not a backup directory: nothing is taken from its
    // target.
    EXPECT_TRUE(
        RestoreFiles(scratch_ / "backup-link", scratch_ / "system", "libcapi*", AnyEntry).empty());
    EXPECT_TRUE(fs::is_empty(scratch_ / "system"));
    EXPECT_EQ(ReadFile(scratch_ / "elsewhere/libcapi20.so.2"), "outside the backup tree");
}

// A system directory that is not there to take the backups back keeps every one of them where it
// is, and names each as kept, so that the backup tree is not deleted with them.
TEST_F(RemovalHelpers, RestoreFilesKeepsEveryBackupWithoutASystemDirectory) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each one puts its own kind of obstacle at the system path, or nothing at all.
        void (*make)(const std::string& system);
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}},
        {"a file", [](const std::string& system) { WriteFile(system, "not a directory"); }},
        {"a dangling link", [](const std::string& system) { Link(system + "-gone", system); }},
        {"a link to a file",
         [](const std::string& system) {
             // The link resolves, but to a regular file, so the path is still no directory.
             WriteFile(system + "-file", "not a directory");
             Link(system + "-file", system);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string backup = scratch_ / ("backup" + std::to_string(n));
        // The increment comes with the second name, so both names of a case share a number:
        // backup0 with system0, then backup1 with system1.
        const std::string system = scratch_ / ("system" + std::to_string(n++));
        WriteFile(backup + "/libcapi20.so.3", "system library", 0751);
        Link("libcapi20.so.3", backup + "/libcapi20.so");
        WriteFile(backup + "/other.so", "not matching");
        c.make(system);

        // The predicate accepts everything, yet nothing moves: the check for the system directory
        // comes before any entry is asked about. Only the two matching names are returned;
        // other.so is not.
        std::vector<std::string> kept = RestoreFiles(backup, system, "libcapi*", AnyEntry);

        // Sorted so that the comparison does not depend on the order in which the names were
        // found.
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept,
                  (std::vector<std::string>{backup + "/libcapi20.so", backup + "/libcapi20.so.3"}))
            << c.what;
        EXPECT_EQ(ReadFile(backup + "/libcapi20.so.3"), "system library") << c.what;
        EXPECT_EQ(LinkTarget(backup + "/libcapi20.so"), "libcapi20.so.3") << c.what;
        // Nothing may be created at the target of the dangling link. In the other cases this name
        // was never used, so the check holds trivially.
        EXPECT_FALSE(ExistsEntry(system + "-gone")) << c.what;
    }
}

// rename cannot cross file systems, so here the backups have to be recreated on the other side and
// then deleted from this one. Content, mode and link targets must come through that as well.
TEST_F(RemovalHelpers, RestoreFilesAcrossFileSystemsKeepsLinksAndFiles) {
    struct stat a, b;
    // Different st_dev values mean different file systems. If they are equal, or either path
    // cannot be examined, the case would prove nothing and is skipped.
    if (stat(scratch_.Path().c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 ||
        a.st_dev == b.st_dev) {
        GTEST_SKIP() << "needs /tmp and /dev/shm on different file systems";
    }
    ScratchDir other("/dev/shm");
    const std::string backup = other / "backup/lib";
    WriteFile(backup + "/libcapi20.so.3", "system library", 0755);
    Link("libcapi20.so.3", backup + "/libcapi20.so");
    Link("/nonexistent/libcapi20.so.2", backup + "/libcapi20.so.2");
    fs::create_directories(scratch_ / "usr/lib");

    EXPECT_TRUE(RestoreFiles(backup, scratch_ / "usr/lib", "libcapi*", AnyEntry).empty());

    EXPECT_EQ(ReadFile(scratch_ / "usr/lib/libcapi20.so.3"), "system library");
    EXPECT_EQ(ModeOf(scratch_ / "usr/lib/libcapi20.so.3"), 0755u);
    EXPECT_EQ(LinkTarget(scratch_ / "usr/lib/libcapi20.so"), "libcapi20.so.3");
    EXPECT_EQ(LinkTarget(scratch_ / "usr/lib/libcapi20.so.2"), "/nonexistent/libcapi20.so.2");
    // The originals are gone, so this was a move and did not leave a second copy behind.
    EXPECT_TRUE(fs::is_empty(backup));
}

// A backup that cannot be put back stays in the backup tree, and so does the system's entry.
TEST_F(RemovalHelpers, RestoreFilesKeepsWhatItCannotPutBack) {
    const std::string backup = scratch_ / "backup";
    const std::string system = scratch_ / "system";
    WriteFile(backup + "/capi20.h", "backed-up header");
    WriteFile(backup + "/capi-caf\xe9.h", "latin-1 name");
    // A directory that is not empty stands under the backup's name. The predicate accepts it, so
    // the refusal has to come from the move: a file cannot be renamed over a directory.
    WriteFile(system + "/capi20.h/inside", "a directory in the way");

    const std::vector<std::string> kept = RestoreFiles(backup, system, "capi*.h", AnyEntry);

    // Only the blocked backup is returned. The other name matches "capi*.h" too and is still
    // moved, so one failure does not stop the rest.
    EXPECT_EQ(kept, std::vector<std::string>{backup + "/capi20.h"});
    EXPECT_EQ(ReadFile(backup + "/capi20.h"), "backed-up header");
    EXPECT_EQ(ReadFile(system + "/capi20.h/inside"), "a directory in the way");
    EXPECT_EQ(ReadFile(system + "/capi-caf\xe9.h"), "latin-1 name");
}

// Only where the entry of a backup's name is missing or replaceable accepts it does the backup go
// back; anything else there is newer than the backup, and both stay.
TEST_F(RemovalHelpers, RestoreFilesReplacesOnlyWhatItMay) {
    const std::string backup = scratch_ / "backup";
    const std::string system = scratch_ / "system";
    WriteFile(backup + "/libcapi20.so", "backed-up library");
    WriteFile(backup + "/libcapi20.so.2", "backed-up library 2");
    WriteFile(backup + "/libcapi20.so.3", "backed-up library 3");
    Link(scratch_ / "product/libcapi20.so.2", system + "/libcapi20.so.2");
    WriteFile(system + "/libcapi20.so.3", "the system's newer library");
    // Records each path the predicate is given, to show which entries RestoreFiles asks about.
    std::vector<std::string> asked;
    const auto onlyLinks = [&asked](const std::string& path) {
        asked.push_back(path);
        // A link has a target and is accepted; for the regular file LinkTarget must give an empty
        // string, which refuses it.
        return !LinkTarget(path).empty();
    };

    // Three backups take three ways: libcapi20.so finds a free place, libcapi20.so.2 finds a link
    // that is accepted, and libcapi20.so.3 finds a file that is refused.
    const std::vector<std::string> kept = RestoreFiles(backup, system, "libcapi*", onlyLinks);

    EXPECT_EQ(kept, std::vector<std::string>{backup + "/libcapi20.so.3"});
    // libcapi20.so must not show up here: the predicate may count on an entry being at the path it
    // gets.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked,
              (std::vector<std::string>{system + "/libcapi20.so.2", system + "/libcapi20.so.3"}));
    EXPECT_EQ(ReadFile(system + "/libcapi20.so"), "backed-up library");
    EXPECT_EQ(ReadFile(system + "/libcapi20.so.2"), "backed-up library 2");
    EXPECT_EQ(ReadFile(system + "/libcapi20.so.3"), "the system's newer library");
    EXPECT_EQ(ReadFile(backup + "/libcapi20.so.3"), "backed-up library 3");
}

TEST_F(RemovalHelpers, RemoveIfLinkIntoTakesOnlyLinksIntoTheDirectory) {
    const std::string product = scratch_ / "usr/lib/telvar";
    WriteFile(product + "/telconf", "tool");
    WriteFile(scratch_ / "bin/own-tool", "the administrator's own");
    // name -> (target or empty for a regular file, whether it goes)
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"into", product + "/telconf", true},
        {"dangling-into", product + "/gone", true},
        {"the-directory", product, true},
        {"elsewhere", scratch_ / "bin/own-tool", false},
        {"same-prefix", product + "2/telconf", false},
        {"file", "", false},
    };
    // The "same-prefix" row points into a directory whose name is the product's with a 2 added. A
    // bare comparison of leading characters would take it for a link into the product, so the
    // match has to end at a whole path component.
    for (const auto& [name, target, goes] : cases) {
        const std::string path = scratch_ / "bin/" + name;
        if (target.empty()) {
            WriteFile(path, "regular");
        } else {
            Link(target, path);
        }
        // True in every row, also where the entry stays: the result says that no link into the
        // directory is left, not that something was deleted.
        EXPECT_TRUE(RemoveIfLinkInto(path, product)) << name;
        EXPECT_EQ(ExistsEntry(path), !goes) << name;
    }
    // The link named "into" led to this file; only the link was deleted.
    EXPECT_EQ(ReadFile(product + "/telconf"), "tool");
}

}  // namespace
