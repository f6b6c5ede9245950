#!/usr/bin/python3
"""The demonstration behind scripts/demo: the sample package's real installer in a throwaway copy
of this machine, what it installed there, its uninstaller, and the system as it was before."""

import argparse
import fnmatch
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "sandbox"))

import fakes  # noqa: E402
import kernel_headers  # noqa: E402
import sample_package  # noqa: E402
from sandbox import Sandbox  # noqa: E402

P = "/usr/lib/telvar"
PACKAGE_PATH = "/media/telvar"
SYSTEM_HEADER = "/usr/include/capi20.h"
SYSTEM_LIBRARY = "/usr/lib/libcapi20.so.3"
# What another package of the system installed before: the installer must move it aside and
# put it back byte for byte.
OTHER_PACKAGE_FILES = {
    SYSTEM_HEADER: b"/* capi20.h of the system's own CAPI 2.0 package, not Telvar's */\n"
                   b"#define CAPI20_SYSTEM_HEADER 1\n",
    SYSTEM_LIBRARY: b"stand-in for libcapi20.so.3 of the system's own CAPI 2.0 package\n",
}
UNIT = "/etc/systemd/system/telvar.service"
RULES = "/etc/udev/rules.d/10-telvar.rules"
TOOLS = ("/usr/bin/telconf", "/usr/bin/telwatch")
LIBRARY_DIRS = ("/usr/lib", "/usr/lib32", "/usr/lib64")
# The links an x86_64 installation makes (the sandbox reports x86_64): the main and 64-bit
# directories get the 64-bit libraries, the 32-bit directory the 32-bit ones.
LINKS = {
    "/usr/lib/libcapi20.so": P + "/libcapi20_64.so.2",
    "/usr/lib/libcapi20.so.2": P + "/libcapi20_64.so.2",
    "/usr/lib/libcapi20.so.3": P + "/libcapi20_64.so.3",
    "/usr/lib32/libcapi20.so": P + "/libcapi20.so.2",
    "/usr/lib32/libcapi20.so.2": P + "/libcapi20.so.2",
    "/usr/lib32/libcapi20.so.3": P + "/libcapi20.so.3",
    "/usr/lib64/libcapi20.so": P + "/libcapi20_64.so.2",
    "/usr/lib64/libcapi20.so.2": P + "/libcapi20_64.so.2",
    "/usr/lib64/libcapi20.so.3": P + "/libcapi20_64.so.3",
}
STUB_LINE = ("Stubbed in the sandbox, since they cannot work in a container or VM: insmod, rmmod "
             "(loading the module), mount, umount (capifs), systemctl, insserv, update-rc.d, "
             "udevcontrol (no init system or udev here); they only answer and are journalled.")
LOG_TAIL_LINES = 25


class Demo:
    """One demonstration run: prepares the sandbox, installs, shows, uninstalls, checks."""

    def __init__(self, sandbox: Sandbox, unattended: bool, release):
        self.sb = sandbox
        self.unattended = unattended
        self.release = release or fakes.KERNEL_RELEASE
        self.real_build = bool(release)
        self.failures = []
        self.checks = 0

    # --- the story ---
    def run(self) -> bool:
        self.prepare()
        if self.install():
            self.show_installation()
            self.check_installation()
            self.uninstall()
            self.show_restored()
            self.check_restored()
        return self.summary()

    def prepare(self) -> None:
        section("A throwaway copy of this machine (overlay of / in a private mount namespace)")
        self.sb.mkdir("/etc/systemd/system")
        self.sb.mkdir("/etc/udev/rules.d")
        for path, data in OTHER_PACKAGE_FILES.items():
            self.sb.write(path, data)
            say("%-28s from another package (%d bytes)" % (path, len(data)))
        sample_package.copy_into(self.sb, PACKAGE_PATH)
        say("%-28s the sample package from %s" % (PACKAGE_PATH, sample_package.directory()))
        if self.real_build:
            kernel_headers.use_real_build(self.sb, self.release)
            say("Kernel: uname -r answers %s, whose headers are installed; the module is built "
                "for real with make." % self.release)
        else:
            say("Kernel: no headers in /lib/modules/*/build (install linux-headers-amd64); "
                "uname -r answers %s and make is stubbed too." % self.release)
        say(STUB_LINE)

    def install(self) -> bool:
        options = ["-s", "-c"] if self.unattended else []
        section("Installing: cd %s && %s" % (PACKAGE_PATH, " ".join(["./setup"] + options)))
        self.calls_before = len(self.sb.journal())
        status = self.execute([PACKAGE_PATH + "/setup"] + options, PACKAGE_PATH)
        say("(exit status %d)" % status)
        if status in (2, 3, 8) and not self.unattended:
            self.declined(status)
            return False
        self.check(status == 0, "the installer ends with status 0")
        return status == 0

    def declined(self, status: int) -> None:
        section("Nothing installed (you declined or interrupted: status %d)" % status)
        self.check(not self.sb.exists(P), "no product directory " + P)
        for path, data in OTHER_PACKAGE_FILES.items():
            self.check(self.read(path) == data, "%s is untouched" % path)

    def uninstall(self) -> None:
        options = ["-s"] if self.unattended else []
        if not self.unattended:
            input("\nPress Enter to run the installed uninstaller %s/uninstall ... " % P)
        section("Uninstalling: " + " ".join([P + "/uninstall"] + options))
        self.calls_before = len(self.sb.journal())
        status = self.execute([P + "/uninstall"] + options, "/")
        say("(exit status %d)" % status)
        self.check(status == 0, "the uninstaller ends with status 0")

    def execute(self, argv, cwd) -> int:
        if not self.unattended:
            sys.stdout.flush()
            result = self.sb.run_attached(argv, cwd=cwd, env=locale_env())
            if result.signal_sent:
                end_demo(self.interrupted(os.path.basename(argv[0]), result.status))
            return result.status
        result = self.sb.run(argv, cwd=cwd, timeout=600)
        sys.stdout.write(indent(result.stdout))
        if result.stderr:
            sys.stdout.write(indent("(stderr) " + result.stderr))
        return result.status

    def interrupted(self, program: str, status: int) -> str:
        """How the program took the Ctrl-C; status 8 promises that nothing changed, so look."""
        if status != 8:
            return "%s ended with status %d" % (program, status)
        untouched = not self.sb.exists(P) and all(
            self.read(path) == data for path, data in OTHER_PACKAGE_FILES.items())
        if untouched:
            return "%s stopped before it changed anything (status 8)" % program
        return "%s ended with status 8, but the system is not as it was (FAIL)" % program

    # --- what is there ---
    def show_installation(self) -> None:
        section("The product directory " + P)
        for path in self.sb.walk(P):
            say(self.describe(path, relative_to=P))
        section("Links and headers in the system directories")
        for path in self.system_entries():
            say(self.describe(path))
        section("The backup tree: the other package's files, moved aside")
        for path in self.sb.walk(P + "/backup"):
            say(self.describe(path, relative_to=P))
        section("Service registration " + UNIT)
        say(indent(self.text(UNIT)))
        section("udev rules " + RULES)
        say(indent(self.text(RULES)))
        section("Device nodes that telsvc.rc start made")
        for path in ("/dev/capi", "/dev/capi20"):
            say(self.describe(path))
        self.show_log_and_journal()

    def show_restored(self) -> None:
        section("The system after the uninstallation")
        say("%-28s %s" % (P, "still there" if self.sb.exists(P) else "gone"))
        for path, data in OTHER_PACKAGE_FILES.items():
            same = self.read(path) == data and not self.sb.is_link(path)
            say("%-28s %s" % (path, "the other package's file again, byte for byte" if same
                              else "NOT the other package's file"))
        for path in (RULES,) + TOOLS:
            say("%-28s %s" % (path, "still there" if self.sb.exists(path) else "gone"))
        section("What is left on the system")
        for path in self.left_behind():
            say(self.describe(path) + "  [%s]" % (self.why_left(path) or "NOT expected"))
        self.show_log_and_journal()

    def show_log_and_journal(self) -> None:
        section("The last %d lines of /root/setup.log" % LOG_TAIL_LINES)
        say(indent("\n".join(self.sb.log().splitlines()[-LOG_TAIL_LINES:]) + "\n"))
        section("Commands the stand-ins answered during this run")
        calls = self.sb.journal()[self.calls_before:]
        for call in calls:
            if call.prog != "uname":
                say("  %-50s (in %s)" % (call.command, call.cwd))
        say("  uname: %d calls (-r answers %s, -m x86_64)" % (
            sum(1 for c in calls if c.prog == "uname"), self.release))

    # --- checks ---
    def check_installation(self) -> None:
        section("Checks after the installation")
        sb = self.sb
        self.check(sb.is_file(P + "/uninstall") and sb.mode(P + "/uninstall") & 0o111,
                   "the uninstaller %s/uninstall is there and executable" % P)
        self.check(sb.is_file(P + "/telsvc.rc"), "the service control script is there")
        self.check_module()
        self.check(self.read(SYSTEM_HEADER) == self.read(P + "/build/capi20.h"),
                   SYSTEM_HEADER + " is the package's header")
        self.check(self.read(P + "/backup/include/capi20.h") == OTHER_PACKAGE_FILES[SYSTEM_HEADER],
                   "the other package's header is in the backup tree, byte for byte")
        self.check(self.read(P + "/backup/lib/libcapi20.so.3") == OTHER_PACKAGE_FILES[SYSTEM_LIBRARY],
                   "the other package's library is in the backup tree, byte for byte")
        for link, target in self.expected_links().items():
            self.check(sb.is_link(link) and sb.readlink(link) == target and sb.is_file(link),
                       "%s -> %s" % (link, target))
        tools_chosen = self.unattended or sb.is_file(P + "/telconf")
        for tool in TOOLS:
            name = os.path.basename(tool)
            if tools_chosen:
                self.check(sb.is_link(tool) and sb.readlink(tool) == P + "/" + name and sb.is_file(tool),
                           "%s -> %s/%s" % (tool, P, name))
            else:
                self.check(not sb.exists(tool), "%s not linked (console tools not chosen)" % tool)
        self.check(sb.is_file(UNIT) and "ExecStart=%s/telsvc.rc start" % P in self.text(UNIT),
                   "the systemd unit starts telsvc.rc")
        self.check(len(self.text(RULES).splitlines()) == 2 and 'KERNEL=="capi"' in self.text(RULES),
                   "the udev rules for the CAPI device nodes are written")
        self.check(self.is_char_device("/dev/capi20", 68, 0), "telsvc.rc start made /dev/capi20 (c 68 0)")
        commands = self.commands()
        for command in ("systemctl enable telvar", "insmod %s/driver/%s/telmod.o" % (P, self.release),
                        "mount capifs /dev/capi -t capifs"):
            self.check(command in commands, "ran: " + command)
        self.check("PostInstall finished" in self.sb.log(), "setup.log: PostInstall finished")

    def check_module(self) -> None:
        module = "%s/driver/%s/telmod.o" % (P, self.release)
        if not self.real_build:
            self.check(self.sb.is_file(module), "the module is kept as %s's (make is stubbed)" % self.release)
            return
        self.check(self.sb.is_file(module), "make built %s" % module)
        if self.sb.is_file(module) and shutil.which("modinfo"):
            vermagic = modinfo_field(self.sb.host(module, follow=True), "vermagic")
            self.check(vermagic.split()[:1] == [self.release],
                       "modinfo: a kernel module for %s (vermagic %s)" % (self.release, vermagic))

    def check_restored(self) -> None:
        section("Checks after the uninstallation")
        sb = self.sb
        self.check(not sb.exists(P), "the product directory %s is gone" % P)
        for path, data in OTHER_PACKAGE_FILES.items():
            self.check(not sb.is_link(path) and self.read(path) == data,
                       "%s is the other package's file again, byte for byte" % path)
        for path in (RULES,) + TOOLS:
            self.check(not sb.exists(path), "%s is gone" % path)
        self.check(sb.is_file(UNIT), "the unit file stays, disabled")
        commands = self.commands()
        # telsvc.rc stop is the real script; what it ran shows that it ran.
        for command in ("systemctl disable telvar", "rmmod telmod", "umount /dev/capi"):
            self.check(command in commands, "ran: " + command)
        self.check("PreInstall finished" in sb.log(), "setup.log: PreInstall finished")
        unexpected = [p for p in self.left_behind() if self.why_left(p) is None]
        shown = ", ".join(unexpected[:5])
        if len(unexpected) > 5:
            shown += " and %d more" % (len(unexpected) - 5)
        self.check(not unexpected, "nothing else is left behind" + (": " + shown if unexpected else ""))

    def check(self, ok, text: str) -> None:
        self.checks += 1
        say("  %s  %s" % ("ok  " if ok else "FAIL", text))
        if not ok:
            self.failures.append(text)

    def summary(self) -> bool:
        section("Result")
        if self.failures:
            say("%d of %d checks FAILED:" % (len(self.failures), self.checks))
            for text in self.failures:
                say("  " + text)
            return False
        say("All %d checks passed; the host was never touched (everything happened in the sandbox)."
            % self.checks)
        return True

    # --- helpers ---
    def expected_links(self):
        return {link: target for link, target in LINKS.items()
                if self.sb.is_dir(os.path.dirname(link))}

    def system_entries(self):
        entries = []
        for directory, pattern in [(d, "libcapi*") for d in LIBRARY_DIRS] + [("/usr/include", "capi*.h")]:
            if self.sb.is_dir(directory):
                names = fnmatch.filter(self.sb.listdir(directory), pattern)
                entries += [directory + "/" + name for name in names]
        return entries + [t for t in TOOLS if self.sb.exists(t)]

    def left_behind(self):
        """What the two runs changed, apart from the other package's files (moved back)."""
        return [p for p in self.sb.changed() if p not in OTHER_PACKAGE_FILES]

    def why_left(self, path: str):
        if path == UNIT:
            return "left on purpose: the unit file, disabled"
        if path == "/root/setup.log":
            return "left on purpose: the setup log"
        if path == "/run/telvar.lock":
            return "left on purpose: the lock file of the installer's runs, held by none now"
        if path in self.expected_links() and path not in OTHER_PACKAGE_FILES:
            return "left by design: a library link that no backup replaced; it dangles now"
        return None

    def commands(self):
        return [c.command for c in self.sb.journal()[self.calls_before:]]

    def describe(self, path: str, relative_to: str = "") -> str:
        name = path[len(relative_to) + 1:] if relative_to else path
        if not self.sb.exists(path):
            return "  %-40s (missing)" % name
        st = self.sb.lstat(path)
        text = "  %s %8d  %s" % (stat.filemode(st.st_mode), st.st_size, name)
        if stat.S_ISLNK(st.st_mode):
            text += " -> " + self.sb.readlink(path)
        elif stat.S_ISCHR(st.st_mode):
            text += "  (c %d %d)" % (os.major(st.st_rdev), os.minor(st.st_rdev))
        return text

    def is_char_device(self, path: str, major: int, minor: int) -> bool:
        if not self.sb.exists(path):
            return False
        st = self.sb.lstat(path)
        return stat.S_ISCHR(st.st_mode) and (os.major(st.st_rdev), os.minor(st.st_rdev)) == (major, minor)

    def read(self, path: str):
        return self.sb.read(path) if self.sb.is_file(path) else None

    def text(self, path: str) -> str:
        data = self.read(path)
        return data.decode("utf-8", "replace") if data is not None else "(missing)\n"


def modinfo_field(path: str, field: str) -> str:
    """modinfo reads a module only under a name ending in .ko: it gets a copy so named."""
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "telmod.ko")
        shutil.copyfile(path, copy)
        result = subprocess.run(["modinfo", "-F", field, copy], capture_output=True, text=True)
        return result.stdout.strip()


def locale_env():
    """The person's own language for the installer's messages."""
    return {k: os.environ[k] for k in ("LANG", "LC_ALL", "LC_MESSAGES") if k in os.environ}


def section(title: str) -> None:
    say("\n=== %s ===" % title)


def say(text: str) -> None:
    print(text.rstrip("\n"), flush=True)


def indent(text: str) -> str:
    return "".join("    " + line + "\n" for line in text.splitlines())


class Interrupted(Exception):
    """Ctrl-C: the demo ends at once, and says how the program it ran took the interrupt."""


def end_demo(what: str = "") -> None:
    # The way out, closing the sandbox, is not interrupted again.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    raise Interrupted(what)


def main() -> int:
    parser = argparse.ArgumentParser(prog="scripts/demo", description=__doc__)
    parser.add_argument("--unattended", action="store_true",
                        help="install with -s -c and no terminal, check everything, exit 1 on a failure")
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("demo: run it as root (the sandbox needs a mount namespace)", file=sys.stderr)
        return 1
    if not args.unattended and not sys.stdin.isatty():
        print("demo: no terminal to answer the installer's questions on; use --unattended",
              file=sys.stderr)
        return 1
    signal.signal(signal.SIGINT, lambda *_: end_demo())
    try:
        with tempfile.TemporaryDirectory(prefix="telvar-demo-") as top:
            with Sandbox(os.path.join(top, "sandbox")) as sb:
                ok = Demo(sb, args.unattended, kernel_headers.installed_release()).run()
    except Interrupted as stop:
        # The installer ended its own line; a prompt of the demo's own did not.
        what = "; %s" % stop if str(stop) else ""
        print("%sdemo: interrupted%s; the sandbox is gone, this machine was never touched"
              % ("" if what else "\n", what), flush=True)
        return 130
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
