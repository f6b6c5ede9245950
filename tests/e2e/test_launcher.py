"""The package's launcher (cmake/launcher.sh.in) with small stand-in programs in a bare root: it
picks the program for the processor the kernel reports, copies it into a private directory where
programs can start, runs it with the user's arguments, the package directory, the working
directory and standard input, passes its status on and leaves nothing behind; a machine it has no
program for, a damaged file and a system with nowhere to run get one line and run nothing."""

import os
import re
import subprocess
from pathlib import Path

import pytest

from bare_root import BareRoot
from sandbox import REPO

TEMPLATE = os.path.join(REPO, "cmake", "launcher.sh.in")
ASSEMBLE = os.path.join(REPO, "cmake", "assemble-launcher.sh")
CANDIDATES = ["/tmp", "/var/tmp", "/run"]  # the bare root has no /dev/shm

# Each stand-in says which it is, how it was started, where, what it read, and whether the
# launcher's signals reach it as the default (an ignored one would stay ignored in the program).
STANDIN = r"""#!/bin/sh
echo "%s"
echo "argv0=$0"
echo "args=$*"
echo "cwd=$(pwd)"
echo "stdin=$(cat)"
set -- $(grep SigIgn /proc/$$/status)
echo "signals ignored=$(( 0x$2 & 0x4003 ))"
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
    return [os.path.join(d, name) for d in CANDIDATES if os.path.isdir(root.path(d))
            for name in os.listdir(root.path(d))]


def standin_output(arch, argv0, args, cwd="/root", stdin=""):
    return ("%s\nargv0=%s\nargs=%s\ncwd=%s\nstdin=%s\nsignals ignored=0\n"
            % (arch, argv0, args, cwd, stdin)).encode()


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
     "x86_64", r"/tmp/uninstall\.\w{6}/setup", "-p /pkg/uninstall-test/setup"),
    ("user-gives-p", "/pkg/setup", ["-p", "/elsewhere/setup", "-s"], None, {}, [], [],
     "x86_64", r"/tmp/setup\.\w{6}/setup", "-p /elsewhere/setup -s"),
    ("tmpdir", "/pkg/setup", [], None, {"TMPDIR": "/run"}, [], [],
     "x86_64", r"/run/setup\.\w{6}/setup", "-p /pkg/setup"),
    ("tmpdir-relative", "/pkg/setup", [], None, {"TMPDIR": "run"}, [], [],
     "x86_64", r"/tmp/setup\.\w{6}/setup", "-p /pkg/setup"),
    ("tmpdir-naming-uninstall", "/pkg/setup", [], None, {"TMPDIR": "/run/uninstall"}, [], [],
     "x86_64", r"/tmp/setup\.\w{6}/setup", "-p /pkg/setup"),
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
    os.makedirs(root.path("/run/uninstall"))
    if launcher != "/pkg/setup":
        os.makedirs(os.path.dirname(root.path(launcher)), exist_ok=True)
        os.link(root.path("/pkg/setup"), root.path(launcher))
    for directory in removed:
        os.rmdir(root.path(directory))

    result = root.run([launcher, *args], stdin=b"typed", machine=machine,
                      env={**env, "STANDIN_STATUS": "7"}, cwd="/root", tmpfs=tmpfs)

    assert result.stderr == b""
    assert result.returncode == 7
    pattern = re.escape(standin_output(arch, "ARGV0", passed, stdin="typed")).replace(
        b"ARGV0", argv0.encode())
    assert re.fullmatch(pattern, result.stdout), result.stdout.decode()
    assert private_dirs_left(root) == ["/run/uninstall"]


def test_launcher_status_zero_passes_through(tmp_path, require_root):
    root = BareRoot(str(tmp_path / "bare"), str(assemble(tmp_path)))

    result = root.run(["/pkg/setup"])

    assert result.returncode == 0, result.stderr
    assert result.stdout.startswith(b"x86_64\n")


def add_dash(root):
    """The host's dash with its libraries: busybox's shell runs its own uname whatever PATH says,
    dash takes the one PATH finds first."""
    libraries = re.findall(r"(/\S+) \(0x", subprocess.run(["ldd", "/bin/dash"], capture_output=True,
                                                         text=True, check=True).stdout)
    for path in ["/bin/dash", *libraries]:
        root.add_program(path, path)


def first_program_offset(setup):
    return int(re.search(rb"\nx86_64 +(\d+) ", setup.read_bytes()).group(1))


# (case, how the root is changed, environment, tmpfs mounts, status, the line on stderr); the
# damage is in the x86_64 program, which this machine picks, or at the end of the file, in the
# i386 program, which the kernel reporting i686 picks.
REFUSALS = [
    ("unknown-machine", "uname", {}, [], 120,
     "/pkg/setup: This installer does not run on aarch64 machines."),
    ("unknown-machine-de", "uname", {"LANG": "de_DE.UTF-8"}, [], 120,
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
