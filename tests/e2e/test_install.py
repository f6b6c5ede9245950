# cmake --install into a DESTDIR: what lands where, stripped, and an installed mkpayload that
# finds the installer kit beside itself. Needs no sandbox: everything stays in the scratch space.
import os
import subprocess
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("SETUP_BUILD_DIR", REPO / "build"))
PREFIX = "/opt/telvar-kit"

INSTALLED = [
    "bin/mkpayload",
    "libexec/telvar-setup/setup",
    "share/man/man1/mkpayload.1",
    "share/man/man8/setup.8",
    "share/telvar-setup/de/setup.mo",
    "share/telvar-setup/en/setup.mo",
]


def has_symbols(path):
    return "no symbols" not in subprocess.run(["nm", path], capture_output=True, text=True).stderr


def test_install_puts_the_tool_on_path_and_the_stripped_installer_in_its_kit(tmp_path):
    destdir = tmp_path / "dest"
    subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], check=True,
                   env=dict(os.environ, DESTDIR=str(destdir)), capture_output=True)
    root = destdir / PREFIX.lstrip("/")

    files = sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())
    assert files == INSTALLED
    for program in ("bin/mkpayload", "libexec/telvar-setup/setup"):
        assert os.access(root / program, os.X_OK), program
    assert not has_symbols(root / "bin/mkpayload")
    # The installer is the kit's launcher, whose stripped programs test_static_kit.py checks.
    assert (root / "libexec/telvar-setup/setup").read_bytes() == (BUILD / "kit/setup").read_bytes()
    assert has_symbols(BUILD / "setup")  # the build's own copy keeps its debug information
    assert (root / "share/telvar-setup/de/setup.mo").read_bytes() == (
        BUILD / "de/setup.mo").read_bytes()

    # The installed tool packs the installed kit, not the build's.
    (tmp_path / "linux.c").write_text("int x;\n")
    (tmp_path / "payload.manifest").write_text("4 1 0 linux.c\n")
    run = subprocess.run([root / "bin/mkpayload", "--package", tmp_path / "pkg", "--manifest",
                          tmp_path / "payload.manifest", "--title", "Acme ISDN"],
                         capture_output=True, text=True)
    assert run.stdout.startswith(f"mkpayload: wrote {tmp_path}/pkg: data.zip with 1 entry,")
    assert (tmp_path / "pkg/setup").read_bytes() == (root / "libexec/telvar-setup/setup").read_bytes()
    assert run.returncode == 1  # the one-file payload lacks nearly everything; the check says so
