"""Fake commands of the sandbox: their rules, the shell scripts made from them, and the journal.

Every fake is a small /bin/sh script (fast to start, works for any user inside the chroot). It
appends one record to the journal -- its name, working directory, user id and arguments, as
NUL-terminated fields -- and then follows the first rule whose argument list equals its own, or
the command's default rule: write a text on stdout and one on stderr, optionally send a signal to
its parent (the program under test), and exit with a code.
"""

import shlex
import signal
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

JOURNAL = "/sandbox/journal"
FAKE_BIN = "/sandbox/bin"

# Commands faked in FAKE_BIN, which comes first on PATH.
PATH_FAKES = ("uname", "make", "systemctl", "insserv", "update-rc.d", "udevcontrol", "mount", "umount")
# Commands that scripts may call by absolute path: their real copies are replaced in the overlay.
SBIN_FAKES = ("insmod", "rmmod")

KERNEL_RELEASE = "6.1.0-sandbox"
MACHINE = "x86_64"
REAL_UNAME = "/usr/bin/uname"
# Where the generated Makefiles leave the module, relative to the build directory.
BUILT_MODULE = "../driver/telmod.o"


@dataclass
class Fake:
    """What a fake command does for one call."""

    exit: int = 0
    stdout: str = ""
    stderr: str = ""
    signal_parent: Optional[int] = None
    creates: Optional[str] = None  # a file (relative to the working directory) it leaves empty


@dataclass
class Call:
    """One journalled call: the fake's name, its arguments (without the name), cwd and uid."""

    prog: str
    argv: List[str]
    cwd: str
    uid: int

    @property
    def command(self) -> str:
        """The call as one command line, for messages and simple matching."""
        return " ".join([self.prog] + self.argv)


@dataclass
class FakeRules:
    """The rules of one fake command: exact argument lists first, then the default."""

    exact: List[Tuple[List[str], Fake]] = field(default_factory=list)
    default: Optional[Fake] = field(default_factory=Fake)
    passthrough: Optional[str] = None  # real program run when no rule matches

    def set(self, args: Optional[List[str]], rule: Fake) -> None:
        if args is None:
            self.default, self.passthrough = rule, None
            return
        self.exact = [(a, r) for a, r in self.exact if a != list(args)] + [(list(args), rule)]


def default_rules(name: str) -> FakeRules:
    """Rules a fresh sandbox starts with: uname reports the sandbox kernel, make leaves a module
    where the generated Makefiles put it (an empty file: nothing here loads it), the rest
    succeed."""
    if name == "make":
        return FakeRules(default=Fake(creates=BUILT_MODULE))
    if name != "uname":
        return FakeRules()
    rules = FakeRules(default=None, passthrough=REAL_UNAME)
    rules.set(["-r"], Fake(stdout=KERNEL_RELEASE + "\n"))
    rules.set(["-m"], Fake(stdout=MACHINE + "\n"))
    return rules


def fake_path(name: str) -> str:
    """Where the fake of a command lives inside the sandbox."""
    return "/usr/sbin/" + name if name in SBIN_FAKES else FAKE_BIN + "/" + name


def _quote(text) -> str:
    if isinstance(text, bytes):
        text = text.decode("utf-8", "surrogateescape")
    return shlex.quote(text)


def _action(rule: Fake, indent: str) -> List[str]:
    lines = []
    if rule.stdout:
        lines.append("printf '%s' " + _quote(rule.stdout))
    if rule.stderr:
        lines.append("printf '%s' " + _quote(rule.stderr) + " >&2")
    if rule.creates:
        lines.append("( : >%s ) 2>/dev/null" % _quote(rule.creates))
    if rule.signal_parent is not None:
        lines.append("kill -s %s $PPID" % signal.Signals(rule.signal_parent).name[3:])
    lines.append("exit %d" % rule.exit)
    return [indent + line for line in lines]


def _condition(args: List[str]) -> str:
    tests = ["[ $# -eq %d ]" % len(args)]
    tests += ['[ "$%d" = %s ]' % (i, _quote(a)) for i, a in enumerate(args, 1)]
    return " && ".join(tests)


def script(name: str, rules: FakeRules, journal: bool = True) -> bytes:
    """The shell script of one fake command; without the journal for a caller that never reads
    it, such as a benchmark: the record takes a subshell and a run of `id`."""
    lines = ["#!/bin/sh"]
    if journal:
        lines += [
            "# Fake %s of the test sandbox: journals the call, then follows its rule." % name,
            "printf '%%s\\0' %s \"$(pwd -P)\" \"$(id -u)\" \"$#\" \"$@\" >>%s" % (_quote(name), JOURNAL),
        ]
    else:
        lines.append("# Fake %s of the test sandbox: follows its rule." % name)
    for args, rule in rules.exact:
        lines.append("if %s; then" % _condition(args))
        lines += _action(rule, "  ")
        lines.append("fi")
    if rules.passthrough:
        lines.append('exec %s "$@"' % rules.passthrough)
    else:
        lines += _action(rules.default or Fake(), "")
    return ("\n".join(lines) + "\n").encode("utf-8", "surrogateescape")


def parse_journal(data: bytes) -> List[Call]:
    """The calls recorded in a journal, in order."""
    fields = [f.decode("utf-8", "replace") for f in data.split(b"\0")[:-1]]
    calls = []
    while len(fields) >= 4:
        prog, cwd, uid, count = fields[:4]
        n = int(count)
        calls.append(Call(prog, fields[4 : 4 + n], cwd, int(uid)))
        fields = fields[4 + n :]
    return calls
