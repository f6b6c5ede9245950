# mkpayload at the edges of what a redistributor hands it: arguments that are no text, manifest
# lines with bytes a text file should not hold, package directories that already hold something,
# FIFOs where --check reads, and titles the installer would show otherwise.
# Only the title's banner needs the sandbox; the rest runs mkpayload in tmp_path.
import hashlib
import os
import re
import shutil
import subprocess
import zipfile
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("SETUP_BUILD_DIR", REPO / "build"))
MKPAYLOAD = BUILD / "mkpayload"
STAGE = BUILD / "sample-payload"
MANIFEST = REPO / "sample/payload.manifest"
SUFFIX = r" \d+\.\d+\.\d+-g[0-9a-f]{8}"


def mkpayload(*args, timeout=60):
    """Runs mkpayload; arguments may be bytes, as a shell passes them."""
    argv = [bytes(MKPAYLOAD)] + [a if isinstance(a, bytes) else os.fsencode(str(a)) for a in args]
    return subprocess.run(argv, capture_output=True, timeout=timeout)


def build_package(pkg, title="Acme ISDN", root=STAGE):
    return mkpayload("--package", pkg, "--manifest", MANIFEST, "--title", title, "--root", root)


def digests(pkg):
    return {name: hashlib.sha256((pkg / name).read_bytes()).hexdigest()
            for name in ("data.zip", "setup", "de/setup.mo", "en/setup.mo", "oeminfo.dat")}


def write_checksums(pkg, extra=()):
    lines = [f"{digest}  {name}\n" for name, digest in digests(pkg).items()]
    lines += [f"{hashlib.sha256(b'').hexdigest()}  {name}\n" for name in extra]
    (pkg / "SHA256SUMS").write_text("".join(lines))


# An argument whose bytes are not text in the locale is read as an empty string; an empty --root
# means "the manifest's directory", so a stale copy of the sources beside the manifest would be
# packed in place of the staging tree the redistributor named, with status 0.
@pytest.mark.parametrize("locale", ["C.UTF-8", "C"])
def test_a_root_that_is_no_text_never_falls_back_to_the_manifests_directory(tmp_path, locale):
    root = os.fsencode(str(tmp_path)) + b"/stage-B\xfchne"  # Latin-1, as an old tree names it
    os.mkdir(root)
    with open(root + b"/telconf", "wb") as staged:
        staged.write(b"staged\n")
    (tmp_path / "telconf").write_bytes(b"stale copy beside the manifest\n")
    (tmp_path / "payload.manifest").write_text("1 2 0 telconf\n")
    out = tmp_path / "data.zip"

    env = dict(os.environ, LC_ALL=locale)
    result = subprocess.run([bytes(MKPAYLOAD), b"--root", root, b"-o", bytes(out),
                             bytes(tmp_path / "payload.manifest")],
                            capture_output=True, timeout=60, env=env)

    if result.returncode == 0:
        with zipfile.ZipFile(out) as archive:
            assert archive.read("1/2/0/telconf") == b"staged\n", result.stderr
    else:
        assert not out.exists()


# A NUL byte ends the path the system is asked for: the line names one source and another is
# packed under the line's name.
def test_a_source_with_a_nul_byte_is_refused_not_cut_short(tmp_path):
    (tmp_path / "telconf").write_bytes(b"the console tool\n")
    (tmp_path / "payload.manifest").write_bytes(b"1 2 0 telconf\x00.orig telwatch\n")
    out = tmp_path / "data.zip"

    result = mkpayload("-o", out, tmp_path / "payload.manifest")

    assert result.returncode == 1, result.stdout
    assert b"payload.manifest:1:" in result.stderr
    assert not out.exists()


# "Everything is checked before the first file is written": an entry that --package will not
# replace must stop it before the payload of a package that stood whole is replaced.
@pytest.mark.parametrize("in_the_way", ["setup", "oeminfo.dat", "SHA256SUMS"])
def test_an_entry_in_the_way_stops_the_package_before_anything_is_replaced(tmp_path, in_the_way):
    pkg = tmp_path / "pkg"
    assert build_package(pkg).returncode == 0
    before = (pkg / "data.zip").read_bytes()
    (pkg / in_the_way).unlink()
    (pkg / in_the_way).mkdir()
    stage = tmp_path / "stage"
    shutil.copytree(STAGE, stage)
    with open(stage / "driver/linux.c", "a") as source:
        source.write("/* the next release */\n")

    result = build_package(pkg, root=stage)

    assert result.returncode == 1
    assert f"{pkg}/{in_the_way} is neither a regular file".encode() in result.stderr
    assert (pkg / "data.zip").read_bytes() == before


# --check reads SHA256SUMS and every file it names: a FIFO there (a package unpacked from
# somewhere else may hold one) must be reported, not waited on for ever.
@pytest.mark.parametrize("fifo", ["SHA256SUMS", "README"])
def test_check_reports_a_fifo_instead_of_hanging(tmp_path, fifo):
    pkg = tmp_path / "pkg"
    assert build_package(pkg).returncode == 0
    if fifo != "SHA256SUMS":
        write_checksums(pkg, extra=[fifo])
    else:
        (pkg / fifo).unlink()
    os.mkfifo(pkg / fifo)

    try:
        result = mkpayload("--check", pkg, timeout=20)
    except subprocess.TimeoutExpired:
        result = None
    assert result is not None, f"--check still waits on the FIFO {fifo} after 20 s"
    assert result.returncode == 1
    assert fifo.encode() in result.stdout


# The installer's banner and closing lines show the title with its placeholders expanded: a
# name in angle brackets that is no placeholder is dropped. --package refuses what the
# installer's reader would change; what its expansion would change must not pass either.
def test_the_title_package_accepts_is_the_title_the_installer_shows(tmp_path, sandbox):
    title = "Acme ISDN <PCI> 2"
    built = build_package(tmp_path / "pkg", title=title)
    if built.returncode != 0:
        assert not (tmp_path / "pkg/oeminfo.dat").exists()
        return
    pkg = sandbox.package(oeminfo=(tmp_path / "pkg/oeminfo.dat").read_text())

    # -r names the directory whose oeminfo.dat the checks read the title from again.
    shown = sandbox.run([pkg + "/setup", "-r", pkg], user="nobody")

    first = shown.stdout.split("\n", 1)[0]
    assert re.fullmatch(re.escape(title) + SUFFIX + " Installer", first), first


# --check calls a package ready only when its oeminfo.dat gives the installer the title: an
# empty one, or one its reader or expansion changes, is what --package itself refuses.
@pytest.mark.parametrize("line", ["AppTitle=", "AppTitle=$HOME ISDN", "AppTitle=Acme <PCI> ISDN"],
                         ids=["empty", "variable", "placeholder"])
def test_check_finds_a_title_that_the_installer_would_not_show(tmp_path, line):
    pkg = tmp_path / "pkg"
    assert build_package(pkg).returncode == 0
    (pkg / "oeminfo.dat").write_text(f"[OEM]\n{line}\n")
    write_checksums(pkg)

    result = mkpayload("--check", pkg)

    assert result.returncode == 1, result.stdout.decode()
    assert b"oeminfo.dat" in result.stdout


# SHA256SUMS is in the format of "sha256sum -c", which takes lines ending in CR LF (a list that
# went through a Windows checkout) as well: such a package is whole, and --check must not call
# its existing files missing.
def test_check_takes_checksum_lines_as_sha256sum_does(tmp_path):
    pkg = tmp_path / "pkg"
    assert build_package(pkg).returncode == 0
    sums = pkg / "SHA256SUMS"
    sums.write_bytes(sums.read_bytes().replace(b"\n", b"\r\n"))
    if shutil.which("sha256sum"):
        assert subprocess.run(["sha256sum", "-c", "--quiet", "SHA256SUMS"], cwd=pkg).returncode == 0

    result = mkpayload("--check", pkg)

    assert result.stdout.decode().splitlines() == [
        f"mkpayload: {pkg}: ready to ship: nothing lacking for 6 platforms and 3 component choices"]
    assert result.returncode == 0


# An entry the installer's reader refuses by its directory record alone (bzip2 as Python's
# zipfile and zip -Z write it) is named as one the installer refuses before it changes anything.
def test_check_names_an_entry_the_installer_cannot_read(tmp_path):
    pkg = tmp_path / "pkg"
    assert build_package(pkg).returncode == 0
    with zipfile.ZipFile(pkg / "data.zip") as archive:
        entries = [(info, archive.read(info)) for info in archive.infolist()]
    with zipfile.ZipFile(pkg / "data.zip", "w") as archive:
        for info, data in entries:
            info.compress_type = zipfile.ZIP_BZIP2 if info.filename == "4/1/0/linux.c" \
                else zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
    write_checksums(pkg)

    result = mkpayload("--check", pkg)

    assert result.returncode == 1, result.stdout.decode()
    assert (f"mkpayload: {pkg}: data.zip: entry 4/1/0/linux.c is stored in a way the installer "
            "cannot read (another compression method than deflate, encryption, or sizes the "
            "archive cannot hold); the installer refuses the payload before it changes "
            "anything").encode() in result.stdout.splitlines()
