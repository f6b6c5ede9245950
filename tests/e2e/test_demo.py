"""scripts/demo --unattended, the demonstration that CI runs: the sample package installed and
uninstalled in the sandbox, every check passed; and a package that installs wrongly fails it."""

import os
import shutil
import subprocess
import zipfile

import pytest

from sandbox import REPO, build_dir

DEMO = os.path.join(REPO, "scripts", "demo")
# The 64-bit interface-3 library: without it the links /usr/lib/libcapi20.so.3 and
# /usr/lib64/libcapi20.so.3 dangle.
DROPPED_ENTRY = "1/7/2/libcapi20_64.so.3"


def run_demo(build):
    if os.geteuid() != 0:
        pytest.skip("the demo's sandbox needs root (mount namespace, overlay, chroot)")
    env = dict(os.environ, SETUP_BUILD_DIR=build)
    return subprocess.run([DEMO, "--unattended"], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=900)


def test_demo_installs_shows_uninstalls_and_every_check_passes():
    result = run_demo(build_dir())
    assert result.returncode == 0, result.stdout + result.stderr
    assert "FAIL" not in result.stdout
    assert "checks passed" in result.stdout.splitlines()[-1]
    # What it shows comes from the run: the real module build in the log, the stubbed calls.
    assert "Exec(make) returned 0" in result.stdout
    assert "insmod /usr/lib/telvar/driver/telmod.o" in result.stdout
    assert "rmmod telmod" in result.stdout


def test_demo_fails_when_the_installation_is_not_what_it_should_be(tmp_path):
    package = tmp_path / "package"
    shutil.copytree(os.path.join(build_dir(), "package"), package)
    with zipfile.ZipFile(os.path.join(build_dir(), "package", "data.zip")) as source, \
            zipfile.ZipFile(package / "data.zip", "w") as target:
        names = [info.filename for info in source.infolist()]
        assert DROPPED_ENTRY in names
        for info in source.infolist():
            if info.filename != DROPPED_ENTRY:
                target.writestr(info, source.read(info))

    result = run_demo(str(tmp_path))

    assert result.returncode == 1, result.stdout + result.stderr
    failed = [line for line in result.stdout.splitlines() if line.startswith("  FAIL  ")]
    assert failed == ["  FAIL  /usr/lib/libcapi20.so.3 -> /usr/lib/telvar/libcapi20_64.so.3",
                      "  FAIL  /usr/lib64/libcapi20.so.3 -> /usr/lib/telvar/libcapi20_64.so.3"]
