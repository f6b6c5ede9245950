# mkpayload --package and --check as a redistributor runs them: the sample package built from
# build/sample-payload, then spoilt one required file at a time. Needs no sandbox.
import os
import subprocess
import zipfile
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("SETUP_BUILD_DIR", REPO / "build"))
MKPAYLOAD = BUILD / "mkpayload"
STAGE = BUILD / "sample-payload"
MANIFEST = REPO / "sample/payload.manifest"

I386 = ["i386", "i386+GTK1.2", "i386+GTK2"]
X86_64 = ["x86_64", "x86_64+GTK1.2", "x86_64+GTK2"]
CHOICES = ["driver", "console tools", "graphical tools"]


def per(platforms, choices, text):
    return [f"platform {p}, {c}: {text}" for p in platforms for c in choices]


def mkpayload(*args):
    return subprocess.run([str(MKPAYLOAD), *map(str, args)], capture_output=True, text=True,
                          timeout=120)


def package(tmp_path, dropped_source=None):
    """The sample package written by --package, without the manifest line of dropped_source."""
    lines = MANIFEST.read_text().splitlines(keepends=True)
    kept = [line for line in lines if dropped_source is None or dropped_source not in line.split()]
    assert len(kept) == len(lines) - (dropped_source is not None)
    manifest = tmp_path / "payload.manifest"
    manifest.write_text("".join(kept))
    result = mkpayload("--package", tmp_path / "pkg", "--manifest", manifest,
                       "--title", "Acme ISDN", "--root", STAGE)
    return tmp_path / "pkg", result


# Each row: the manifest line or the package file taken away, and every finding of --check.
ROWS = [
    ("clean", None, None, []),
    ("no setup", None, "setup", ["setup missing"]),
    ("no German catalog", None, "de/setup.mo", ["de/setup.mo missing"]),
    ("no title", None, "oeminfo.dat", ["oeminfo.dat missing"]),
    ("no payload", None, "data.zip", ["data.zip missing"]),
    ("no checksums", None, "SHA256SUMS", ["SHA256SUMS missing"]),
    ("no 64-bit library 3", "capi/libcapi20_64.so.3", None,
     per(X86_64, CHOICES,
         "libcapi20_64.so.3 missing (the link /usr/lib/libcapi20.so.3 would dangle)")),
    ("no 32-bit library 2", "capi/libcapi20.so.2", None,
     per(I386, CHOICES, "libcapi20.so.2 missing (the link /usr/lib/libcapi20.so.2 would dangle)")
     + per(X86_64, CHOICES,
           "libcapi20.so.2 missing (the link /usr/lib32/libcapi20.so.2 would dangle)")),
    ("no header", "capi/capi20.h", None,
     per(I386 + X86_64, CHOICES, "no capi*.h in /usr/lib/telvar/build (the system's CAPI headers"
         " would be moved aside with nothing in their place)")),
    ("no i386 driver core", "driver/telmodbase32.o", None,
     per(I386, ["driver"],
         "telmodbase.o missing from /usr/lib/telvar/build (the module cannot be built)")),
    ("no driver header", "driver/linux.h", None,
     per(I386 + X86_64, ["driver"],
         "linux.h missing from /usr/lib/telvar/build (the module cannot be built)")),
    ("no telwatch", "tools/telwatch", None,
     per(I386 + X86_64, ["console tools"], "telwatch missing (no link /usr/bin/telwatch)")),
]


@pytest.mark.parametrize("dropped_source, removed_file, findings",
                         [row[1:] for row in ROWS], ids=[row[0] for row in ROWS])
def test_check_names_what_each_machine_and_choice_lacks(tmp_path, dropped_source, removed_file,
                                                        findings):
    pkg, written = package(tmp_path, dropped_source)
    assert written.stdout.splitlines()[0] == (
        f"mkpayload: wrote {pkg}: data.zip with {15 if dropped_source else 16} entries, setup,"
        " de/setup.mo, en/setup.mo, oeminfo.dat, SHA256SUMS")
    if removed_file:
        (pkg / removed_file).unlink()

    result = mkpayload("--check", pkg)

    lines = result.stdout.splitlines()
    assert sorted(lines[:-1]) == sorted(f"mkpayload: {pkg}: {finding}" for finding in findings)
    if findings:
        problems = "1 problem" if len(findings) == 1 else f"{len(findings)} problems"
        assert lines[-1] == f"mkpayload: {pkg}: not ready to ship: {problems}"
        assert result.returncode == 1
    else:
        assert lines[-1] == (f"mkpayload: {pkg}: ready to ship: nothing lacking for 6 platforms"
                             " and 3 component choices")
        assert result.returncode == 0
        # --package ran the same check and ended as it does.
        assert written.stdout.splitlines()[1:] == lines and written.returncode == 0
    assert result.stderr == ""


# A catalog cut short keeps its magic number; the installer would take it for a missing one.
def test_check_finds_a_damaged_catalog(tmp_path):
    pkg, _ = package(tmp_path)
    catalog = pkg / "en/setup.mo"
    catalog.write_bytes(catalog.read_bytes()[:len(catalog.read_bytes()) // 2])

    result = mkpayload("--check", pkg)

    assert result.returncode == 1
    assert result.stdout.splitlines() == [
        f"mkpayload: {pkg}: en/setup.mo is damaged (its tables or texts reach past its end);"
        " the installer shows its German texts instead",
        f"mkpayload: {pkg}: en/setup.mo does not match SHA256SUMS",
        f"mkpayload: {pkg}: not ready to ship: 2 problems",
    ]


def test_check_finds_a_changed_file_and_a_payload_that_does_not_read_whole(tmp_path):
    pkg, _ = package(tmp_path)
    archive = bytearray((pkg / "data.zip").read_bytes())
    data_start = archive.index(b"4/1/0/linux.c") + len("4/1/0/linux.c")
    archive[data_start + 100] ^= 0xFF  # inside the deflated data of the first entry
    (pkg / "data.zip").write_bytes(archive)

    result = mkpayload("--check", pkg)

    assert result.returncode == 1
    assert result.stdout.splitlines() == [
        f"mkpayload: {pkg}: data.zip does not match SHA256SUMS",
        f"mkpayload: {pkg}: data.zip: entry 4/1/0/linux.c does not read whole (its checksum or"
        " length is wrong); a copy that reaches it fails",
        f"mkpayload: {pkg}: not ready to ship: 2 problems",
    ]


def test_package_replaces_an_older_package_whole_and_writes_through_no_link(tmp_path):
    pkg, first = package(tmp_path)
    assert first.returncode == 0
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    (pkg / "setup").unlink()
    (pkg / "setup").symlink_to(elsewhere / "setup")

    _, second = package(tmp_path)

    assert second.returncode == 0, second.stderr
    assert not (pkg / "setup").is_symlink() and list(elsewhere.iterdir()) == []
    assert sorted(str(p.relative_to(pkg)) for p in pkg.rglob("*")) == [
        "SHA256SUMS", "data.zip", "de", "de/setup.mo", "en", "en/setup.mo", "oeminfo.dat", "setup"]
    assert (pkg / "oeminfo.dat").read_text() == "[OEM]\nAppTitle=Acme ISDN\n"
    modes = {name: (pkg / name).stat().st_mode & 0o777 for name in ("setup", "data.zip")}
    assert modes == {"setup": 0o755, "data.zip": 0o644}


def test_check_names_entries_that_no_installation_takes_or_that_break_the_copy(tmp_path):
    pkg, _ = package(tmp_path)
    with zipfile.ZipFile(pkg / "data.zip", "a") as archive:
        for name in ("README", "9/1/0/stray", "1/0/0/unwanted", "1/8/0/unknown", "1/1/3/both",
                     "1/1/c/toolkits", "0/1/0/here", "1/1/0/sub/", "1/1/0/gr\u00fc\u00df",
                     "1/1/0/bell\a"):
            archive.writestr(name, "")

    result = mkpayload("--check", pkg)

    never = f"mkpayload: {pkg}: data.zip: entry"
    assert result.stdout.splitlines() == [
        f"mkpayload: {pkg}: data.zip does not match SHA256SUMS",
        f"{never} README is never installed: not in the installer's format"
        " DIR/COMPONENTS/PLATFORM/NAME",
        f"{never} 9/1/0/stray is never installed: unknown directory number 9",
        f"{never} 1/0/0/unwanted is never installed: component bits 0 select no component",
        f"{never} 1/8/0/unknown is never installed: component bits 8 name an unknown component"
        " (1 driver, 2 console tools, 4 GUI tools)",
        f"{never} 1/1/3/both is never installed: platform bits 3 need both i386 and x86_64,"
        " which no system has",
        f"{never} 1/1/c/toolkits is never installed: platform bits c need both GTK 1.2 and GTK 2,"
        " which the installer never sets together",
        f"{never} 0/1/0/here goes into the installer's working directory, which has no place in"
        " a package",
        f"{never} 1/1/0/sub names no file the installer can create; the installer refuses the"
        " payload before it changes anything",
        # A UTF-8 name is installed as it is; a control character would reach the terminal.
        f"{never} 1/1/0/bell\a has a control character in its name, which the installer's"
        " progress line writes to the terminal as it stands",
        f"mkpayload: {pkg}: not ready to ship: 10 problems",
    ]
    assert mkpayload("--allow-working-directory", "--check", pkg).stdout.count("\n") == 10
