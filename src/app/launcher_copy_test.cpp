// Removal of the launcher's copy: only the running program, alone under its only name in a
// private directory named as the launcher names them, goes, and its directory with it.
#include "app/launcher_copy.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "testing/scratch.h"

namespace {

namespace fs = std::filesystem;

// A launcher's directory below the scratch directory, with the copy in it, and the identity of
// the program running (the copy itself unless a case says otherwise).
struct Launched {
    // The mode is set to exactly 0700, whatever the umask left, because RemoveLauncherCopy accepts
    // no other. Running is read once the copy exists, since its device and inode are what the
    // check compares.
    explicit Launched(const ScratchDir& top, const std::string& directoryName = "setup.Ab3xY9")
        : Directory(top / directoryName), Copy(Directory + "/setup") {
        fs::create_directory(Directory);
        fs::permissions(Directory, fs::perms::owner_all, fs::perm_options::replace);
        WriteFile(Copy, "program", 0700, 0);
        stat(Copy.c_str(), &Running);
    }
    std::string Directory;
    std::string Copy;
    struct stat Running;
};

// Arrange starts from a directory that would be removed, changes the tree or Running to suit the
// case, and returns the path to pass on.
struct Case {
    const char* Name;
    std::function<std::string(const ScratchDir&, Launched&)> Arrange;  // the copy named
    bool Removed;
};

const Case Cases[] = {
    {"the launcher's copy", [](const ScratchDir&, Launched& l) { return l.Copy; }, true},
    {"an uninstaller's copy",
     [](const ScratchDir& top, Launched& l) {
         // A rename keeps the inode, so Running still identifies the copy at its new path.
         fs::rename(l.Directory, top / "uninstall.q1W2e3");
         return top / "uninstall.q1W2e3/setup";
     },
     true},
    {"a relative name",
     [](const ScratchDir& top, Launched& l) {
         // From this working directory the relative name does lead to the copy; it is refused
         // because it does not begin with a slash.
         fs::current_path(top.Path());
         return fs::relative(l.Copy, top.Path()).string();
     },
     false},
    {"a directory not of the launcher's naming",
     [](const ScratchDir& top, Launched& l) {
         // Ab3xY has five characters where the name check wants six.
         fs::rename(l.Directory, top / "setup.Ab3xY");
         return top / "setup.Ab3xY/setup";
     },
     false},
    {"a directory others may enter",
     [](const ScratchDir&, Launched& l) {
         fs::permissions(l.Directory, fs::perms::others_exec, fs::perm_options::add);
         return l.Copy;
     },
     false},
    {"a directory holding something else",
     [](const ScratchDir&, Launched& l) {
         WriteFile(l.Directory + "/notes", "mine", 0600, 0);
         return l.Copy;
     },
     false},
    {"a file other than the program running",
     [](const ScratchDir&, Launched& l) {
         // The other file is made while the copy exists, so their inodes differ, and is removed
         // again so that the directory holds only the copy: identity alone decides.
         WriteFile(l.Directory + "/other", "", 0600, 0);
         stat((l.Directory + "/other").c_str(), &l.Running);
         fs::remove(l.Directory + "/other");
         return l.Copy;
     },
     false},
    {"a program with a second name",
     [](const ScratchDir& top, Launched& l) {
         // The second name lies outside the launcher's directory, which therefore still holds only
         // the copy; the link count of 2 is what refuses it.
         fs::create_hard_link(l.Copy, top / "kept");
         return l.Copy;
     },
     false},
    {"a link to the program",
     [](const ScratchDir&, Launched& l) {
         // The check does not follow the link, so it sees something other than a regular file,
         // although the target is the running program.
         fs::rename(l.Copy, l.Directory + "/real");
         fs::create_symlink("real", l.Copy);
         return l.Copy;
     },
     false},
    {"a directory reached through a link",
     [](const ScratchDir& top, Launched& l) {
         // The link has a fitting name and passes the name check; opening it with O_NOFOLLOW is
         // what fails.
         fs::rename(l.Directory, top / "real");
         fs::create_symlink("real", l.Directory);
         return l.Copy;
     },
     false},
};

TEST(LauncherCopy, OnlyTheLaunchersCopyOfTheRunningProgramIsRemoved) {
    const fs::path before = fs::current_path();
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        ScratchDir top;
        Launched launched(top);
        const std::string named = c.Arrange(top, launched);
        // Counted after Arrange, so that entries a case adds are included: with the hard link
        // there are three, the directory, the copy and kept.
        const auto entriesBefore = fs::recursive_directory_iterator(top.Path());
        size_t countBefore = std::distance(begin(entriesBefore), end(entriesBefore));

        EXPECT_EQ(RemoveLauncherCopy(named, launched.Running), c.Removed);

        const auto entriesAfter = fs::recursive_directory_iterator(top.Path());
        const size_t countAfter = std::distance(begin(entriesAfter), end(entriesAfter));
        if (c.Removed) {
            EXPECT_EQ(countAfter, 0u) << "the copy and its directory are gone";
        } else {
            EXPECT_EQ(countAfter, countBefore) << "nothing is removed";
        }
        // The relative name's case moved the process into its scratch directory; it must leave
        // before top is destroyed and the next case begins.
        fs::current_path(before);
    }
}

TEST(LauncherCopy, TheVariablesLeaveTheEnvironmentAndAnUnprovedCopyNamesNoPackage) {
    ScratchDir top;
    Launched launched(top);
    ScopedEnv named(LauncherCopyVariable, launched.Copy.c_str());
    ScopedEnv source(LauncherSourceVariable, "/pkg/setup");

    // Name, mode and contents of the directory all fit here, so the proof fails on identity alone.
    const LauncherStart start = RemoveLauncherCopy();

    EXPECT_EQ(getenv(LauncherCopyVariable), nullptr);
    EXPECT_EQ(getenv(LauncherSourceVariable), nullptr);
    EXPECT_TRUE(fs::exists(launched.Copy)) << "the copy is not the program running the tests";
    // Launched records only that a copy was named, before any proof. Together with the missing
    // path it makes SourceArgument return nothing rather than the program's own path.
    EXPECT_TRUE(start.Launched);
    EXPECT_FALSE(start.PackagePath) << "a path that came without its proof";
}

// Without a named copy the function returns before any proof, but only after clearing both
// variables.
TEST(LauncherCopy, APackagePathWithoutACopyIsNotTaken) {
    ScopedEnv source(LauncherSourceVariable, "/pkg/setup");

    const LauncherStart start = RemoveLauncherCopy();

    EXPECT_EQ(getenv(LauncherSourceVariable), nullptr);
    EXPECT_FALSE(start.Launched);
    EXPECT_FALSE(start.PackagePath);
}

TEST(LauncherCopy, TheRunTakesThePackageOfTheCommandLineElseOfTheProvedLauncher) {
    const LauncherStart direct, proved{true, "/pkg/setup"}, unproved{true, std::nullopt};
    const struct {
        const char* Name;
        wxString Parsed;
        LauncherStart Start;
        // An empty string and nullopt are different results: the first means the program's own
        // path, the second that there is no usable source.
        std::optional<wxString> Source;
    } Cases[] = {
        {"started directly: its own path", wxString(), direct, wxString()},
        {"started directly with -p", wxT("/media/setup"), direct, wxString(wxT("/media/setup"))},
        {"the launcher's -p", wxT("/pkg/setup"), proved, wxString(wxT("/pkg/setup"))},
        {"the user's -p", wxT("/media/setup"), proved, wxString(wxT("/media/setup"))},
        {"-p dropped with a command line the parser rejected", wxString(), proved,
         wxString(wxT("/pkg/setup"))},
        {"a launcher whose copy proved nothing", wxString(), unproved, std::nullopt},
        {"a launcher whose copy proved nothing, with -p", wxT("/media/setup"), unproved,
         wxString(wxT("/media/setup"))},
    };
    for (const auto& c : Cases) {
        EXPECT_EQ(SourceArgument(c.Parsed, c.Start), c.Source) << c.Name;
    }
}

}  // namespace
