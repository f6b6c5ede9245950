// The generated files' templates, byte for byte, and the two shell scripts run by a real shell.
#include "deploy/templates.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "testing/scratch.h"

namespace {

std::string Joined(ScriptTemplate lines) {
    std::string text;
    for (ScriptTemplate line = lines; *line; ++line) text += wxString(*line).utf8_string() + "\n";
    return text;
}

TEST(Templates, MatchTheirTextsByteForByte) {
    const struct {
        const char* name;
        ScriptTemplate lines;
        const char* expected;
    } cases[] = {
        {"ServiceControlScript", ServiceControlScript,
         "#! /bin/sh\n"
         "case \"$1\" in\n"
         "\tstart) if [ ! -d /dev/capi ]; then\n"
         "\t\t\tmkdir /dev/capi\n"
         "\t\tfi\n"
         "\t\tif [ ! -c /dev/capi20 ]; then\n"
         "\t\t\tmknod /dev/capi20 c 68 0\n"
         "\t\tfi\n"
         "\n"
         "\t\tchmod 766 /dev/capi\n"
         "\t\tchmod 766 /dev/capi20\n"
         "\n"
         "\t\t/sbin/insmod ##OEMPATH##/driver/telmod.o\n"
         "\t\tif [ $(($?)) -eq 0 ]; then\n"
         "\t\t\tmount capifs /dev/capi -t capifs\n"
         "#\t\t\t##OEMPATH##/telctl --svc\n"
         "\t\tfi\n"
         "\t\t;;\n"
         "\n"
         "\tstop)  ##OEMPATH##/telctl -u -q\n"
         "\t\tumount /dev/capi\n"
         "\t\t/sbin/rmmod telmod\n"
         "\t\t;;\n"
         "esac\n"},
        {"Makefile24Template", Makefile24Template,
         "OBJECTS     = linux.o telmodbase.o\n"
         "KERNEL_INC  = /lib/modules/$(shell uname -r)/build/include\n"
         "\n"
         "../driver/telmod.o: $(OBJECTS)\n"
         "\t$(LD) -r -nostartfiles -nodefaultlibs -nostdlib -o $@ $(OBJECTS)\n"
         "\n"
         "linux.o: linux.c linux.h\n"
         "\t$(CC)  -O2 -c -march=i386 -fstrict-aliasing -I$(KERNEL_INC) -D_DRV_LINUX_ "
         "-DEXPORT_SYMTAB -o $@ $<\n"},
        {"KbuildMakefileTemplate", KbuildMakefileTemplate,
         "ifneq ($(KERNELRELEASE),)\n"
         "obj-m         := telmod.o\n"
         "telmod-objs    := linux.o\n"
         "EXTRA_CFLAGS  := -D_DRV_LINUX_\n"
         "EXTRA_LDFLAGS := $M/telmodbase.o\n"
         "\n"
         "else\n"
         "KDIR          := /lib/modules/$(shell uname -r)/build\n"
         "PWD           := $(shell pwd)\n"
         "\n"
         "default:\n"
         "\t$(MAKE) -C $(KDIR) M=$(PWD) modules\n"
         "\tcp telmod.ko ../driver/telmod.o\n"
         "endif\n"},
        {"SystemdUnit", SystemdUnit,
         "[Unit]\n"
         "Description=Telvar driver\n"
         "After=syslog.target\n"
         "\n"
         "[Service]\n"
         "ExecStart=##OEMPATH##/telsvc.rc start\n"
         "ExecStop=##OEMPATH##/telsvc.rc stop\n"
         "Type=simple\n"
         "RemainAfterExit=yes\n"
         "\n"
         "[Install]\n"
         "WantedBy=multi-user.target\n"},
        {"InitScript", InitScript,
         "#! /bin/sh\n"
         "\n"
         "### BEGIN INIT INFO\n"
         "# Provides:             telvar\n"
         "# Required-Start:       $syslog\n"
         "# Required-Stop:        $syslog\n"
         "# Default-Start:        2 3 5\n"
         "# Default-Stop:         0 1 4 6\n"
         "# Short-Description:    Telvar CAPI driver\n"
         "### END INIT INFO\n"
         "\n"
         "case $RUNLEVEL in\n"
         "\t2|3|5) loadcapi=Y;;\n"
         "\t*) loadcapi=N;;\n"
         "esac\n"
         "\n"
         "case $PREVLEVEL in\n"
         "\t2|3|5) unloadcapi=Y;;\n"
         "\t*) unloadcapi=N;;\n"
         "esac\n"
         "\n"
         "case $loadcapi$unloadcapi in\n"
         "\tYN) ##OEMPATH##/telsvc.rc start;;\n"
         "\tNY) ##OEMPATH##/telsvc.rc stop;;\n"
         "esac\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Joined(c.lines), c.expected) << c.name;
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

}  // namespace
