// Tests of the command runner with small scripts in a scratch directory and a scratch log.
#include "core/exec.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/scratch.h"

namespace {

// Runs small shell scripts through Exec and checks the returned number and the log as read back
// from disk. SetUp opens a fresh log for each test; LogLines drops its start line, and RawLines
// keeps just the captured output. Within a test the log grows from run to run, so a loop that
// compares lines by index or all raw lines at once calls StartLog before each run. The last test
// passes a SetupLog of its own that was given no path.
class ExecTest : public testing::Test {
  protected:
    void SetUp() override { StartLog(); }

    // A fresh log: only what runs after this is in it.
    void StartLog() {
        log_.reset();
        std::remove(logPath_.c_str());
        log_.emplace(wxString(logPath_), time(nullptr));
        ASSERT_TRUE(log_->IsOpen());
    }

    // Writes an executable shell script into the scratch directory and returns its path.
    std::string Script(const std::string& name, const std::string& body) {
        return dir_.Write(name, "#!/bin/sh\n" + body + "\n", 0755);
    }

    int Run(const std::string& commandLine) { return Exec(wxString(commandLine), *log_); }

    // The lines after the log's start line.
    std::vector<std::string> LogLines() {
        // The log is still open, so entries may wait in its buffer; without the flush the second
        // stream could read a shorter file.
        log_->Flush();
        std::ifstream in(logPath_);
        std::vector<std::string> lines;
        std::string startLine;
        std::getline(in, startLine);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The output lines the runner wrote raw, without their three-blank prefix.
    std::vector<std::string> RawLines() {
        std::vector<std::string> raw;
        for (const std::string& line : LogLines()) {
            if (line.rfind("   ", 0) == 0) raw.push_back(line.substr(3));
        }
        return raw;
    }

    // The part before ": " is not compared, but it must not be empty. The size check also keeps
    // the unsigned subtraction from wrapping: for the message "Exec(x)" the tail has 9 characters,
    // so a line needs at least 10.
    static bool IsEntry(const std::string& line, const std::string& message) {
        const std::string tail = ": " + message;
        return line.rfind("   ", 0) != 0 && line.size() > tail.size() &&
               line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    }

    ScratchDir dir_;
    // Built from dir_, so it must be declared after it; log_ comes last and is therefore destroyed
    // first, while its directory still exists.
    std::string logPath_ = dir_ / "setup.log";
    std::optional<SetupLog> log_;
};

TEST_F(ExecTest, QuietCommandLeavesExactlyTheTwoEntries) {
    std::string quiet = Script("quiet", "exit 0");
    EXPECT_EQ(Run(quiet), 0);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(IsEntry(lines[0], "Exec(" + quiet + ")")) << lines[0];
    EXPECT_TRUE(IsEntry(lines[1], "Exec(" + quiet + ") returned 0:")) << lines[1];
}

TEST_F(ExecTest, ExitStatusComesBackAsSigned8Bit) {
    // From 128 up, 256 is taken off: 200 becomes 200 - 256 = -56. Exit 255 thus gives -1, the same
    // number as a program that cannot start.
    const struct {
        int status;
        int expected;
    } cases[] = {{1, 1}, {127, 127}, {128, -128}, {200, -56}, {255, -1}};
    for (const auto& c : cases) {
        std::string script =
            Script("status" + std::to_string(c.status), "exit " + std::to_string(c.status));
        EXPECT_EQ(Run(script), c.expected) << "exit " << c.status;
        EXPECT_TRUE(IsEntry(LogLines().back(),
                            "Exec(" + script + ") returned " + std::to_string(c.expected) + ":"))
            << LogLines().back();
    }
}

TEST_F(ExecTest, SignalGivesNegatedSignalNumber) {
    // The shell sends the signal to itself ($$), so "after" is not printed, while "before" still
    // reaches the log as its third line.
    std::string killed = Script("killed", "echo before\nkill -TERM $$\necho after");
    EXPECT_EQ(Run(killed), -SIGTERM);
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(IsEntry(lines[1], "Exec(" + killed + ") returned -15:")) << lines[1];
    EXPECT_EQ(lines[2], "   before");
}

TEST_F(ExecTest, ProgramThatCannotStartGivesMinusOne) {
    const std::string missing[] = {dir_ / "no-such-program", "no-such-program-on-path-xyz"};
    for (const std::string& command : missing) {
        StartLog();
        EXPECT_EQ(Run(command + " arg"), -1) << command;
        std::vector<std::string> lines = LogLines();
        // The child that fails to start must not repeat buffered log entries.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(IsEntry(lines[0], "Exec(" + command + " arg)")) << lines[0];
        EXPECT_TRUE(IsEntry(lines[1], "Exec(" + command + " arg) returned -1:")) << lines[1];
        for (size_t i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("   ", 0), 0u);
        EXPECT_FALSE(RawLines().empty()) << "the start failure is reported in the error lines";
    }
}

TEST_F(ExecTest, FileWithoutExecutePermissionCannotStart) {
    std::string plain = Script("plain", "exit 0");
    // Even root needs one execute bit to run a file, so the result does not depend on the user
    // running the tests.
    chmod(plain.c_str(), 0644);
    EXPECT_EQ(Run(plain), -1);
}

TEST_F(ExecTest, WordsAreSplitByUnixRulesWithoutAShell) {
    // The commands run in the scratch directory, where a redirection would leave its file.
    ScopedWorkingDir here(dir_.Path());
    // Each argument is printed on a line of its own in brackets, so a wrong split or a lost blank
    // shows.
    std::string args = Script("args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    const struct {
        std::string arguments;
        std::vector<std::string> expected;
    } cases[] = {
        {"\"file name.txt\"", {"[file name.txt]"}},
        {"'single quoted' two", {"[single quoted]", "[two]"}},
        {"a\\ b \\\"c", {"[a b]", "[\"c]"}},
        {"\"in \\\"quotes\\\"\"", {"[in \"quotes\"]"}},
        {"one\t two  \tthree", {"[one]", "[two]", "[three]"}},
        {"> out | wc $HOME * ; &&",
         {"[>]", "[out]", "[|]", "[wc]", "[$HOME]", "[*]", "[;]", "[&&]"}},
        {"100%s %d", {"[100%s]", "[%d]"}},
    };
    for (const auto& c : cases) {
        StartLog();
        EXPECT_EQ(Run(args + " " + c.arguments), 0) << c.arguments;
        EXPECT_EQ(RawLines(), c.expected) << c.arguments;
        EXPECT_TRUE(IsEntry(LogLines().at(0), "Exec(" + args + " " + c.arguments + ")"))
            << LogLines().at(0);
    }
    struct stat st;
    EXPECT_NE(stat((dir_ / "out").c_str(), &st), 0) << "a redirection must not create a file";
}

TEST_F(ExecTest, OutputLinesComeBeforeErrorLines) {
    // The streams are written in turn, starting with the error stream, so the order of writing
    // would give e1, o1, e2, o2. The six log lines are these four and the two entries.
    std::string mixed = Script("mixed", "echo e1 >&2\necho o1\necho e2 >&2\necho o2");
    EXPECT_EQ(Run(mixed), 0);
    std::vector<std::string> expected = {"o1", "o2", "e1", "e2"};
    EXPECT_EQ(RawLines(), expected);
    EXPECT_EQ(LogLines().size(), 6u);
}

TEST_F(ExecTest, ProgramIsLookedUpOnPath) {
    Script("telvar-probe", "echo found \"$1\"");
    const char* oldPath = getenv("PATH");
    int result;
    {
        // The whole new value is joined before the variable changes, which matters because oldPath
        // points into the environment. PATH is back to its old value before the checks run.
        ScopedEnv path("PATH", (dir_.Path() + ":" + (oldPath ? oldPath : "")).c_str());
        result = Run("telvar-probe x");
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(RawLines(), std::vector<std::string>{"found x"});
}

TEST_F(ExecTest, WithoutLogTheCommandStillRuns) {
    std::string marker = dir_ / "ran";
    // The marker is made after both streams were written, so it shows that the script ran on past
    // its output with no log to take it.
    std::string touch = Script("touch-marker", "echo out\necho err >&2\n: > \"$1\"\nexit 3");
    SetupLog noLog;
    EXPECT_EQ(Exec(wxString(touch + " " + marker), noLog), 3);
    struct stat st;
    EXPECT_EQ(stat(marker.c_str(), &st), 0);
    EXPECT_TRUE(LogLines().empty());
}

}  // namespace
