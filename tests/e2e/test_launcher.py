"""The package's launcher (cmake/launcher.sh.in) with small stand-in programs in a bare root: it
picks the program for the processor the kernel reports, copies it into a private directory where
programs can start, and lets it take its own place with the user's arguments, the package
directory, the working directory and standard input, naming the copy for the program to remove;
a machine it has no program for, a damaged file and a system with nowhere to run get one line,
run nothing and leave nothing behind."""

import os
import re
import signal
import stat
import subprocess
import threading
import time
from pathlib import Path

import pytest

from bare_root import BareRoot
from sandbox import REPO, build_dir
from test_uninstall import GERMAN, P, WORK_DIR, prepare

TEMPLATE = os.path.join(REPO, "cmake", "launcher.sh.in")
ASSEMBLE = os.path.join(REPO, "cmake", "assemble-launcher.sh")
CANDIDATES = ["/tmp", "/var/tmp", "/run"]  # the bare root has no /dev/shm
NAMING_UNINSTALL = "/run/uninstall"  # a TMPDIR whose name holds the word

# Each stand-in says which it is, how it was started, where, what it read (or that its input was
# closed), which of the signals the launcher traps (hang-up, interrupt, termination) it starts with
# ignored (none: an ignored one would stay ignored in the program), the copy the launcher named
# for removal, the package path it named beside it, and the locale it got (the launcher runs its
# own tools in C, the program in the user's).
STANDIN = r"""#!/bin/sh
echo "%s"
echo "argv0=$0"
echo "args=$*"
echo "cwd=$(pwd)"
if [ -e /proc/$$/fd/0 ]; then echo "stdin=$(cat)"; else echo "stdin closed"; fi
set -- $(grep SigIgn /proc/$$/status)
echo "signals ignored=$(( 0x$2 & 0x4003 ))"
echo "copy=${TELVAR_SETUP_COPY-unset}"
echo "source=${TELVAR_SETUP_SOURCE-unset}"
echo "locale=${LC_ALL-unset} ${LANG-unset}"
exit ${STANDIN_STATUS:-0}
"""


@pytest.fixture
def require_root():
    if os.geteuid() != 0:
        pytest.skip("bare roots need root (mount namespace, chroot)")


def assemble(tmp_path):
    """A package directory whose setup is the launcher carrying the two stand-ins."""
    pkg = tmp_path / "pkg"
    pkg.mkdir()
    programs = []
    for arch in ("x86_64", "i386"):
        standin = tmp_path / ("standin-" + arch)
        standin.write_text(STANDIN % arch)
        programs.append("%s=%s" % (arch, standin))
    subprocess.run(["sh", ASSEMBLE, TEMPLATE, str(pkg / "setup"), *programs], check=True)
    return pkg


def private_dirs_left(root):
    return [os.path.join(d, name) for d in CANDIDATES + [NAMING_UNINSTALL]
            if os.path.isdir(root.path(d)) for name in os.listdir(root.path(d))]


def standin_output(arch, argv0, args, cwd="/root", stdin="stdin=", locale="unset unset",
                   source="/pkg/setup"):
    """The stand-in's output as a pattern, argv0 and the copy named being the pattern argv0."""
    text = re.escape(("%s\nargv0=ARGV0\nargs=%s\ncwd=%s\n%s\nsignals ignored=0\ncopy=ARGV0\n"
                      "source=%s\nlocale=%s\n" % (arch, args, cwd, stdin, source, locale)).encode())
    return text.replace(b"ARGV0", argv0)


def assert_ran_from_the_named_copy(root, stdout):
    """The program ran from the copy the launcher named, and what the launcher left is what the
    program proves its own before it removes it: that copy alone, in a directory of the launcher's
    that only its owner may enter."""
    lines = dict(line.split("=", 1) for line in stdout.decode().splitlines() if "=" in line)
    copy = lines["argv0"]
    assert lines["copy"] == copy
    private = os.path.dirname(copy)
    assert private in private_dirs_left(root)
    assert os.listdir(root.path(private)) == [os.path.basename(copy)]
    assert stat.S_IMODE(os.lstat(root.path(private)).st_mode) == 0o700
    return private


# (case, launcher path in the root, arguments, setarch machine, environment, tmpfs mounts,
#  directories removed from the root, expected program, its argv[0] as a pattern, its arguments)
RUNS = [
    ("x86_64", "/pkg/setup", ["-s", "a b"], None, {}, [], [],
     "x86_64", r"/tmp/setup\.\w{6}/setup", "-p /pkg/setup -s a b"),
    ("i686", "/pkg/setup", ["-q"], "i686", {}, [], [],
     "i386", r"/tmp/setup\.\w{6}/setup", "-p /pkg/setup -q"),
    ("i386", "/pkg/setup", [], "i386", {}, [], [],
     "i386", r"/tmp/setup\.\w{6}/setup", "-p /pkg/setup"),
    ("uninstall-name", "/pkg/uninstall", [], None, {}, [], [],
     "x86_64", r"/tmp/uninstall\.\w{6}/uninstall", "-p /pkg/uninstall"),
    ("uninstall-directory", "/pkg/uninstall-test/setup", [], None, {}, [], [],
     "x86_64", r"/tmp/setup\.\w{6}/setup", "-p /pkg/uninstall-test/setup"),
    ("user-gives-p", "/pkg/setup", ["-p", "/elsewhere/setup", "-s"], None, {}, [], [],
     "x86_64", r"/tmp/setup\.\w{6}/setup", "-p /elsewhere/setup -s"),
    ("tmpdir", "/pkg/setup", [], None, {"TMPDIR": "/run"}, [], [],
     "x86_64", r"/run/setup\.\w{6}/setup", "-p /pkg/setup"),
    ("tmpdir-relative", "/pkg/setup", [], None, {"TMPDIR": "run"}, [], [],
     "x86_64", r"/tmp/setup\.\w{6}/setup", "-p /pkg/setup"),
    ("tmpdir-naming-uninstall", "/pkg/setup", [], None, {"TMPDIR": NAMING_UNINSTALL}, [], [],
     "x86_64", r"/run/uninstall/setup\.\w{6}/setup", "-p /pkg/setup"),
    ("noexec-tmp", "/pkg/setup", [], None, {}, [("/tmp", "noexec")], [],
     "x86_64", r"/var/tmp/setup\.\w{6}/setup", "-p /pkg/setup"),
    ("read-only-tmp", "/pkg/setup", [], None, {}, [("/tmp", "ro")], [],
     "x86_64", r"/var/tmp/setup\.\w{6}/setup", "-p /pkg/setup"),
    ("no-tmp", "/pkg/setup", [], None, {}, [], ["/tmp"],
     "x86_64", r"/var/tmp/setup\.\w{6}/setup", "-p /pkg/setup"),
    ("only-run", "/pkg/setup", [], None, {}, [("/tmp", "noexec"), ("/var/tmp", "ro")], [],
     "x86_64", r"/run/setup\.\w{6}/setup", "-p /pkg/setup"),
]


@pytest.mark.parametrize("case, launcher, args, machine, env, tmpfs, removed, arch, argv0, passed",
                         RUNS, ids=[row[0] for row in RUNS])
def test_launcher_runs_the_program_for_the_machine(tmp_path, require_root, case, launcher, args,
                                                   machine, env, tmpfs, removed, arch, argv0,
                                                   passed):
    pkg = assemble(tmp_path)
    root = BareRoot(str(tmp_path / "bare"), str(pkg))
    os.makedirs(root.path(NAMING_UNINSTALL))
    if launcher != "/pkg/setup":
        os.makedirs(os.path.dirname(root.path(launcher)), exist_ok=True)
        os.link(root.path("/pkg/setup"), root.path(launcher))
    for directory in removed:
        os.rmdir(root.path(directory))

    result = root.run([launcher, *args], stdin=b"typed", machine=machine,
                      env={**env, "STANDIN_STATUS": "7"}, cwd="/root", tmpfs=tmpfs)

    assert result.stderr == b""
    assert result.returncode == 7
    pattern = standin_output(arch, argv0.encode(), passed, stdin="stdin=typed", source=launcher)
    assert re.fullmatch(pattern, result.stdout), result.stdout.decode()
    private = assert_ran_from_the_named_copy(root, result.stdout)
    assert sorted(private_dirs_left(root)) == sorted([NAMING_UNINSTALL, private])


def test_launcher_status_zero_passes_through(tmp_path, require_root):
    root = BareRoot(str(tmp_path / "bare"), str(assemble(tmp_path)))

    result = root.run(["/pkg/setup"])

    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(b"x86_64\n")


def add_host_program(root, program):
    """A program of the host with its libraries, at the same path in the root."""
    libraries = re.findall(r"(/\S+) \(0x", subprocess.run(["ldd", program], capture_output=True,
                                                         text=True, check=True).stdout)
    for path in [program, *libraries]:
        root.add_program(path, path)


def add_dash(root):
    """busybox's shell runs its own uname whatever PATH says, dash takes the one PATH finds
    first."""
    add_host_program(root, "/bin/dash")


def first_program_offset(setup):
    return int(re.search(rb"\nx86_64 +(\d+) ", setup.read_bytes()).group(1))


# (case, how the root is changed, environment, tmpfs mounts, status, the line on stderr); the
# damage is in the x86_64 program, which this machine picks, or at the end of the file, in the
# i386 program, which the kernel reporting i686 picks. Another processor is what uname says on a
# system without /proc, where the launcher asks it.
NO_PROC = ("/proc", "size=4k")
REFUSALS = [
    ("unknown-machine", "uname", {}, [NO_PROC], 120,
     "/pkg/setup: This installer does not run on aarch64 machines."),
    ("unknown-machine-de", "uname", {"LANG": "de_DE.UTF-8"}, [NO_PROC], 120,
     "/pkg/setup: Dieses Installationsprogramm läuft nicht auf aarch64-Rechnern."),
    ("truncated", "truncate", {}, [], 121,
     "/pkg/setup: The installer /pkg/setup is damaged: the medium or the copy is faulty."),
    ("truncated-last", "truncate-last", {}, [], 121,
     "/pkg/setup: The installer /pkg/setup is damaged: the medium or the copy is faulty."),
    ("changed-byte", "change", {}, [], 121,
     "/pkg/setup: The installer /pkg/setup is damaged: the medium or the copy is faulty."),
    ("nowhere", None, {}, [("/tmp", "noexec"), ("/var/tmp", "noexec"), ("/run", "ro")], 122,
     "/pkg/setup: No directory found where the installer can run (TMPDIR, /tmp, /var/tmp, "
     "/dev/shm, /run)."),
]


@pytest.mark.parametrize("case, change, env, tmpfs, status, line", REFUSALS,
                         ids=[row[0] for row in REFUSALS])
def test_launcher_refuses_with_one_line_and_runs_nothing(tmp_path, require_root, case, change,
                                                         env, tmpfs, status, line):
    root = BareRoot(str(tmp_path / "bare"), str(assemble(tmp_path)))
    setup = Path(root.path("/pkg/setup"))
    shell = []
    if change == "uname":
        add_dash(root)
        shell = ["/bin/dash"]
        root.write("/usr/bin/uname", b"#!/bin/sh\necho aarch64\n", 0o755)
    elif change == "truncate":
        setup.write_bytes(setup.read_bytes()[:first_program_offset(setup) + 100])
    elif change == "truncate-last":
        setup.write_bytes(setup.read_bytes()[:-20])
    elif change == "change":
        data = bytearray(setup.read_bytes())
        data[first_program_offset(setup) + 100] ^= 1
        setup.write_bytes(bytes(data))
    before = root.snapshot()

    result = root.run([*shell, "/pkg/setup", "-s"], env=env, tmpfs=tmpfs,
                      machine="i686" if change == "truncate-last" else None)

    assert result.returncode == status
    assert result.stdout == b""
    assert result.stderr.decode() == line + "\n"
    assert root.snapshot() == before


def test_launcher_needs_no_uname_where_the_kernel_names_its_processor(tmp_path, require_root):
    """Under dash, which runs the uname PATH finds (busybox's shell runs its own), with none."""
    root = BareRoot(str(tmp_path / "bare"), str(assemble(tmp_path)))
    add_dash(root)
    os.remove(root.path("/bin/uname"))

    result = root.run(["/bin/dash", "/pkg/setup"], cwd="/root")

    assert (result.returncode, result.stderr) == (0, b"")
    assert re.fullmatch(standin_output("x86_64", rb"/tmp/setup\.\w{6}/setup", "-p /pkg/setup"),
                        result.stdout), result.stdout.decode()


# Each shell starting the launcher as `sh FILE` does: the bare root's own (busybox), or one copied
# from the host.
SHELLS = {"busybox": "/bin/sh", "dash": "/bin/dash", "bash": "/bin/bash"}


def add_shell_and_cksum(root, shell, cksum=True):
    """The shell and (unless told not to) the host's cksum, which the bare root lacks."""
    for program in ([SHELLS[shell]] if shell != "busybox" else []) + (
            ["/usr/bin/cksum"] if cksum else []):
        add_host_program(root, program)


# A cksum that says it has started and then waits for the test's word: the launcher is then busy
# with its check, its private directory made and the copy in it.
WAITING_CKSUM = b"""#!/bin/sh
: >/cksum-started
while [ ! -e /go-on ]; do sleep 0.05; done
exit 1
"""


@pytest.mark.parametrize("number", [signal.SIGHUP, signal.SIGINT, signal.SIGTERM],
                         ids=["HUP", "INT", "TERM"])
@pytest.mark.parametrize("shell", SHELLS)
def test_launcher_stopped_before_the_program_starts_leaves_nothing(tmp_path, require_root, shell,
                                                                   number):
    """The shell takes the signal once the command under way has ended; the launcher then removes
    its directory and ends with 128 + N, and the program never runs."""
    root = BareRoot(str(tmp_path / "bare"), str(assemble(tmp_path)))
    add_shell_and_cksum(root, shell, cksum=False)
    root.write("/usr/bin/cksum", WAITING_CKSUM, 0o755)
    process = root.start([SHELLS[shell], "/pkg/setup"], cwd="/root")
    try:
        for _ in range(200):
            if os.path.exists(root.path("/cksum-started")):
                break
            time.sleep(0.05)
        assert private_dirs_left(root), "the launcher is checking its copy"
        os.kill(process.pid, number)
        time.sleep(0.2)
        Path(root.path("/go-on")).touch()
        stdout, stderr = process.communicate(timeout=30)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)

    assert (process.returncode, stdout, stderr) == (128 + number, b"", b"")
    assert private_dirs_left(root) == []


# What each shell must do alike, with cksum on the system (coreutils') and without (the bare
# root's busybox has none, so the launcher checks the SHA-256), for a German user: (case, setarch
# machine, tmpfs mounts, a byte of the x86_64 program changed, status, program and where it ran).
SHELL_RUNS = [
    ("x86_64", None, [], False, 7, "x86_64", "/tmp"),
    ("i686", "i686", [], False, 7, "i386", "/tmp"),
    ("noexec-tmp", None, [("/tmp", "noexec")], False, 7, "x86_64", "/var/tmp"),
    ("changed-byte", None, [], True, 121, None, None),
]


@pytest.mark.parametrize("cksum", [True, False], ids=["cksum", "no-cksum"])
@pytest.mark.parametrize("shell", SHELLS)
@pytest.mark.parametrize("case, machine, tmpfs, change, status, arch, where", SHELL_RUNS,
                         ids=[row[0] for row in SHELL_RUNS])
def test_launcher_behaves_alike_under_each_shell(tmp_path, require_root, shell, cksum, case,
                                                 machine, tmpfs, change, status, arch, where):
    root = BareRoot(str(tmp_path / "bare"), str(assemble(tmp_path)))
    add_shell_and_cksum(root, shell, cksum)
    setup = Path(root.path("/pkg/setup"))
    if change:
        data = bytearray(setup.read_bytes())
        data[first_program_offset(setup) + 100] ^= 1
        setup.write_bytes(bytes(data))
    before = root.snapshot()

    result = root.run([SHELLS[shell], "/pkg/setup", "-s"], machine=machine, tmpfs=tmpfs,
                      env={"STANDIN_STATUS": "7", "LANG": "de_DE.UTF-8"}, cwd="/root")

    assert result.returncode == status, result.stderr
    if arch is None:
        assert result.stdout == b""
        assert result.stderr.decode() == ("/pkg/setup: Das Installationsprogramm /pkg/setup ist "
                                          "beschädigt: der Datenträger oder die Kopie ist "
                                          "fehlerhaft.\n")
        assert root.snapshot() == before
    else:
        assert result.stderr == b""
        pattern = standin_output(arch, re.escape(where).encode() + rb"/setup\.\w{6}/setup",
                                 "-p /pkg/setup -s", locale="unset de_DE.UTF-8")
        assert re.fullmatch(pattern, result.stdout), result.stdout.decode()
        assert_ran_from_the_named_copy(root, result.stdout)


@pytest.mark.parametrize("shell", SHELLS)
def test_launcher_starts_the_program_with_its_standard_input_closed(tmp_path, require_root,
                                                                    shell):
    """Nothing the launcher opened takes the closed descriptor's place in the program (which
    opens /dev/null there itself)."""
    root = BareRoot(str(tmp_path / "bare"), str(assemble(tmp_path)))
    add_shell_and_cksum(root, shell)

    result = root.run([SHELLS[shell], "-c", 'exec "$0" /pkg/setup <&-', SHELLS[shell]],
                      env={"STANDIN_STATUS": "7"}, cwd="/root")

    assert (result.returncode, result.stderr) == (7, b"")
    pattern = standin_output("x86_64", rb"/tmp/setup\.\w{6}/setup", "-p /pkg/setup",
                             stdin="stdin closed")
    assert re.fullmatch(pattern, result.stdout), result.stdout.decode()


# The package directory the program gets is the launcher's with every link resolved, however the
# launcher was reached: (case, working directory, entries made in the root as (symbolic, hard or
# directory, path, target), the path run, the -p the program gets, the name its copy has).
LINKED = [
    ("relative", "/root", [], "../pkg/setup", "/pkg/setup", "setup"),
    ("linked-directory", "/root", [("symbolic", "/media", "pkg")], "/media/setup", "/pkg/setup",
     "setup"),
    ("linked-launcher", "/root", [("symbolic", "/root/install", "/pkg/setup")], "/root/install",
     "/pkg/setup", "install"),
    ("link-through-links", "/root",
     [("symbolic", "/media", "pkg"), ("symbolic", "/root/here", "../media/setup")], "here",
     "/pkg/setup", "here"),
    ("in-a-linked-working-directory", "/media", [("symbolic", "/media", "pkg")], "setup",
     "/pkg/setup", "setup"),
    ("dot-dot-after-a-link", "/root",
     [("directory", "/pkg/sub", None), ("symbolic", "/root/down", "/pkg/sub")], "down/../setup",
     "/pkg/setup", "setup"),
    ("root-directory", "/root", [("hard", "/setup", "/pkg/setup")], "/setup", "/setup", "setup"),
]


@pytest.mark.parametrize("shell", SHELLS)
@pytest.mark.parametrize("case, cwd, links, path, source, name", LINKED,
                         ids=[row[0] for row in LINKED])
def test_launcher_passes_its_resolved_package_path(tmp_path, require_root, shell, case, cwd,
                                                   links, path, source, name):
    root = BareRoot(str(tmp_path / "bare"), str(assemble(tmp_path)))
    add_shell_and_cksum(root, shell)
    for kind, link, target in links:
        if kind == "symbolic":
            os.symlink(target, root.path(link))
        elif kind == "hard":
            os.link(root.path(target), root.path(link))
        else:
            os.mkdir(root.path(link))

    result = root.run([SHELLS[shell], path], cwd=cwd)

    assert result.returncode == 0, result.stderr
    pattern = standin_output("x86_64", rb"/tmp/setup\.\w{6}/" + re.escape(name).encode(),
                             "-p " + source, cwd=cwd, source=source)
    assert re.fullmatch(pattern, result.stdout), result.stdout.decode()


@pytest.mark.parametrize("shell", SHELLS)
def test_launcher_is_not_misled_by_an_exported_cdpath(tmp_path, require_root, shell):
    """A shell's cd looks a relative directory up in CDPATH and prints where it went; the package
    path is still the launcher's, one line."""
    root = BareRoot(str(tmp_path / "bare"), str(assemble(tmp_path)))
    add_shell_and_cksum(root, shell)
    os.makedirs(root.path("/opt/pkg"))

    result = root.run([SHELLS[shell], "pkg/setup"], cwd="/", env={"CDPATH": "/opt"})

    assert result.returncode == 0, result.stderr
    pattern = standin_output("x86_64", rb"/tmp/setup\.\w{6}/setup", "-p /pkg/setup", cwd="/")
    assert re.fullmatch(pattern, result.stdout), result.stdout.decode()


# The signal tests' program takes its signals itself, as the installer does; a static one, as the
# bare root has no C library.
SIGNAL_STANDIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "signal_standin.c")


def assemble_signal_standin(tmp_path):
    pkg = tmp_path / "pkg"
    pkg.mkdir()
    standin = tmp_path / "signal-standin"
    subprocess.run(["cc", "-static", "-O1", "-o", str(standin), SIGNAL_STANDIN], check=True)
    other = tmp_path / "standin-i386"
    other.write_text(STANDIN % "i386")
    subprocess.run(["sh", ASSEMBLE, TEMPLATE, str(pkg / "setup"), "x86_64=%s" % standin,
                    "i386=%s" % other], check=True)
    return pkg


class Launch:
    """The launcher started in its own process group with the signal stand-in, which has said it
    is ready and read the answer given; a guard ends the group should a test hang."""

    def __init__(self, root, shell, env):
        self.process = root.start([SHELLS[shell], "/pkg/setup", "-s"], cwd="/root",
                                  env={"STANDIN_STATUS": "9", **env})
        self.guard = threading.Timer(60, self.end_group)
        self.guard.start()
        self.lines = []
        ready = self.line()
        self.program = int(ready.split()[1])
        self.process.stdin.write(b"yes\n")
        self.process.stdin.flush()
        self.line()

    def end_group(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def line(self):
        self.lines.append(self.process.stdout.readline().decode())
        return self.lines[-1]

    def line_until(self, wanted):
        while self.line() not in (wanted, ""):
            pass

    def finish(self):
        """Closes the program's input and returns its status, what was written to stderr and
        every line of output."""
        self.process.stdin.close()
        status = self.process.wait()
        rest = self.process.stdout.read().decode()
        stderr = self.process.stderr.read()
        self.guard.cancel()
        return status, stderr, "".join(self.lines[1:]) + rest


NAMES = {signal.SIGHUP: "HUP", signal.SIGINT: "INT", signal.SIGTERM: "TERM"}

# (case, where the signal goes, signal, the program takes its signals, the status seen). A program
# that takes the signal ends at its input's end with its own status; one that does not dies of
# it, as the launcher's caller sees.
SIGNALS_SENT = [
    ("term-taken", "launcher", signal.SIGTERM, True, 9),
    ("hup-taken", "launcher", signal.SIGHUP, True, 9),
    ("int-taken", "launcher", signal.SIGINT, True, 9),
    ("int-to-the-group", "group", signal.SIGINT, True, 9),
    ("term-default", "launcher", signal.SIGTERM, False, -signal.SIGTERM),
    ("hup-default", "launcher", signal.SIGHUP, False, -signal.SIGHUP),
]


@pytest.mark.parametrize("shell", SHELLS)
@pytest.mark.parametrize("case, target, number, taken, status", SIGNALS_SENT,
                         ids=[row[0] for row in SIGNALS_SENT])
def test_the_program_takes_the_launchers_place_and_its_signals(tmp_path, require_root, shell,
                                                               case, target, number, taken,
                                                               status):
    root = BareRoot(str(tmp_path / "bare"), str(assemble_signal_standin(tmp_path)))
    add_shell_and_cksum(root, shell)
    launch = Launch(root, shell, {} if taken else {"STANDIN_SIGNALS": "default"})
    assert launch.program == launch.process.pid

    if target == "group":
        os.killpg(launch.process.pid, number)
    else:
        os.kill(launch.process.pid, number)
    said = ""
    if taken:
        launch.line_until("got %s\n" % NAMES[number])
        said = "got %s\n" % NAMES[number]
    result = launch.finish()

    assert result == (status, b"", "answer=yes\n" + said)


# The installer itself behind the launcher, in a sandbox (the build's dynamic program finds its
# libraries there): the launcher made from the template as the kit makes it.
def package_with_launcher(sb, tmp_path):
    launcher = tmp_path / "launcher"
    other = tmp_path / "standin-i386"
    other.write_text(STANDIN % "i386")
    subprocess.run(["sh", ASSEMBLE, TEMPLATE, str(launcher),
                    "x86_64=%s" % os.path.join(build_dir(), "setup"), "i386=%s" % other],
                   check=True)
    pkg = prepare(sb)
    sb.copy_in(str(launcher), pkg + "/setup", 0o755)
    return pkg


# A command line the parser rejects drops every option, the launcher's -p with them; the run
# then goes on in the interactive level, with the package the launcher named beside its copy.
@pytest.mark.parametrize("args", [["--help"], ["-r"]], ids=["unknown-option", "missing-value"])
def test_a_rejected_command_line_keeps_the_launchers_package(sandbox, tmp_path, args):
    pkg = package_with_launcher(sandbox, tmp_path)

    r = sandbox.run([pkg + "/setup", *args], env=GERMAN, cwd=WORK_DIR, stdin=b"\n\n")

    assert r.status == 0, r.stdout + r.stderr
    assert "Usage:" in r.stderr
    assert sandbox.read(P + "/build/linux.c") == b"int telvar;\n"
    assert "Couldn't read payload" not in sandbox.log("root")


COPY = "/tmp/setup.Ab3xY9/setup"
NO_PACKAGE = "Couldn't find the package directory"

# A program the launcher started (it named a copy) without a package path it can trust, and a
# command line that names none: (case, the copy directory's mode, the package path named). An
# unproved copy makes the path worthless, as anyone could have named it.
UNTRUSTED = [
    ("no-package-named", 0o700, None),
    ("copy-not-the-launchers", 0o755, "/pkg/setup"),
]


@pytest.mark.parametrize("case, mode, source", UNTRUSTED, ids=[row[0] for row in UNTRUSTED])
def test_a_launched_program_without_a_trusted_package_ends_before_any_change(sandbox, case, mode,
                                                                             source):
    pkg = prepare(sandbox)
    sandbox.copy_in(os.path.join(build_dir(), "setup"), COPY, 0o700)
    os.chmod(sandbox.host(os.path.dirname(COPY)), mode)
    env = {**GERMAN, "TELVAR_SETUP_COPY": COPY, "TELVAR_SETUP_SOURCE": source}

    r = sandbox.run([COPY, "--help"], env=env, cwd=WORK_DIR)

    assert r.status == 5, r.stdout + r.stderr
    assert r.stdout == ""
    assert NO_PACKAGE in r.stderr
    assert set(sandbox.changed()) <= {os.path.dirname(COPY), COPY}
    assert not sandbox.exists(P)
    assert sandbox.log("root") == ""
