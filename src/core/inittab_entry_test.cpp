// The service line in an inittab: where the entry goes and that only the first matching line
// leaves, every other byte kept.
#include "core/inittab_entry.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch.h"

namespace fs = std::filesystem;

namespace {

// Checks the removal first, then the insertion, and last that the one takes out what the other put
// in. The text functions are compared against tables of texts before and after; the file functions
// work on scratch files, where mode, links, inode and left-over files count as well as content. In
// this first table a row whose two texts are equal holds no line that counts as the service's, for
// instance because the action differs or the process is not exactly a known script path. Where two
// lines count, as in the second row, the later one stays.
TEST(InittabEntry, OnlyTheFirstServiceLineGoes) {
    // The cut runs from the line's start to the next line's start, so the ending goes with it:
    // both characters of "\r\n", but only the first ending of "\r\n\n", which leaves "\nb\n". A
    // blank or an argument after the path makes the process a different one, while empty run
    // levels, as in "cp::wait:/etc/init.d/telsvc.rc", still count.
    struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"entry before the end comment",
         "id:2:initdefault:\ncp:0123456S:wait:/etc/init.d/telvar\n# End of /etc/inittab\n",
         "id:2:initdefault:\n# End of /etc/inittab\n"},
        {"two entries lose the first",
         "cp:2345:wait:/etc/init.d/telvar\nx:1:once:/b\ncp:S:wait:/etc/rc.d/telvar\n",
         "x:1:once:/b\ncp:S:wait:/etc/rc.d/telvar\n"},
        {"other actions, identifiers and levels stay",
         "cp:2345:respawn:/etc/init.d/telvar\nxcp:2:wait:/etc/init.d/telvar\n "
         "cp:2:wait:/etc/init.d/telvar\ncp:2a:wait:/etc/init.d/telvar\nCP:2:wait:/etc/init.d/"
         "telvar\n"
         "cp:3:waitfor:/etc/init.d/telvar\n",
         "cp:2345:respawn:/etc/init.d/telvar\nxcp:2:wait:/etc/init.d/telvar\n "
         "cp:2:wait:/etc/init.d/telvar\ncp:2a:wait:/etc/init.d/telvar\nCP:2:wait:/etc/init.d/"
         "telvar\n"
         "cp:3:waitfor:/etc/init.d/telvar\n"},
        {"an administrator's line of the same kind stays",
         "cp:2345:wait:/usr/local/sbin/restore-capi-config\ncp::wait\ncp:2:wait:\n"
         "cp:2:wait:/etc/init.d/telvar \ncp:2:wait:/etc/init.d/telvar2\n"
         "cp:2:wait:/etc/init.d/telvar -x\ncp:2:wait:etc/init.d/telvar\n",
         "cp:2345:wait:/usr/local/sbin/restore-capi-config\ncp::wait\ncp:2:wait:\n"
         "cp:2:wait:/etc/init.d/telvar \ncp:2:wait:/etc/init.d/telvar2\n"
         "cp:2:wait:/etc/init.d/telvar -x\ncp:2:wait:etc/init.d/telvar\n"},
        {"it goes after an administrator's line",
         "cp:2:wait:/sbin/mine\ncp::wait:/etc/init.d/telsvc.rc\n", "cp:2:wait:/sbin/mine\n"},
        {"an earlier installation's script", "a\ncp:0123456S:wait:/etc/rc.d/telsvc.rc\nb\n",
         "a\nb\n"},
        {"CRLF and LF endings are kept", "a\r\ncp:5:wait:/etc/init.d/telvar\r\nb\nc\r\n",
         "a\r\nb\nc\r\n"},
        {"last line without an ending", "a\ncp:5:wait:/etc/init.d/telvar", "a\n"},
        {"a lone CR ends a line too", "cp:2:wait:/etc/init.d/telvar\rid:2:initdefault:\r",
         "id:2:initdefault:\r"},
        {"CR then LF then LF", "cp:2:wait:/etc/init.d/telvar\r\n\nb\n", "\nb\n"},
        {"the entry as the only content", "cp:0123456S:wait:/etc/rc.d/telvar\n", ""},
        {"Latin-1 and UTF-8 bytes are not re-encoded",
         "# Gr\xfc\xdf"
         "e\ncp:2:wait:/opt/\xe4\xf6\ncp:2:wait:/etc/init.d/telvar\n# \xc3\xa4\n",
         "# Gr\xfc\xdf"
         "e\ncp:2:wait:/opt/\xe4\xf6\n# \xc3\xa4\n"},
        {"no entry: unchanged", "id:3:initdefault:\n\n", "id:3:initdefault:\n\n"},
        {"empty file", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WithoutFirstServiceEntry(c.before), c.after) << c.name;
    }
}

// A line that runs somebody else's script at one of the scripts' paths is theirs: it stays, and
// the first line after it that runs one of the installation's goes.
TEST(InittabEntryTest, LinesRunningAKeptScriptStay) {
    const std::vector<wxString> kept = {wxT("/etc/init.d/telvar")};
    EXPECT_EQ(WithoutFirstServiceEntry("cp:0123456S:wait:/etc/init.d/telvar\n", kept),
              "cp:0123456S:wait:/etc/init.d/telvar\n");
    // The kept line does not use up the one removal: the search passes over it and takes the
    // /etc/rc.d/telvar line.
    EXPECT_EQ(WithoutFirstServiceEntry(
                  "cp:2:wait:/etc/init.d/telvar\ncp:0123456S:wait:/etc/rc.d/telvar\nz\n", kept),
              "cp:2:wait:/etc/init.d/telvar\nz\n");
}

class InittabFile : public testing::Test {
  protected:
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.Path())) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    ScratchDir dir_;
};

TEST_F(InittabFile, WrittenBackInPlaceWithItsMode) {
    // Both lines qualify, but one call takes the first only, with its "\r\n". Mode 0604 is one
    // that a newly created file would hardly get by default, so it shows that the mode is carried
    // over.
    std::string path = dir_.Write(
        "inittab", "a\r\ncp:2:wait:/etc/init.d/telvar\r\ncp:3:wait:/etc/rc.d/telvar\n", 0604);
    EXPECT_TRUE(RemoveServiceEntry(wxString::FromUTF8(path)));
    EXPECT_EQ(ReadFile(path), "a\r\ncp:3:wait:/etc/rc.d/telvar\n");
    struct stat entry;
    ASSERT_EQ(lstat(path.c_str(), &entry), 0);
    EXPECT_TRUE(S_ISREG(entry.st_mode));
    EXPECT_EQ(entry.st_mode & 07777, 0604u);
    EXPECT_EQ(Names(), std::vector<std::string>{"inittab"});  // no temporary file left over
}

// Without the service line there is nothing to write: the file keeps its inode, so its other hard
// links still share it, and its times stay.
TEST_F(InittabFile, WithoutTheEntryItIsNotWritten) {
    // The second line has the entry's form but runs /x, so it is rejected by its process alone.
    // The time 1000 lies so far back that a rewrite would change it.
    std::string path = dir_.Write("inittab", "id:2:initdefault:\ncp:2345:wait:/x\n", 0600, 1000);
    std::string second = dir_ / "inittab.link";
    // A replacement would put a new inode at path with a link count of 1, cutting it off from the
    // second name.
    ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_TRUE(RemoveServiceEntry(wxString::FromUTF8(path)));
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mtime, 1000);
}

// An inittab kept elsewhere and linked into place stays linked; its target is edited.
TEST_F(InittabFile, ALinkStaysALink) {
    std::string target = dir_.Write("managed/inittab", "x\ncp:2:wait:/etc/init.d/telvar\n", 0640);
    std::string link = dir_ / "inittab";
    // The link text is relative, so it has to be resolved from the link's own directory, not from
    // the working directory of the tests.
    ASSERT_EQ(symlink("managed/inittab", link.c_str()), 0);
    EXPECT_TRUE(RemoveServiceEntry(wxString::FromUTF8(link)));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "managed/inittab");
    EXPECT_EQ(ReadFile(target), "x\n");
    EXPECT_EQ(fs::directory_iterator(dir_ / "managed")->path().filename(), "inittab");
}

// A disk that fills up while the new file is written: the inittab stays whole, nothing is left.
TEST_F(InittabFile, FailedWriteLeavesItAsItWas) {
    // Over 100000 bytes cannot fit under the limit of 4096 set below, so writing the new file
    // fails, and the entry at the end is one that would otherwise have been removed.
    const std::string content =
        "id:2:initdefault:\n" + std::string(100000, '#') + "\ncp:2:wait:/etc/init.d/telvar\n";
    std::string path = dir_.Write("inittab", content, 0644);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that the
    // code can report.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {4096, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool removed = RemoveServiceEntry(wxString::FromUTF8(path));
    // Limit and signal are restored before the checks, which may themselves write to files, such
    // as a test report.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_FALSE(removed);
    EXPECT_EQ(ReadFile(path), content);
    EXPECT_EQ(Names(), std::vector<std::string>{"inittab"});
}

// What cannot be read may hold the entry: the removal cannot say it is gone.
TEST_F(InittabFile, UnreadableIsNoRemoval) {
    // A directory at the path cannot be read as a file by root either, unlike a file without read
    // permission, and its error is not ENOENT.
    ASSERT_EQ(mkdir((dir_ / "inittab").c_str(), 0755), 0);
    EXPECT_FALSE(RemoveServiceEntry(wxString::FromUTF8(dir_ / "inittab")));
}

TEST_F(InittabFile, MissingFileIsNotCreated) {
    // No file means no line to take out, so this is a success; the insertion below returns false
    // in the same case.
    EXPECT_TRUE(RemoveServiceEntry(wxString::FromUTF8(dir_ / "inittab")));
    EXPECT_TRUE(Names().empty());
}

const char InitScript[] = "/etc/init.d/telvar";
// Spelled out here, not built from InittabEntryPrefix, so a changed format makes the tests fail.
// The line feed is left out and added where the text is used.
const std::string Entry = std::string("cp:0123456S:wait:") + InitScript;

TEST(InsertServiceEntry, GoesBeforeTheFirstEndCommentOrAtTheEnd) {
    // An end comment counts only at the start of a line and with one blank after #. The entry ends
    // in "\n" even in a CRLF file. An extra line feed goes before it only if it lands at the end
    // of the text and the last byte is neither "\n" nor "\r"; the unended end comment needs none,
    // because the entry goes before it. An entry already there is not looked for, so a second one
    // is added.
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"end comment", "id:2:initdefault:\n# End of /etc/inittab\n",
         "id:2:initdefault:\n" + Entry + "\n# End of /etc/inittab\n"},
        {"lower-case end", "a\n# end of file\nb\n# End of x\n",
         "a\n" + Entry + "\n# end of file\nb\n# End of x\n"},
        {"no blank after #", "a\n#End of /etc/inittab\n",
         "a\n#End of /etc/inittab\n" + Entry + "\n"},
        {"match inside a line", "a\nx # End of /etc/inittab\n",
         "a\nx # End of /etc/inittab\n" + Entry + "\n"},
        {"no end comment", "id:2:initdefault:\n", "id:2:initdefault:\n" + Entry + "\n"},
        {"existing entry", "cp:0123456S:wait:/etc/init.d/telvar\n# End of it\n",
         "cp:0123456S:wait:/etc/init.d/telvar\n" + Entry + "\n# End of it\n"},
        {"empty file", "", Entry + "\n"},
        {"last line unended", "id:2:initdefault:\nl6:6:wait:/etc/init.d/rc 6",
         "id:2:initdefault:\nl6:6:wait:/etc/init.d/rc 6\n" + Entry + "\n"},
        {"unended end comment", "a\r\n# End of /etc/inittab",
         "a\r\n" + Entry + "\n# End of /etc/inittab"},
        {"latin-1 bytes kept",
         "# Gr\xfc\xdf"
         "e\n# End of /etc/inittab\n",
         "# Gr\xfc\xdf"
         "e\n" +
             Entry + "\n# End of /etc/inittab\n"},
        {"mixed endings kept", "a\r\nb\n\nc\r\n", "a\r\nb\n\nc\r\n" + Entry + "\n"},
        {"lone CR ends a line", "a\r# End of x\r", "a\r" + Entry + "\n# End of x\r"},
        {"last line ended by a lone CR", "a\rb\r", "a\rb\r" + Entry + "\n"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        std::string path = dir.Write("inittab", c.before, 0600);
        EXPECT_TRUE(InsertServiceEntry(wxString(path), InitScript)) << c.name;
        EXPECT_EQ(ReadFile(path), c.after) << c.name;
        EXPECT_EQ(ModeOf(path), 0600u) << c.name;
    }
}

TEST(InsertServiceEntry, LinkedInittabIsEditedWhereItLies) {
    ScratchDir dir;
    std::string real = dir.Write("inittab.real", "id:2:initdefault:\n", 0640);
    std::string link = dir / "inittab";
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    EXPECT_TRUE(InsertServiceEntry(wxString(link), InitScript));
    EXPECT_EQ(LinkTarget(link), real);
    EXPECT_EQ(ReadFile(real), "id:2:initdefault:\n" + Entry + "\n");
    EXPECT_EQ(ModeOf(real), 0640u);
}

TEST(InsertServiceEntry, MissingFileIsNotCreated) {
    ScratchDir dir;
    EXPECT_FALSE(InsertServiceEntry(wxString(dir / "inittab"), InitScript));
    EXPECT_FALSE(ExistsEntry(dir / "inittab"));
}

// The line the registration puts in is the one the removal takes out, whatever surrounds it.
TEST(InsertServiceEntry, TheRemovalFindsWhatTheInsertionMade) {
    for (const std::string text : {"", "id:2:initdefault:\n# End of /etc/inittab\n", "a\r\nb",
                                   "cp:2345:respawn:/sbin/getty\n"}) {
        const std::string inserted = WithServiceEntry(text, InitScript);
        EXPECT_NE(inserted, text);
        const std::string removed = WithoutFirstServiceEntry(inserted);
        EXPECT_EQ(removed.find("cp:0123456S"), std::string::npos) << text;
        // The text "a\r\nb" has no final line ending, so the insertion adds a line feed that the
        // removal leaves: 4 bytes become 5, "a\r\nb\n".
        EXPECT_EQ(removed.size(), text.size() + (text == "a\r\nb" ? 1 : 0)) << text;
    }
}

}  // namespace
