# mkpayload as a redistributor runs it, and the sample package the build makes with it.
# Needs no sandbox: mkpayload only reads its sources and writes into a scratch directory.
import os
import re
import shutil
import stat
import struct
import subprocess
import time
import zipfile
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("SETUP_BUILD_DIR", REPO / "build"))
MKPAYLOAD = BUILD / "mkpayload"
PACKAGE = BUILD / "package"


def mkpayload(*args, cwd=None):
    return subprocess.run([str(MKPAYLOAD), *map(str, args)], cwd=cwd, capture_output=True,
                          text=True, timeout=60)


def write(path, content, mode=0o644):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(content if isinstance(content, bytes) else content.encode())
    path.chmod(mode)
    return path


@pytest.fixture
def sources(tmp_path):
    write(tmp_path / "src/driver/linux.c", "int telmod;\n" * 200)
    write(tmp_path / "src/tools/telconf", "#!/bin/sh\necho telconf\n", 0o755)
    write(tmp_path / "src/base32.o", b"\x7fELF32")
    write(tmp_path / "src/base64.o", b"\x7fELF64")
    os.utime(tmp_path / "src/driver/linux.c", (1_600_000_000, 1_600_000_000))
    return tmp_path / "src"


def test_builds_an_archive_that_zip_readers_see_as_the_manifest_says(tmp_path, sources):
    manifest = write(tmp_path / "payload.manifest",
                     "# sample\n"
                     "4 1 0 driver/linux.c\n"
                     "1 2 0 tools/telconf\n"
                     "4 1 1 base32.o telmodbase.o\n"
                     "4 1 2 base64.o telmodbase.o\n")
    (tmp_path / "out").mkdir()
    result = mkpayload("--root", sources, "-o", tmp_path / "out/data.zip", manifest, cwd=tmp_path)
    assert result.returncode == 0, result.stderr
    assert result.stdout == f"mkpayload: wrote {tmp_path}/out/data.zip with 4 entries\n"
    with zipfile.ZipFile(tmp_path / "out/data.zip") as archive:
        infos = archive.infolist()
        assert [i.filename for i in infos] == [
            "4/1/0/linux.c", "1/2/0/telconf", "4/1/1/telmodbase.o", "4/1/2/telmodbase.o"]
        modes = [i.external_attr >> 16 for i in infos]
        assert [stat.S_IMODE(m) for m in modes] == [0o644, 0o755, 0o644, 0o644]
        assert all(stat.S_ISREG(m) for m in modes)
        assert infos[0].compress_type == zipfile.ZIP_DEFLATED
        assert infos[0].compress_size < infos[0].file_size
        assert archive.read("4/1/0/linux.c") == b"int telmod;\n" * 200
        assert archive.read("4/1/1/telmodbase.o") == b"\x7fELF32"
        assert archive.testzip() is None
    # Zip keeps local time in two-second steps.
    assert infos[0].date_time == time.localtime(1_600_000_000)[:6]
    assert [p.name for p in (tmp_path / "out").iterdir()] == ["data.zip"]


def test_refuses_a_bad_manifest_naming_each_line_and_writes_nothing(tmp_path, sources):
    manifest = write(sources / "payload.manifest",
                     "4 1 0 driver/linux.c\n"
                     "9 1 0 driver/linux.c\n"
                     "4 x 0 driver/linux.c\n"
                     "\n"
                     "4 1 0 driver/linux.c sub/linux.c\n"
                     "1 2 0 tools/missing\n"
                     "4 1 0 driver/linux.c " + "y" * 256 + "\n")
    old = write(tmp_path / "data.zip", b"previous archive")
    result = mkpayload("-o", old, manifest)  # sources beside the manifest
    assert result.returncode == 1
    assert result.stdout == ""
    assert result.stderr.splitlines() == [
        f"mkpayload: {manifest}:2: unknown directory number '9' (0 working directory,"
        " 1 product directory, 2 de, 3 en, 4 build)",
        f"mkpayload: {manifest}:3: component bits 'x' are not hexadecimal",
        f"mkpayload: {manifest}:5: name 'sub/linux.c' contains '/'; an entry always lands"
        " directly in its target directory",
        f"mkpayload: {manifest}:6: source file {sources}/tools/missing: No such file or directory",
        f"mkpayload: {manifest}:7: name '{'y' * 256}' has 256 bytes; a file name has at most 255",
        f"mkpayload: {old} not written",
    ]
    assert old.read_bytes() == b"previous archive"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["data.zip", "src"]


def test_help_and_version_go_to_standard_output():
    help_run = mkpayload("--help")
    assert (help_run.returncode, help_run.stderr) == (0, "")
    assert help_run.stdout.startswith("Usage: mkpayload [OPTION]... MANIFEST\n")
    assert "--package=DIR" in help_run.stdout and "--check=DIR" in help_run.stdout
    version = mkpayload("--version", "--bogus")  # answered before anything else is looked at
    assert (version.returncode, version.stderr) == (0, "")
    assert re.fullmatch(r"mkpayload \d+\.\d+\.\d+-g[0-9a-f]{8}\n", version.stdout), version.stdout


# Each misuse: the arguments, the exact first line on standard error and the exit status. Usage
# errors (2) are one line and the hint; refusals (1) name the file and the system's reason.
MISUSES = [
    ([], "mkpayload: no MANIFEST given", 2),
    (["--bogus", "m"], "mkpayload: unknown option '--bogus'", 2),
    (["-x", "m"], "mkpayload: unknown option '-x'", 2),
    (["--root"], "mkpayload: option '--root' needs an argument", 2),
    (["--list=yes", "a.zip"], "mkpayload: option '--list' takes no argument", 2),
    (["a.manifest", "b.manifest"], "mkpayload: unexpected argument 'b.manifest'", 2),
    (["--components", "3", "m"], "mkpayload: --components goes with --list only", 2),
    (["--list", "--root", "x", "a.zip"], "mkpayload: --root does not go with --list", 2),
    (["--list", "--check", "pkg", "a.zip"], "mkpayload: --list and --check do not go together", 2),
    (["--list", "--platform", "zz", "a.zip"], "mkpayload: --platform takes hexadecimal bits, not 'zz'",
     2),
    (["--list", "--platform", "3", "a.zip"], "mkpayload: --platform: platform bits '3' need both"
     " i386 and x86_64, which no system has", 2),
    (["--list", "--components", "8", "a.zip"], "mkpayload: --components: component bits '8' name"
     " an unknown component (1 driver, 2 console tools, 4 GUI tools)", 2),
    (["--package", "pkg", "--title", "Acme"], "mkpayload: --package needs --manifest MANIFEST", 2),
    (["--list", "nothere.zip"], "mkpayload: nothere.zip: No such file or directory", 1),
    (["--check", "nothere"], "mkpayload: nothere: No such file or directory", 1),
    (["nonexist.manifest"], "mkpayload: nonexist.manifest: No such file or directory", 1),
    (["-o", "pkg/data.zip", "good.manifest"],
     "mkpayload: cannot create pkg/data.zip: No such file or directory", 1),
    (["empty.manifest"], "mkpayload: empty.manifest: no entries; an empty payload installs nothing",
     1),
    (["cwd.manifest"], "mkpayload: cwd.manifest:1: directory 0 is the installer's working"
     " directory, which has no place in a package (--allow-working-directory lets it in)", 1),
    (["--package", "pkg", "--manifest", "good.manifest", "--title", "Acme $HOME"],
     "mkpayload: a title is one line without tabs, '$' or '\\', which the installer's reader"
     " would change", 1),
    (["--package", "pkg", "--manifest", "good.manifest", "--title", " Acme"],
     "mkpayload: the installer would read the title ' Acme' as 'Acme'", 1),
]


@pytest.mark.parametrize("args, first_line, status", MISUSES,
                         ids=[" ".join(a) or "no-arguments" for a, _, _ in MISUSES])
def test_misuse_gets_one_precise_diagnostic(tmp_path, args, first_line, status):
    write(tmp_path / "linux.c", "int x;\n")
    write(tmp_path / "good.manifest", "4 1 0 linux.c\n")
    write(tmp_path / "empty.manifest", "# nothing yet\n")
    write(tmp_path / "cwd.manifest", "0 1 0 linux.c\n")
    before = sorted(p.name for p in tmp_path.iterdir())
    result = mkpayload(*args, cwd=tmp_path)
    assert result.returncode == status, result.stderr
    assert result.stdout == ""
    lines = result.stderr.splitlines()
    assert lines[0] == first_line
    if status == 2:
        assert lines[1:] == ["Try 'mkpayload --help' for more information."]
    assert sorted(p.name for p in tmp_path.iterdir()) == before


def test_list_shows_targets_and_the_installers_selection(tmp_path, sources):
    manifest = write(tmp_path / "payload.manifest",
                     "4 1 0 driver/linux.c\n1 2 0 tools/telconf\n4 1 1 base32.o telmodbase.o\n"
                     "4 1 2 base64.o telmodbase.o\n")
    assert mkpayload("--root", sources, "-o", tmp_path / "data.zip", manifest).returncode == 0

    plain = mkpayload("--list", tmp_path / "data.zip")
    assert plain.returncode == 0, plain.stderr
    lines = plain.stdout.splitlines()
    assert lines[0].split() == ["ENTRY", "TARGET", "COMPONENTS", "PLATFORM", "MODE", "SIZE",
                                "TIME"]
    assert lines[-1] == "4 entries"
    assert lines[2].split()[:6] == ["1/2/0/telconf", "/usr/lib/telvar/telconf", "console",
                                    "any", "rwxr-xr-x", "23"]

    selected = mkpayload("--list", tmp_path / "data.zip", "--components", "1", "--platform", "1")
    assert selected.returncode == 0, selected.stderr
    rows = [line.split()[:3] for line in selected.stdout.splitlines()[1:-1]]
    assert rows == [
        ["yes", "4/1/0/linux.c", "/usr/lib/telvar/build/linux.c"],
        ["no", "1/2/0/telconf", "/usr/lib/telvar/telconf"],
        ["yes", "4/1/1/telmodbase.o", "/usr/lib/telvar/build/telmodbase.o"],
        ["no", "4/1/2/telmodbase.o", "/usr/lib/telvar/build/telmodbase.o"],
    ]
    assert selected.stdout.splitlines()[-1] == (
        "4 entries, 2 selected for components 1 and platform 1")


def test_check_and_list_flag_a_link_entry_that_zip_writers_store(tmp_path):
    """bsdtar, like zip -y, keeps a library's version link as a link entry; the installer
    installs only regular files."""
    top = tmp_path / "tree"
    write(top / "1/7/0/libcapi20.so.3", b"\x7fELF library", 0o755)
    (top / "1/7/0/libcapi20.so.2").symlink_to("libcapi20.so.3")
    (tmp_path / "pkg").mkdir()
    subprocess.run(["bsdtar", "--format", "zip", "--no-recursion", "-cf",
                    str(tmp_path / "pkg/data.zip"), "1/7/0/libcapi20.so.3",
                    "1/7/0/libcapi20.so.2"], cwd=top, check=True)

    check = mkpayload("--check", tmp_path / "pkg")
    assert check.returncode == 1
    entries = [line for line in check.stdout.splitlines() if ": data.zip: entry " in line]
    assert entries == [
        f"mkpayload: {tmp_path}/pkg: data.zip: entry 1/7/0/libcapi20.so.2 is stored as a symbolic"
        " link, and the installer installs only regular files; the installer refuses the payload"
        " before it changes anything"]

    listing = mkpayload("--list", tmp_path / "pkg/data.zip")
    assert listing.returncode == 0, listing.stderr
    rows = {line.split()[0]: line for line in listing.stdout.splitlines()[1:-1]}
    assert "(no target: a symbolic link, the installer refuses it)" in rows["1/7/0/libcapi20.so.2"]
    assert "/usr/lib/telvar/libcapi20.so.3" in rows["1/7/0/libcapi20.so.3"]


def test_list_refuses_what_is_not_an_archive(tmp_path):
    bad = write(tmp_path / "data.zip", "not a zip\n")
    result = mkpayload("--list", bad)
    assert result.returncode == 1
    assert result.stderr == f"mkpayload: {bad} is not a readable zip archive\n"


# --- the sample package -------------------------------------------------------------------------

def elf_header(data):
    """(class bits, type, machine) of an ELF file: 32/64, 1 relocatable / 3 shared, 3 i386 / 62
    x86-64."""
    assert data[:4] == b"\x7fELF"
    bits = {1: 32, 2: 64}[data[4]]
    elf_type, machine = struct.unpack_from("<HH", data, 16)
    return bits, elf_type, machine


@pytest.fixture(scope="module")
def sample():
    if not (PACKAGE / "data.zip").exists():
        pytest.fail(f"{PACKAGE}/data.zip is missing: the default build makes it")
    with zipfile.ZipFile(PACKAGE / "data.zip") as archive:
        yield {info.filename: (info, archive.read(info)) for info in archive.infolist()}


def test_sample_package_directory_is_complete():
    assert os.access(PACKAGE / "setup", os.X_OK)
    # The kit's installer: the launcher carrying the stripped static builds (test_static_kit.py
    # checks the ELF files and test_launcher.py the launcher).
    setup = (PACKAGE / "setup").read_bytes()
    assert setup == (BUILD / "kit/setup").read_bytes()
    assert setup.startswith(b"#!/bin/sh\n")
    assert setup.endswith((BUILD / "kit/setup-i386").read_bytes() +
                          (BUILD / "kit/setup-x86_64").read_bytes())
    sections = subprocess.run(["readelf", "-S", str(BUILD / "kit/setup-x86_64")],
                              capture_output=True, text=True, check=True).stdout
    assert ".text" in sections and ".symtab" not in sections
    for lang in ("de", "en"):
        catalog = f"{lang}/setup.mo"
        assert (PACKAGE / catalog).read_bytes() == (BUILD / catalog).read_bytes()
    assert (PACKAGE / "oeminfo.dat").read_text() == "[OEM]\nAppTitle=Telvar ISDN Sample\n"
    check = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=PACKAGE,
                           capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr
    assert sorted(check.stdout.splitlines()) == [
        "data.zip: OK", "de/setup.mo: OK", "en/setup.mo: OK", "oeminfo.dat: OK", "setup: OK"]


def test_sample_payload_covers_directories_components_and_platform_rules(sample):
    names = {name.split("/", 3)[3]: name for name in sample}
    fields = [[int(n, 16) for n in name.split("/")[:3]] for name in sample]
    assert {d for d, _, _ in fields} == {1, 2, 3, 4}
    assert {bit for _, c, _ in fields for bit in (1, 2, 4) if c & bit} == {1, 2, 4}
    assert {bit for _, _, p in fields for bit in (1, 2, 4, 8) if p & bit} == {1, 2, 4, 8}
    assert {"linux.c", "linux.h", "telmodbase.o", "capi20.h", "libcapi20.so.2", "libcapi20.so.3",
            "libcapi20_64.so.2", "libcapi20_64.so.3", "telctl", "telconf",
            "telwatch"} <= set(names)
    for tool in ("1/2/0/telconf", "1/2/0/telwatch", "1/1/0/telctl", "1/4/8/telpanel"):
        assert tool in sample
        assert stat.S_IMODE(sample[tool][0].external_attr >> 16) == 0o755, tool
    for build_file in ("linux.c", "linux.h", "telmodbase.o", "capi20.h"):
        assert names[build_file].startswith("4/")


def test_sample_binaries_are_what_their_entries_promise(sample):
    assert elf_header(sample["4/1/2/telmodbase.o"][1]) == (64, 1, 62)
    assert elf_header(sample["4/1/1/telmodbase.o"][1]) == (32, 1, 3)
    for version in (2, 3):
        assert elf_header(sample[f"1/7/0/libcapi20.so.{version}"][1]) == (32, 3, 3)
        assert elf_header(sample[f"1/7/2/libcapi20_64.so.{version}"][1]) == (64, 3, 62)
    linux_c = sample["4/1/0/linux.c"][1].decode()
    assert "telmodbase_fcs16(" in linux_c and "MODULE_LICENSE(" in linux_c


@pytest.mark.skipif(shutil.which("readelf") is None, reason="readelf (binutils) not installed")
def test_sample_libraries_carry_the_soname_programs_ask_for(tmp_path, sample):
    for name in ("libcapi20.so.2", "libcapi20.so.3", "libcapi20_64.so.2", "libcapi20_64.so.3"):
        entry = next(n for n in sample if n.endswith("/" + name))
        library = write(tmp_path / name, sample[entry][1], 0o755)
        dynamic = subprocess.run(["readelf", "-d", library], capture_output=True, text=True).stdout
        soname = "libcapi20.so." + name[-1]
        assert f"Library soname: [{soname}]" in dynamic, name


@pytest.mark.skipif(shutil.which("gcc") is None, reason="gcc not installed")
def test_sample_64_bit_library_serves_a_program(tmp_path, sample):
    libdir = tmp_path / "lib"
    write(libdir / "libcapi20.so.3", sample["1/7/2/libcapi20_64.so.3"][1], 0o755)
    (libdir / "libcapi20.so").symlink_to("libcapi20.so.3")
    header = write(tmp_path / "include/capi20.h", sample["4/7/0/capi20.h"][1])
    program = write(tmp_path / "probe.c",
                    "#include <stdio.h>\n#include <capi20.h>\n"
                    "int main(void) { char m[64]; struct capi20_version v;\n"
                    "  if (capi20_get_manufacturer(0, m, sizeof m) || capi20_get_version(0, &v))"
                    " return 1;\n"
                    "  printf(\"%s %u.%u %u\\n\", m, v.capi_major, v.capi_minor,"
                    " capi20_interface());\n"
                    "  return capi20_get_version(9, &v) == CAPI20_ERR_ILLEGAL_CONTROLLER"
                    " ? 0 : 1; }\n")
    subprocess.run(["gcc", "-I", header.parent, program, "-L", libdir, "-lcapi20",
                    "-o", tmp_path / "probe"], check=True)
    run = subprocess.run([tmp_path / "probe"], env={"LD_LIBRARY_PATH": str(libdir)},
                         capture_output=True, text=True)
    assert run.returncode == 0
    assert run.stdout == "Telvar ISDN sample 2.0 3\n"


@pytest.mark.skipif(shutil.which("gcc") is None, reason="gcc not installed")
def test_sample_driver_core_passes_the_frame_check_its_module_runs(tmp_path):
    # The module refuses to load unless the core computes the HDLC check value; run the same
    # check on the core's source in user space.
    driver = REPO / "sample/driver"
    program = write(tmp_path / "check.c",
                    '#include "linux.h"\n'
                    "int main(void) { return (telmodbase_fcs16(TELMODBASE_FCS_INIT,"
                    ' (const unsigned char *)"123456789", 9) ^ 0xffffu)'
                    " != TELMODBASE_FCS_CHECK; }\n")
    subprocess.run(["gcc", "-D_DRV_LINUX_", "-I", driver, program, driver / "telmodbase.c",
                    "-o", tmp_path / "check"], check=True)
    assert subprocess.run([tmp_path / "check"]).returncode == 0


def test_sample_tools_run(tmp_path, sample):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TELVAR_DIR": str(tmp_path / "none")}
    runs = {
        "1/2/0/telconf": ([], "Module built:"),
        "1/2/0/telwatch": (["-n", "1", "-i", "0"], "module "),
        "1/1/0/telctl": (["-u"], "telctl: "),
        "1/4/8/telpanel": ([], "Telvar ISDN panel"),
    }
    for entry, (args, expected) in runs.items():
        tool = write(tmp_path / entry.replace("/", "_"), sample[entry][1], 0o755)
        run = subprocess.run([tool, *args], env=env, capture_output=True, text=True, timeout=30)
        assert run.returncode == 0, (entry, run.stderr)
        assert expected in run.stdout, entry
    quiet = subprocess.run([tmp_path / "1_1_0_telctl", "-u", "-q"], env=env, capture_output=True,
                           text=True)
    assert (quiet.returncode, quiet.stdout) == (0, "")
