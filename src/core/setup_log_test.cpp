// The setup log: where it goes, how it is opened, and the exact form of its lines.
#include "core/setup_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <functional>
#include <iostream>
#include <regex>

#include "testing/scratch.h"

namespace {

class SetupLogTest : public testing::Test {
  protected:
    // Writes through a fresh log and returns what reached the file once it is closed.
    template <typename Write>
    std::string Written(Write write) {
        {
            SetupLog log(Path, time(nullptr));
            EXPECT_TRUE(log.IsOpen());
            if (!log.IsOpen()) return std::string();
            write(log);
        }
        std::string content = ReadFile(Path);
        size_t start = content.find('\n');
        return start == std::string::npos ? content : content.substr(start + 1);
    }

    ScratchDir Scratch;
    std::string Dir = Scratch.Path();
    std::string Path = Scratch / "setup.log";
};

const char PosixTimestamp[] =
    "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}";
}  // namespace

TEST_F(SetupLogTest, LivesInTheHomeDirectory) {
    {
        ScopedEnv home("HOME", "/some/where");
        EXPECT_EQ(SetupLogPath(), "/some/where/setup.log");
    }
    {
        ScopedEnv home("HOME", "/");
        EXPECT_EQ(SetupLogPath(), "/setup.log");
    }
    // The account database is never asked, also when USER names an account: the root directory.
    ScopedEnv home("HOME", nullptr);
    ScopedEnv user("USER", "root");
    EXPECT_EQ(SetupLogPath(), "/setup.log");
}

TEST_F(SetupLogTest, OpeningAppendsTheStartLine) {
    ScopedLocale posix("C");
    ScopedEnv tz("TZ", "UTC0");
    WriteFile(Path, "earlier run\n");
    for (time_t start : {1797204284, 1797204285}) {
        SetupLog log(Path, start);
        ASSERT_TRUE(log.IsOpen());
    }
    EXPECT_EQ(ReadFile(Path),
              "earlier run\n"
              "--- Installer started on Sun Dec 13 23:24:44 2026\n"
              "--- Installer started on Sun Dec 13 23:24:45 2026\n");
}

TEST_F(SetupLogTest, NewFileIsNotWritableByOthers) {
    mode_t old = umask(0);
    const bool opened = SetupLog(Path, time(nullptr)).IsOpen();
    umask(old);
    ASSERT_TRUE(opened);
    struct stat status;
    ASSERT_EQ(stat(Path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// Whatever stands at the log's name besides a regular file, the log stays closed and nothing
// is written anywhere.
TEST_F(SetupLogTest, OnlyARegularFileIsOpened) {
    std::string target = Dir + "/target";
    WriteFile(target, "keep\n");
    ASSERT_EQ(symlink(target.c_str(), Path.c_str()), 0);
    {
        // A log that stays closed takes entries and writes them nowhere, and still names its path.
        SetupLog log(Path, time(nullptr));
        EXPECT_FALSE(log.IsOpen());
        log.Write(wxT("entry"));
        log.WriteRawLine(wxT("raw"));
        EXPECT_EQ(log.Path(), Path);
    }
    EXPECT_EQ(ReadFile(target), "keep\n");

    std::string dangling = Dir + "/dangling.log";
    ASSERT_EQ(symlink((Dir + "/created").c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(SetupLog(dangling, time(nullptr)).IsOpen());
    EXPECT_FALSE(wxFileName::Exists(Dir + "/created"));

    // Without the check a FIFO would block the open until someone reads it.
    std::string fifo = Dir + "/fifo.log";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_FALSE(SetupLog(fifo, time(nullptr)).IsOpen());

    EXPECT_FALSE(SetupLog(Dir + "/missing/setup.log", time(nullptr)).IsOpen());
    EXPECT_FALSE(wxFileName::Exists(Dir + "/missing"));
}

// A file the run's rights should not write to: the log stays closed, the file as it was, and a
// warning names the path. The owner of the log's directory (a HOME that sudo kept) may own it.
struct LogFileCase {
    const char* what;
    bool needsRoot;  // giving a file away takes the administrator's rights
    std::function<void(const std::string& log, const std::string& dir)> plant;
    bool opened;
};

TEST_F(SetupLogTest, OnlyTheUsersOwnSingleNamedFileIsWritten) {
    const uid_t someone = 65534;
    const LogFileCase cases[] = {
        {"a second name of another file", false,
         [](const std::string& log, const std::string& dir) {
             WriteFile(dir + "/kept", "keep\n");
             link((dir + "/kept").c_str(), log.c_str());
         },
         false},
        {"a link to another file", false,
         [](const std::string& log, const std::string& dir) {
             WriteFile(dir + "/kept", "keep\n");
             symlink((dir + "/kept").c_str(), log.c_str());
         },
         false},
        {"another user's file in this user's directory", true,
         [&](const std::string& log, const std::string&) {
             WriteFile(log, "keep\n");
             chown(log.c_str(), someone, someone);
         },
         false},
        {"the file of the user whose directory it is", true,
         [&](const std::string& log, const std::string& dir) {
             WriteFile(log, "keep\n");
             chown(log.c_str(), someone, someone);
             chown(dir.c_str(), someone, someone);
         },
         true},
        {"this user's own file", false,
         [](const std::string& log, const std::string&) { WriteFile(log, "keep\n"); }, true},
    };
    for (const LogFileCase& c : cases) {
        if (c.needsRoot && geteuid() != 0) {
            std::cerr << "skipped without root: " << c.what << "\n";
            continue;
        }
        ScratchDir dir;
        const std::string log = dir / "setup.log";
        c.plant(log, dir.Path());
        wxLogBuffer* warnings = new wxLogBuffer;
        wxLog* previous = wxLog::SetActiveTarget(warnings);
        const bool opened = SetupLog(log, time(nullptr)).IsOpen();
        const wxString warned = warnings->GetBuffer();
        delete wxLog::SetActiveTarget(previous);
        EXPECT_EQ(opened, c.opened) << c.what;
        EXPECT_EQ(warned.Find(wxString(log)) != wxNOT_FOUND, !c.opened) << c.what << ": " << warned;
        const std::string kept = ExistsEntry(dir / "kept") ? ReadFile(dir / "kept") : ReadFile(log);
        if (c.opened) {
            EXPECT_EQ(kept.rfind("keep\n--- Installer started on ", 0), 0u) << c.what << kept;
        } else {
            EXPECT_EQ(kept, "keep\n") << c.what;
        }
    }
}

TEST_F(SetupLogTest, EntryIsTimestampColonMessage) {
    ScopedLocale posix("C");
    std::string written = Written([](SetupLog& log) {
        log.Write(wxString::Format(wxT("Exec(%s) returned %d:"), L"uname -r", -1));
        log.Write(wxT("PreInstall started"));
    });
    std::regex lines(std::string("(") + PosixTimestamp + ": Exec\\(uname -r\\) returned -1:\n)(" +
                     PosixTimestamp + ": PreInstall started\n)");
    EXPECT_TRUE(std::regex_match(written, lines)) << written;
}

// The entry about a failure stays in the log of a run without a locale, its path as far as the
// locale can show it.
TEST_F(SetupLogTest, EntryTheLocaleCannotEncodeShowsQuestionMarks) {
    ScopedLocale posix("C");
    std::string written = Written([](SetupLog& log) {
        log.Write(wxT("first"));
        log.Write(
            wxString::Format(wxT("Couldn't create file %s"), L"/usr/lib/telvar/Gr\u00fc\u00dfe"));
        log.Write(wxString::Format(wxT("Linux Kernel Version f\u00fcr %s"), L"6.1"));
        log.Write(wxT("last"));
    });
    std::regex lines(std::string(PosixTimestamp) + ": first\n" + PosixTimestamp +
                     ": Couldn't create file /usr/lib/telvar/Gr\\?\\?e\n" + PosixTimestamp +
                     ": Linux Kernel Version f\\?r 6\\.1\n" + PosixTimestamp + ": last\n");
    EXPECT_TRUE(std::regex_match(written, lines)) << written;
}

TEST_F(SetupLogTest, EntryIsWrittenInTheLocalesEncoding) {
    ScopedLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.Ok);
    std::string written = Written([](SetupLog& log) {
        log.Write(wxString::Format(wxT("Couldn't create file %s"), L"/tmp/Gr\u00fc\u00dfe"));
    });
    EXPECT_NE(written.find(": Couldn't create file /tmp/Gr\xc3\xbc\xc3\x9f"
                           "e\n"),
              std::string::npos)
        << written;
}

TEST_F(SetupLogTest, RawLinesAreIndentedWithoutTimestamp) {
    ScopedLocale posix("C");
    std::string written = Written([](SetupLog& log) {
        log.WriteRawLine(wxT("make: Entering directory"));
        log.WriteRawLine(wxT("caf\u00e9"));
        log.WriteRawLine(wxT("100% done"));
    });
    EXPECT_EQ(written, "   make: Entering directory\n   \n   100% done\n");
}
