// Tests of the script writer.
#include "deploy/script_writer.h"

#include <gtest/gtest.h>

#include "testing/scratch.h"

namespace {

// Checks CreateScript on disk: each test writes into its own scratch directory, then reads back
// the text, the mode or the kind of entry at the path. The tests share one template, which has a
// token used twice in a line, an empty line and a line without a token. Passing SampleTemplate + 3
// skips to its last line, which gives a one-line template whose text is just the product
// directory. The failure tests look at the result, at what stands on disk afterwards and at the
// log entry.
const wxChar* const SampleTemplate[] = {
    wxT("first ##OEMPATH##/a and ##OEMPATH##/b"),
    wxT(""),
    wxT("\tno token here"),
    wxT("##OEMPATH##"),
    nullptr,
};

TEST(CreateScript, ReplacesEveryTokenAndEndsEveryLine) {
    ScratchDir dir;
    std::string path = dir / "script";
    ASSERT_TRUE(CreateScript(wxString(path), SampleTemplate, wxT("/usr/lib/telvar"), nullptr));
    EXPECT_EQ(ReadFile(path),
              "first /usr/lib/telvar/a and /usr/lib/telvar/b\n"
              "\n"
              "\tno token here\n"
              "/usr/lib/telvar\n");
    // No mode was passed, so this is the default, ScriptMode.
    EXPECT_EQ(ModeOf(path), 0755u);
}

TEST(CreateScript, WritesUtf8WithoutByteOrderMark) {
    ScratchDir dir;
    std::string path = dir / "script";
    // The literal is split before the "e" because a hex escape takes every hex digit that follows:
    // "\x9fe" would be read as one escape.
    ASSERT_TRUE(CreateScript(wxString(path), SampleTemplate + 3,
                             wxString::FromUTF8("/opt/Gr\xc3\xbc\xc3\x9f"
                                                "e"),
                             nullptr));
    EXPECT_EQ(ReadFile(path),
              "/opt/Gr\xc3\xbc\xc3\x9f"
              "e\n");
}

TEST(CreateScript, ReplacesAnExistingFileAndEndsAtTheModeAsked) {
    ScratchDir dir;
    for (int mode : {ScriptMode, UnitFileMode}) {
        // Old modes that could show through: narrower than asked, read-only even for the owner,
        // and with the set-user-ID bit, which must not survive on the new file.
        for (mode_t oldMode : {0600, 0444, 04711}) {
            std::string path =
                dir.Write("script", "old contents that are longer than the new ones\n", oldMode);
            ASSERT_TRUE(CreateScript(wxString(path), SampleTemplate + 3, wxT("/p"), nullptr, mode));
            EXPECT_EQ(ReadFile(path), "/p\n");
            EXPECT_EQ(ModeOf(path), static_cast<mode_t>(mode)) << std::oct << oldMode;
        }
    }
}

TEST(CreateScript, NeverWritesThroughALinkAtThePath) {
    ScratchDir dir;
    std::string target = dir / "elsewhere";
    std::string path = dir / "script";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_TRUE(CreateScript(wxString(path), SampleTemplate + 3, wxT("/p"), nullptr));
    // The link dangles, so a write through it would have created the target.
    EXPECT_FALSE(ExistsEntry(target));
    struct stat st;
    // lstat looks at the entry itself; stat would follow a link left there and hide it.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(path), "/p\n");
}

TEST(CreateScript, MissingDirectoryFailsAndLogsOnlyWithALog) {
    ScratchDir dir;
    std::string path = dir / "missing/script";

    EXPECT_FALSE(CreateScript(wxString(path), SampleTemplate, wxT("/p"), nullptr));
    EXPECT_FALSE(ExistsEntry(dir / "missing"));

    std::string logPath = dir / "setup.log";
    {
        SetupLog log(logPath, time(nullptr));
        ASSERT_TRUE(log.IsOpen());
        EXPECT_FALSE(CreateScript(wxString(path), SampleTemplate, wxT("/p"), &log));
    }
    // What follows the log's start line.
    std::string logged = ReadFile(logPath);
    logged = logged.substr(logged.find('\n') + 1);
    const std::string entry = ": Failed to create script " + path + "\n";
    // Without this check a shorter log would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(logged.size(), entry.size());
    EXPECT_EQ(logged.substr(logged.size() - entry.size()), entry) << logged;
    // One line feed means the failure was logged once and nothing else was.
    EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
}

// Whatever stands at the path and is no file (a FIFO someone made, a directory) stays, and the
// script counts as not written.
TEST(CreateScript, AFifoOrDirectoryAtThePathFailsAndStays) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir / "directory").c_str(), 0755), 0);
    for (const char* name : {"fifo", "directory"}) {
        const std::string logPath = dir / "setup.log";
        {
            SetupLog log(logPath, time(nullptr));
            ASSERT_TRUE(log.IsOpen());
            EXPECT_FALSE(CreateScript(wxString(dir / name), SampleTemplate, wxT("/p"), &log))
                << name;
        }
        // The name is part of the text searched for, so the entry for the FIFO can't satisfy the
        // check for the directory.
        EXPECT_NE(ReadFile(logPath).find("Failed to create script " + dir / name),
                  std::string::npos)
            << name;
    }
    struct stat st;
    ASSERT_EQ(lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat((dir / "directory").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
