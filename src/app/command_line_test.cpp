#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/entry_kind.h"

namespace {
CommandLine Parse(std::vector<wxString> args) {
    std::vector<wxChar*> argv;
    std::vector<wxWCharBuffer> keep;
    for (auto& a : args) keep.push_back(a.wc_str());
    for (auto& k : keep) argv.push_back(k.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(args.size()), argv.data());
}
}  // namespace

TEST(RunOptions, SwitchesAndValues) {
    struct Case {
        std::vector<wxString> args;
        unsigned level, force, console, gui;
        const char* oem;
        const char* source;
    } cases[] = {
        {{"./setup"}, Interactive, 0, 0, 0, "", ""},
        {{"./setup", "-s"}, Silent, 0, 0, 0, "", ""},
        {{"./setup", "--silent"}, Silent, 0, 0, 0, "", ""},
        {{"./setup", "-q"}, Quiet, 0, 0, 0, "", ""},
        {{"./setup", "--quiet"}, Quiet, 0, 0, 0, "", ""},
        {{"./setup", "-s", "-q"}, Quiet, 0, 0, 0, "", ""},
        {{"./setup", "-q", "-s"}, Quiet, 0, 0, 0, "", ""},
        {{"./setup", "-f", "-g", "-c"}, Interactive, 1, 1, 1, "", ""},
        {{"./setup", "--force", "--gui", "--console", "-s"}, Silent, 1, 1, 1, "", ""},
        {{"./setup", "-r", "/oem", "-p", "/media/cdrom/linux/setup"},
         Interactive,
         0,
         0,
         0,
         "/oem",
         "/media/cdrom/linux/setup"},
        // Errors: the parser reports them and nothing is queried.
        {{"./setup", "-q", "-x"}, Interactive, 0, 0, 0, "", ""},
        {{"./setup", "-q", "-r"}, Interactive, 0, 0, 0, "", ""},
        {{"./setup", "-h"}, Interactive, 0, 0, 0, "", ""},
        {{"./setup", "-q", "--help"}, Interactive, 0, 0, 0, "", ""},
    };
    for (const auto& c : cases) {
        CommandLine cl = Parse(c.args);
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : wxString("(none)"));
        EXPECT_EQ(cl.Options.Install, 1u);
        EXPECT_EQ(cl.Options.Level, c.level);
        EXPECT_EQ(cl.Options.Force, c.force);
        EXPECT_EQ(cl.Options.Console, c.console);
        EXPECT_EQ(cl.Options.Gui, c.gui);
        EXPECT_EQ(cl.Options.Unused, 0u);
        EXPECT_EQ(cl.OemDir, c.oem);
        EXPECT_EQ(cl.SourceArg, c.source);
    }
}

TEST(RunOptions, UninstallByProgramName) {
    struct {
        const char* name;
        unsigned install;
    } cases[] = {
        {"./setup", 1},
        {"./uninstall", 0},
        {"/usr/lib/telvar/uninstall", 0},
        {"uninstall", 0},
        {"/tmp/setup.Ab12Cd/uninstall", 0},
        {"./old-uninstaller", 0},
        // A directory's name never chooses the mode.
        {"/tmp/uninstall-test/setup", 1},
        {"/root/uninstalled-old-drivers/telvar-2.1/setup", 1},
        {"/tmp/uninstall.Ab12Cd/setup", 1},
        {"./UNINSTALL", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parse({c.name}).Options.Install, c.install) << c.name;
        // The mode survives a malformed command line.
        EXPECT_EQ(Parse({c.name, "-x"}).Options.Install, c.install) << c.name;
    }
}

// The paths of the command line name the files their bytes name, also where the locale's
// character set is not the file names' (the C locale, with LANG unset).
TEST(RunOptions, PathArgumentsKeepTheirBytes) {
    const std::string dir = "/root/Treiber f\xc3\xbcr ISDN";
    std::vector<std::string> raw = {dir + "/setup", "-p", dir + "/setup", "-r", dir + "/oem"};
    std::vector<char*> argv;
    for (std::string& argument : raw) argv.push_back(argument.data());
    argv.push_back(nullptr);
    FileNameArguments arguments(static_cast<int>(raw.size()), argv.data());
    CommandLine cl = ParseCommandLine(static_cast<int>(raw.size()), arguments.Argv());
    EXPECT_EQ(FsPath(arguments.Argv()[0]), dir + "/setup");
    EXPECT_EQ(FsPath(cl.SourceArg), dir + "/setup");
    EXPECT_EQ(FsPath(cl.OemDir), dir + "/oem");
    EXPECT_EQ(ShownPath(FsPath(cl.SourceArg)), wxString::FromUTF8(dir + "/setup"));
}

// A name that is not UTF-8 (Latin-1 bytes, in any locale) would be decoded into another name,
// the path of another directory that anyone may have made: it is marked, so that the run takes
// nothing from it.
TEST(RunOptions, ArgumentsNotInUtf8AreMarked) {
    const auto undecodable = [](std::vector<std::string> raw) {
        std::vector<char*> argv;
        for (std::string& argument : raw) argv.push_back(argument.data());
        argv.push_back(nullptr);
        return FileNameArguments(static_cast<int>(raw.size()), argv.data()).Undecodable();
    };
    EXPECT_EQ(undecodable({"/root/setup", "-p", "/var/tmp/treiber-f\xfcr/setup", "-r",
                           "/media/m\xc3\xbcller"}),
              std::optional<std::string>("/var/tmp/treiber-f\xfcr/setup"));
    EXPECT_EQ(
        undecodable({"/root/setup", "-p", "/var/tmp/treiber/setup", "-r", "/media/m\xc3\xbcller"}),
        std::nullopt);
}
