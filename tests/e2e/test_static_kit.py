"""The installer that packages get: the launcher carrying the two static programs, each fully
static, for the right machine, stripped; a package made by mkpayload --package installing and
uninstalling in root file systems that hold nothing but a static busybox and the package, on an
x86_64 machine and on one whose kernel reports i686; and mkpayload --check telling an installer
that is not static or would not start on the machines a package serves. This project's machines
run kernels without 32-bit support: the static i386 build runs there under a static user-mode
emulator copied into the bare root, which reports an i686 processor to it and starts its
commands (busybox, natively) as the kernel would."""

import hashlib
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from bare_root import BareRoot
from catalog import catalog, install_transcript, uninstall_transcript
from sandbox import build_dir

BUILD = Path(build_dir())
KIT = BUILD / "kit"
MKPAYLOAD = BUILD / "mkpayload"
PACKAGE = BUILD / "package"
PRODUCT = "/usr/lib/telvar"
TITLE_PATTERN = rb"[^\n]+"  # the sample package's title with the version the installer adds

# (kit file, ELF class, machine as readelf names it)
KIT_INSTALLERS = [
    ("setup-i386", "ELF32", "Intel 80386"),
    ("setup-x86_64", "ELF64", "Advanced Micro Devices X86-64"),
]


def readelf(*args):
    return subprocess.run(["readelf", *args], capture_output=True, text=True, check=True).stdout


@pytest.mark.parametrize("name, elf_class, machine", KIT_INSTALLERS,
                         ids=[row[0] for row in KIT_INSTALLERS])
def test_kit_installers_are_static_stripped_programs_for_their_machine(name, elf_class, machine):
    path = KIT / name
    header = readelf("-h", path)
    assert re.search(r"Class:\s+%s\n" % elf_class, header), header
    assert re.search(r"Machine:\s+%s\n" % re.escape(machine), header), header
    assert re.search(r"Type:\s+EXEC ", header), header  # not a position-independent one
    segments = readelf("-l", path)
    assert "INTERP" not in segments and "DYNAMIC" not in segments, segments
    assert readelf("-d", path).strip() == "There is no dynamic section in this file."
    assert ".symtab" not in readelf("-S", path)
    described = subprocess.run(["file", "-b", path], capture_output=True, text=True).stdout
    assert "statically linked" in described and "stripped" in described and \
        "not stripped" not in described, described


def test_the_package_ships_the_kit_installer():
    assert (PACKAGE / "setup").read_bytes() == (KIT / "setup").read_bytes()


def test_the_kit_installer_is_the_launcher_with_both_programs():
    setup = (KIT / "setup").read_bytes()
    programs = (KIT / "setup-i386").read_bytes() + (KIT / "setup-x86_64").read_bytes()
    assert setup.startswith(b"#!/bin/sh\n")
    assert setup.endswith(programs)


def selected_entries(pkg, platform_bits):
    """The payload entries an installation with the console tools copies, in archive order."""
    listing = subprocess.run([str(MKPAYLOAD), "--list", str(pkg / "data.zip"), "--components",
                              "2", "--platform", "%x" % platform_bits],
                             capture_output=True, text=True, check=True).stdout.splitlines()
    return [line.split()[1] for line in listing[1:] if line.split()[0] == "yes"]


# The system's own CAPI files, which the installation moves aside and the uninstaller puts back.
SYSTEM_FILES = {"/usr/include/capi20.h": b"/* the system's own header */\n",
                "/usr/lib/libcapi20.so.3": b"the system's own library\n"}
# What stays on purpose after an uninstallation: the log and the lock file.
LEFT_ON_PURPOSE = {"/root/setup.log", "/run/telvar.lock"}

QEMU_I386 = "/usr/bin/qemu-i386-static"
# (kit installer shipped as the package's setup, emulator it starts under or None, machine as
# setarch names it or None, platform bits of the payload listing): the launcher on the x86_64
# machine; the x86_64 program on the same kernel reporting i686, as the processor check sees an
# i386 machine (the launcher would pick the i386 program there, which this kernel cannot start);
# and the i386 program on an i386 machine, its own processor emulated and the kernel reporting
# i686 to the commands it runs.
MACHINES = [
    ("setup", None, None, 0x2),
    ("setup-x86_64", None, "i686", 0x1),
    ("setup-i386", QEMU_I386, "i686", 0x1),
]
RUNS = [  # (level options, stdin)
    ([], b"y\ny\ny\n"),
    (["-s", "-c", "-f"], b""),
]
LANGUAGES = [({}, "en"), ({"LANG": "C.UTF-8"}, "en"), ({"LC_ALL": "POSIX"}, "en")]


@pytest.fixture
def require_root():
    if os.geteuid() != 0:
        pytest.skip("bare roots need root (mount namespace, chroot)")


def package_with_installer(tmp_path, installer):
    """The sample package, or a copy of it shipping another of the kit's installers as setup (its
    checksum line renewed, so the copy is whole as mkpayload --package would write it)."""
    if (KIT / installer).read_bytes() == (PACKAGE / "setup").read_bytes():
        return PACKAGE
    pkg = tmp_path / "pkg"
    shutil.copytree(PACKAGE, pkg)
    shutil.copy2(KIT / installer, pkg / "setup")
    digest = hashlib.sha256((pkg / "setup").read_bytes()).hexdigest()
    sums = (pkg / "SHA256SUMS").read_text()
    (pkg / "SHA256SUMS").write_text(re.sub(r"(?m)^[0-9a-f]{64}(  setup)$", digest + r"\1", sums))
    return pkg


@pytest.mark.parametrize("installer, emulator, machine, platform_bits", MACHINES,
                         ids=["x86_64", "i686", "i386-emulated"])
@pytest.mark.parametrize("options, answers", RUNS, ids=["interactive", "silent"])
@pytest.mark.parametrize("env, lang", LANGUAGES, ids=["no-locale", "C.UTF-8", "POSIX"])
def test_package_installs_and_uninstalls_exactly_in_a_bare_root(tmp_path, require_root,
                                                               installer, emulator, machine,
                                                               platform_bits, options, answers,
                                                               env, lang):
    package = package_with_installer(tmp_path, installer)
    root = BareRoot(str(tmp_path / "bare"), str(package))
    starter = []
    if emulator:
        root.add_program(emulator, emulator)
        starter = [emulator]
    for path, data in SYSTEM_FILES.items():
        root.write(path, data)
    before = root.snapshot()
    tr = catalog(lang).gettext

    installed = root.run([*starter, "/pkg/setup", *options], stdin=answers, machine=machine,
                         env=env)

    assert installed.returncode == 0, installed.stdout + installed.stderr
    assert installed.stderr == b"", installed.stderr.decode("utf-8", "replace")
    names = selected_entries(package, platform_bits)
    assert names, "the payload serves this machine"
    pattern = install_transcript(tr, names, not options, TITLE_PATTERN, kernel_refused=True)
    assert re.fullmatch(pattern, installed.stdout), installed.stdout.decode()
    # The system's files are in the backup tree, the package's in their place; the uninstaller
    # is the installer that ran.
    during = root.snapshot()
    for path in SYSTEM_FILES:
        assert during[path] != before[path], path
    assert Path(root.path(PRODUCT + "/uninstall")).read_bytes() == \
        Path(root.path("/pkg/setup")).read_bytes()
    assert os.listdir(root.path("/tmp")) == []  # the launcher's private directory is gone

    removed = root.run([*starter, PRODUCT + "/uninstall"], machine=machine, env=env)

    assert removed.returncode == 0, removed.stdout + removed.stderr
    assert removed.stderr == b"", removed.stderr.decode("utf-8", "replace")
    assert re.fullmatch(uninstall_transcript(tr, TITLE_PATTERN), removed.stdout), removed.stdout.decode()
    after = root.snapshot()
    changed = {path for path in set(before) | set(after) if before.get(path) != after.get(path)}
    assert changed == LEFT_ON_PURPOSE, sorted(changed)


# Without HOME the account database is not asked (a bare root has none, and a static program
# cannot load its lookup modules): the log goes to the root directory, whatever USER says.
@pytest.mark.parametrize("env", [{"HOME": None}, {"HOME": None, "USER": "root"},
                                 {"HOME": "relative"}], ids=["unset", "unset-with-USER", "relative"])
def test_without_home_the_log_goes_to_the_root_directory(tmp_path, require_root, env):
    root = BareRoot(str(tmp_path), str(PACKAGE))

    installed = root.run(["/pkg/setup", "-q", "-c", "-f"], env=env)

    assert installed.returncode == 0, installed.stdout + installed.stderr
    assert installed.stdout == b"" and installed.stderr == b""
    log = Path(root.path("/setup.log")).read_text()
    assert "--- Installer started on " in log, log
    assert not Path(root.path("/root/setup.log")).exists()


# The launcher's copy goes however the system around it is: (case, tmpfs mounts). Without /proc
# (a chroot) the program knows its copy by the path it was started from; a /tmp too small for the
# program (a full disk) is passed over for /var/tmp, and the failed copy is not left there.
SURROUNDINGS = [
    ("no-proc", [("/proc", "size=4k")]),
    ("full-tmp", [("/tmp", "size=1m")]),
]


@pytest.mark.parametrize("case, tmpfs", SURROUNDINGS, ids=[row[0] for row in SURROUNDINGS])
def test_the_launchers_copy_goes_whatever_the_surroundings(tmp_path, require_root, case, tmpfs):
    root = BareRoot(str(tmp_path), str(PACKAGE))

    installed = root.run(["/pkg/setup", "-q", "-c", "-f"], tmpfs=tmpfs)

    assert installed.returncode == 0, installed.stdout + installed.stderr
    assert installed.stdout == b"" and installed.stderr == b""
    assert os.listdir(root.path("/tmp")) == [] and os.listdir(root.path("/var/tmp")) == []
    assert Path(root.path("/root/setup.log")).read_text().count("PostInstall finished") == 1


NOT_STATIC = ("setup is not a static program: it needs the dynamic loader and shared libraries, "
              "which the machines the package is for may lack")
NOT_ON_X86_64 = "setup cannot start on x86_64 machines, which the payload serves"
NOT_ON_I386 = "setup cannot start on i386 machines, which the payload serves"
CHANGED = "setup does not match SHA256SUMS"
# (installer put into the sample package, the findings of --check)
INSTALLERS = [
    ("kit/setup", []),
    ("kit/setup-x86_64", [NOT_ON_I386]),
    ("kit/setup-i386", [NOT_ON_X86_64]),
    ("setup", [NOT_STATIC, NOT_ON_I386]),  # the build's own, dynamic x86_64
    ("sample-payload/tools/telctl", ["setup is not a program"]),  # a shell script
]


@pytest.mark.parametrize("installer, findings", INSTALLERS, ids=[row[0] for row in INSTALLERS])
def test_check_reports_an_installer_that_would_not_start_where_the_payload_serves(
        tmp_path, installer, findings):
    pkg = tmp_path / "pkg"
    shutil.copytree(PACKAGE, pkg)
    source = BUILD / installer
    same = source.read_bytes() == (pkg / "setup").read_bytes()
    shutil.copy(source, pkg / "setup")

    result = subprocess.run([str(MKPAYLOAD), "--check", str(pkg)], capture_output=True,
                            text=True, timeout=120)

    expected = findings + ([] if same else [CHANGED])
    assert sorted(result.stdout.splitlines()[:-1]) == sorted(
        "mkpayload: %s: %s" % (pkg, finding) for finding in expected)
    assert result.returncode == (1 if expected else 0)


SOURCE = Path(__file__).resolve().parents[2]


def launcher_of(tmp_path, **programs):
    """A launcher assembled as the kit assembles it, from the given programs."""
    out = tmp_path / "launcher"
    subprocess.run(["sh", str(SOURCE / "cmake/assemble-launcher.sh"),
                    str(SOURCE / "cmake/launcher.sh.in"), str(out),
                    *("%s=%s" % item for item in programs.items())], check=True)
    return out.read_bytes()


# (case, the package's setup made from the kit, the findings of --check besides CHANGED)
LAUNCHERS = [
    ("dynamic-program-as-i386",
     lambda tmp: launcher_of(tmp, x86_64=KIT / "setup-x86_64", i386=BUILD / "setup"),
     ["setup: the i386 program is code for another machine", NOT_STATIC, NOT_ON_I386]),
    ("x86_64-only",
     lambda tmp: launcher_of(tmp, x86_64=KIT / "setup-x86_64"), [NOT_ON_I386]),
    ("cut-short",
     lambda tmp: (KIT / "setup").read_bytes()[:-1000],
     ["setup: the file ends 1000 bytes before its last program does: it is cut short"]),
]


@pytest.mark.parametrize("case, make, findings", LAUNCHERS, ids=[row[0] for row in LAUNCHERS])
def test_check_reads_the_launchers_programs(tmp_path, case, make, findings):
    pkg = tmp_path / "pkg"
    shutil.copytree(PACKAGE, pkg)
    (pkg / "setup").write_bytes(make(tmp_path))

    result = subprocess.run([str(MKPAYLOAD), "--check", str(pkg)], capture_output=True,
                            text=True, timeout=120)

    assert sorted(result.stdout.splitlines()[:-1]) == sorted(
        "mkpayload: %s: %s" % (pkg, finding) for finding in findings + [CHANGED])
    assert result.returncode == 1
