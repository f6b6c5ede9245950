// The generated files' templates, byte for byte against the texts the end-to-end tests share,
// and the shell scripts run by a real shell.
#include "deploy/templates.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/installation_layout.h"
#include "deploy/kernel_hooks.h"
#include "testing/scratch.h"

namespace {

// The text as written, with the product directory's token left standing as the expected texts
// keep it.
std::string Joined(ScriptTemplate lines) {
    return ScriptText(lines, wxT("##OEMPATH##"));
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
    const wxArrayString lines = wxSplit(wxString::FromUTF8(Joined(InitScript)), '\n', '\0');
    for (const wxString& text : lines) {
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

// The module build script in a scratch product directory; no release used here has headers on
// any machine, so nothing is ever built, and a stand-in make records whether one was started.
class ModuleBuildScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(
            CreateScript(wxString(script_), ModuleBuildScript, wxString(product_.Path()), nullptr));
        product_.Write("build/linux.c", "/* driver */\n");
        tools_.Write("make", "#!/bin/sh\necho make >> " + (tools_ / "calls") + "\n", 0755);
    }

    // The script's exit status; its standard error is in Errors().
    int Run(const std::string& action, const std::string& release) {
        return RunShell("PATH=" + tools_.Path() + ":/usr/bin:/bin " + script_ + " " + action +
                        " '" + release + "' 2>" + (tools_ / "errors"));
    }
    std::string Errors() const { return ReadFile(tools_ / "errors"); }
    bool MakeRan() const { return ExistsEntry(tools_ / "calls"); }
    std::string Module(const std::string& release) const {
        return product_ / ("driver/" + release + "/telmod.o");
    }

    ScratchDir product_;
    ScratchDir tools_;
    std::string script_ = tools_ / "telmod-build";
};

size_t LineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A release that could leave the driver directory, or pass for an option, is refused before it
// is used: nothing is made, removed or built, whatever the action.
TEST_F(ModuleBuildScriptTest, RefusesWhatIsNotAKernelRelease) {
    const std::string outside = product_.Write("elsewhere/telmod.o", "not ours");
    for (const char* release : {"", ".", "..", "../elsewhere", "../../tmp", "6.1/x", "-f", ".x",
                                "6.1..0", "6.1 0", "6.1;true", "6.1$(true)"}) {
        for (const char* action : {"build", "ensure", "remove"}) {
            EXPECT_EQ(Run(action, release), 2) << action << " " << release;
            EXPECT_EQ(LineCount(Errors()), 1u) << Errors();
            EXPECT_NE(Errors().find("not a kernel release"), std::string::npos) << Errors();
        }
    }
    EXPECT_EQ(ReadFile(outside), "not ours");
    EXPECT_FALSE(ExistsEntry(product_ / "driver"));
    EXPECT_FALSE(MakeRan());
}

// Without headers nothing can be built: one line names the release and where the headers were
// looked for, the status says so, and nothing is left behind.
TEST_F(ModuleBuildScriptTest, WithoutHeadersFailsWithOneLineNamingReleaseAndHeaders) {
    const std::string release = "0.0.1-setup-test-without-headers";
    for (const char* action : {"build", "ensure"}) {
        EXPECT_EQ(Run(action, release), 1) << action;
        EXPECT_EQ(LineCount(Errors()), 1u) << Errors();
        EXPECT_NE(Errors().find(release), std::string::npos) << Errors();
        EXPECT_NE(Errors().find("/lib/modules/" + release + "/build"), std::string::npos);
    }
    EXPECT_FALSE(ExistsEntry(product_ / "driver"));
    EXPECT_FALSE(MakeRan());
}

// A module that is there is loaded as it is: no headers needed, no build.
TEST_F(ModuleBuildScriptTest, EnsureKeepsAModuleThatIsThere) {
    const std::string release = "0.0.2-setup-test";
    WriteFile(Module(release), "module");
    EXPECT_EQ(Run("ensure", release), 0) << Errors();
    EXPECT_EQ(ReadFile(Module(release)), "module");
    EXPECT_FALSE(MakeRan());
}

// Only the module goes: its directory stays while something else is in it, and a release
// without a module is no failure.
TEST_F(ModuleBuildScriptTest, RemoveTakesOnlyTheModule) {
    const struct {
        const char* release;
        bool module;
        const char* beside;  // another file in the release's directory, or none
    } cases[] = {
        {"0.0.3-a", true, nullptr},
        {"0.0.3-b", true, "notes.txt"},
        {"0.0.3-c", false, nullptr},
    };
    for (const auto& c : cases) {
        const std::string dir = product_ / (std::string("driver/") + c.release);
        if (c.module) WriteFile(Module(c.release), "module");
        if (c.beside) WriteFile(dir + "/" + c.beside, "kept");
        EXPECT_EQ(Run("remove", c.release), 0) << c.release << Errors();
        EXPECT_FALSE(ExistsEntry(Module(c.release))) << c.release;
        EXPECT_EQ(ExistsEntry(dir), c.beside != nullptr) << c.release;
        if (c.beside) {
            EXPECT_EQ(ReadFile(dir + "/" + c.beside), "kept");
        }
    }
}

// A link in place of the driver directory or of a release's directory leads somewhere the
// product did not make: nothing there is removed or written.
TEST_F(ModuleBuildScriptTest, NeverWorksThroughALink) {
    ScratchDir outside;
    const std::string release = "0.0.4-setup-test";
    const std::string foreign = outside.Write(release + "/telmod.o", "foreign");
    const struct {
        std::string link;
        std::string target;
    } cases[] = {
        {product_ / "driver", outside.Path()},
        {product_ / ("driver/" + release), outside / release},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(product_ / "driver");
        std::filesystem::create_directories(std::filesystem::path(c.link).parent_path());
        ASSERT_EQ(symlink(c.target.c_str(), c.link.c_str()), 0);
        for (const char* action : {"remove", "ensure", "build"}) {
            EXPECT_EQ(Run(action, release), 1) << c.link << " " << action;
            EXPECT_NE(Errors().find("is a link"), std::string::npos) << Errors();
        }
        EXPECT_EQ(ReadFile(foreign), "foreign") << c.link;
    }
    EXPECT_FALSE(MakeRan());
}

// The hooks hand the release to the product's build script and never fail the kernel package,
// and do nothing at all once the product directory is gone.
TEST(Templates, KernelHooksCallTheBuildScriptAndNeverFail) {
    const struct {
        ScriptTemplate hook;
        std::vector<std::string> arguments;
        const char* expected;  // what the build script is asked, or nothing
    } cases[] = {
        {KernelInstalledHook,
         {"6.1.0-9-amd64", "/boot/vmlinuz-6.1.0-9-amd64"},
         "build 6.1.0-9-amd64\n"},
        {KernelRemovedHook,
         {"6.1.0-9-amd64", "/boot/vmlinuz-6.1.0-9-amd64"},
         "remove 6.1.0-9-amd64\n"},
        {KernelInstallPlugin,
         {"add", "6.2.0-1", "/boot/efi/x/6.2.0-1", "/boot/vmlinuz"},
         "build 6.2.0-1\n"},
        {KernelInstallPlugin, {"remove", "6.2.0-1", "/boot/efi/x/6.2.0-1"}, "remove 6.2.0-1\n"},
        {KernelInstallPlugin, {"inspect", "6.2.0-1"}, ""},
    };
    for (const auto& c : cases) {
        for (bool productThere : {true, false}) {
            ScratchDir dir;
            const std::string product = dir / "telvar";
            const std::string calls = dir / "calls";
            // The build script fails, as it does when a kernel comes without its headers.
            if (productThere) {
                WriteFile(product + "/telmod-build",
                          "#!/bin/sh\necho \"$*\" >> " + calls + "\necho failed >&2\nexit 1\n",
                          0755);
            }
            const std::string hook = dir / "hook";
            ASSERT_TRUE(CreateScript(wxString(hook), c.hook, wxString(product), nullptr));
            std::string command = hook;
            for (const std::string& argument : c.arguments) command += " '" + argument + "'";
            EXPECT_EQ(RunShell(command + " 2>/dev/null"), 0) << command;
            EXPECT_EQ(ReadFile(calls), productThere ? c.expected : "") << command;
            EXPECT_EQ(ExistsEntry(product), productThere) << command;
        }
    }
}

// The removal takes a file at a hook's name for the product's only by this line.
TEST(Templates, EveryKernelHookHasTheLineTheRemovalKnowsItBy) {
    const std::string line = std::string(KernelHookGuardLine(wxT("/usr/lib/telvar")).utf8_str());
    for (KernelHook hook : {KernelHook::Installed, KernelHook::HeadersInstalled,
                            KernelHook::Removed, KernelHook::Plugin}) {
        const std::string text = ScriptText(KernelHookTemplate(hook), wxT("/usr/lib/telvar"));
        EXPECT_NE(("\n" + text).find("\n" + line + "\n"), std::string::npos) << text;
    }
}

// The installation and the removal take a file at an init script's name for the product's by one
// of these lines, the rules file by its first rule, the unit by its start.
TEST(Templates, ServiceFilesHaveTheLinesTheInstallationKnowsThemBy) {
    const wxString product = wxT("/usr/lib/telvar");
    const std::vector<wxString> guards = ServiceScriptGuardLines(product);
    ASSERT_EQ(guards.size(), 2u);
    const std::string scripts[] = {ScriptText(InitScript, product),
                                   ScriptText(ServiceControlScript, product)};
    for (size_t i = 0; i < guards.size(); ++i) {
        const std::string line = std::string(guards[i].utf8_str());
        EXPECT_NE(("\n" + scripts[i]).find("\n" + line + "\n"), std::string::npos) << scripts[i];
    }
    EXPECT_EQ(std::string(UdevRules).rfind(std::string(UdevRulesGuardLine) + "\n", 0), 0u);
    const std::string unit = ScriptText(SystemdUnit, product);
    EXPECT_NE(unit.find("\n" + std::string(SystemdUnitGuardLine(product).utf8_str()) + "\n"),
              std::string::npos);
}

}  // namespace
