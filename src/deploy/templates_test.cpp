// The generated files' templates, byte for byte against the texts the end-to-end tests share,
// and the two shell scripts run by a real shell.
#include "deploy/templates.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "core/installation_layout.h"
#include "testing/scratch.h"

namespace {

std::string Joined(ScriptTemplate lines) {
    std::string text;
    for (ScriptTemplate line = lines; *line; ++line) text += wxString(*line).utf8_string() + "\n";
    return text;
}

// The expected texts are the ones the end-to-end tests compare the installed files with.
std::string Expected(const std::string& name) {
    return ReadFile(std::string(SETUP_EXPECTED_DIR) + "/" + name);
}

TEST(Templates, MatchTheirTextsByteForByte) {
    const struct {
        const char* name;
        ScriptTemplate lines;
    } cases[] = {
        {"telsvc.rc", ServiceControlScript},  {"Makefile.2.4", Makefile24Template},
        {"Makefile", KbuildMakefileTemplate}, {"telvar.service", SystemdUnit},
        {"telvar.init", InitScript},
    };
    for (const auto& c : cases) {
        const std::string expected = Expected(c.name);
        EXPECT_FALSE(expected.empty()) << c.name;
        EXPECT_EQ(Joined(c.lines), expected) << c.name;
    }
    EXPECT_EQ(std::string(UdevRules), Expected("10-telvar.rules"));
}

// Runs a command line through /bin/sh with extra environment and returns its exit status.
int RunShell(const std::string& command) {
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The service control script with any argument but "start" or "stop" must leave the system alone.
TEST(Templates, ServiceControlScriptIgnoresOtherArguments) {
    ScratchDir dir;
    std::string script = dir / "telsvc.rc";
    ASSERT_TRUE(
        CreateScript(wxString(script), ServiceControlScript, wxString(dir.Path()), nullptr));
    EXPECT_EQ(RunShell("/bin/sh -n " + script), 0);
    for (const char* argument : {"", "restart", "START", "status"}) {
        std::string out = dir / "out";
        EXPECT_EQ(RunShell(script + " " + argument + " >" + out + " 2>&1"), 0) << argument;
        EXPECT_EQ(ReadFile(out), "") << argument;
    }
}

// The init script decides from the runlevel change alone; a stand-in control script records
// what it was asked to do.
TEST(Templates, InitScriptStartsAndStopsByRunlevelChange) {
    ScratchDir dir;
    std::string calls = dir / "calls";
    dir.Write("telsvc.rc", "#!/bin/sh\necho \"$*\" >> " + calls + "\n", 0755);
    std::string script = dir / "telvar";
    ASSERT_TRUE(CreateScript(wxString(script), InitScript, wxString(dir.Path()), nullptr));
    EXPECT_EQ(RunShell("/bin/sh -n " + script), 0);

    const struct {
        const char* runlevel;
        const char* prevlevel;
        const char* expected;
    } cases[] = {
        {"3", "N", "start\n"}, {"2", "1", "start\n"}, {"5", "S", "start\n"}, {"5", "3", ""},
        {"3", "2", ""},        {"1", "S", ""},        {"6", "5", "stop\n"},  {"0", "2", "stop\n"},
        {"1", "3", "stop\n"},  {"", "", ""},
    };
    for (const auto& c : cases) {
        unlink(calls.c_str());
        std::string command = std::string("RUNLEVEL=") + c.runlevel + " PREVLEVEL=" + c.prevlevel +
                              " " + script + " ignored-argument";
        EXPECT_EQ(RunShell(command), 0) << command;
        EXPECT_EQ(ReadFile(calls), c.expected) << command;
    }
}

// The run levels an init script header line names, such as "2 3 5" after "# Default-Start:".
wxString HeaderLevels(const wxString& field) {
    for (ScriptTemplate line = InitScript; *line; ++line) {
        wxString text(*line);
        if (text.StartsWith(wxT("# ") + field + wxT(":"))) {
            wxString levels = text.AfterFirst(':');
            levels.Replace(wxT(" "), wxT(""));
            return levels;
        }
    }
    return wxString();
}

// The run levels of the current rc links with the given prefix, such as "235" for "S19".
wxString LinkLevels(const wxString& prefix) {
    wxString levels;
    for (const wxString& link : PathsOf(RcLinks(), Age::Current)) {
        if (link.AfterLast('/').StartsWith(prefix)) levels += link[wxStrlen(wxT("/etc/rc"))];
    }
    std::sort(levels.begin(), levels.end());
    return levels;
}

// The links made where no tool registers the script stand for what the script's header asks.
TEST(Templates, RcLinksMirrorTheInitScriptHeader) {
    EXPECT_EQ(LinkLevels(wxT("S19")), HeaderLevels(wxT("Default-Start")));
    EXPECT_EQ(LinkLevels(wxT("K21")), HeaderLevels(wxT("Default-Stop")));
    EXPECT_EQ(LinkLevels(wxT("S19")), wxT("235"));
}

}  // namespace
