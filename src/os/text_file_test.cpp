// Tests of the one-step replacement of system text files.
#include "os/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <wx/dir.h>

#include "testing/scratch.h"

namespace {

TEST(ReplaceFileAtomically, KeepsModeAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    // Mode 0640 differs from the 0644 that a file without a predecessor gets, so the mode check
    // below passes only if the old file's mode was carried over.
    std::string path = dir.Write("inittab", "old\n", 0640);
    ASSERT_TRUE(ReplaceFileAtomically(wxString(path), "new\ncontents\n"));
    EXPECT_EQ(ReadFile(path), "new\ncontents\n");
    EXPECT_EQ(ModeOf(path), 0640u);
    wxArrayString entries;
    // wxDIR_HIDDEN matters here: without it a leftover temporary file with a leading dot would not
    // be counted.
    wxDir::GetAllFiles(wxString(dir.Path()), &entries, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(entries.size(), 1u);
}

TEST(ReplaceFileAtomically, ReplacesTheFileInsteadOfRewritingItInPlace) {
    ScratchDir dir;
    std::string path = dir.Write("inittab", "old contents\n");
    // Opened before the replacement, this descriptor stays bound to the old inode, which the
    // rename merely unlinks; truncating in place would show through it.
    int oldFile = open(path.c_str(), O_RDONLY);
    ASSERT_GE(oldFile, 0);
    ASSERT_TRUE(ReplaceFileAtomically(wxString(path), "new\n"));
    // A reader that had the old file open still sees it whole: it was never truncated.
    char buffer[64] = {};
    ssize_t n = read(oldFile, buffer, sizeof buffer - 1);
    close(oldFile);
    // A failed read gives -1, which as a length would become huge; 0 makes the comparison fail
    // normally instead.
    EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "old contents\n");
    EXPECT_EQ(ReadFile(path), "new\n");
}

TEST(ReplaceFileAtomically, KeepsOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another owner";
    ScratchDir dir;
    std::string path = dir.Write("owned", "old\n");
    // Owner and group differ, so swapping them would be noticed too.
    ASSERT_EQ(chown(path.c_str(), 4321, 4322), 0);
    ASSERT_TRUE(ReplaceFileAtomically(wxString(path), "new\n"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
}

TEST(ReplaceFileAtomically, NewFileGetsOrdinaryMode) {
    ScratchDir dir;
    ASSERT_TRUE(ReplaceFileAtomically(wxString(dir / "fresh"), "x\n"));
    EXPECT_EQ(ModeOf(dir / "fresh"), 0644u);
}

TEST(ReplaceFileAtomically, MissingDirectoryFailsWithoutTrace) {
    ScratchDir dir;
    EXPECT_FALSE(ReplaceFileAtomically(wxString(dir / "missing/inittab"), "x\n"));
    // The missing parent must not be created on the way to the failure.
    EXPECT_FALSE(ExistsEntry(dir / "missing"));
}

TEST(ReadFileBehindLinks, ReadsWhereTheLinksLead) {
    ScratchDir dir;
    // The explicit length 5 keeps the bytes after the NUL, and the CR LF shows that line endings
    // are not converted.
    std::string real = dir.Write("inittab.real", std::string("a\0b\r\n", 5));
    // One relative and one absolute link, so both kinds are followed in a chain.
    ASSERT_EQ(symlink("inittab.real", (dir / "hop").c_str()), 0);
    ASSERT_EQ(symlink((dir / "hop").c_str(), (dir / "inittab").c_str()), 0);
    wxString realPath;
    std::string contents;
    ASSERT_TRUE(ReadFileBehindLinks(wxString(dir / "inittab"), realPath, contents));
    EXPECT_EQ(realPath, wxString(real));
    EXPECT_EQ(contents, std::string("a\0b\r\n", 5));
}

TEST(ReadFileBehindLinks, FailsForWhatCannotBeRead) {
    ScratchDir dir;
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    wxString realPath;
    std::string contents;
    // The first two names already fail in realpath; "." resolves and opens read-only, and fails
    // only when read, because it is a directory.
    for (const char* name : {"missing", "dangling", "."}) {
        EXPECT_FALSE(ReadFileBehindLinks(wxString(dir / name), realPath, contents)) << name;
    }
}

}  // namespace
