"""scripts/demo --unattended, the demonstration that CI runs: the sample package installed and
uninstalled in the sandbox, every check passed; a package that installs wrongly fails it; and the
interactive demo ended by Ctrl+C on its terminal."""

import os
import pty
import re
import select
import shutil
import subprocess
import time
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
    assert re.search(r"insmod /usr/lib/telvar/driver/[^/\s]+/telmod\.o", result.stdout)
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


def read_until(fd, wanted: bytes, deadline: float) -> bytes:
    """What the demo wrote on its terminal up to `wanted` (or to its end when wanted is empty)."""
    seen = b""
    while not wanted or wanted not in seen:
        ready, _, _ = select.select([fd], [], [], max(deadline - time.monotonic(), 0))
        if not ready:
            raise AssertionError("the demo's terminal fell silent; so far:\n" + seen.decode())
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # EIO: every process on the terminal has ended
            chunk = b""
        if not chunk:
            if wanted:
                raise AssertionError("the demo ended early:\n" + seen.decode())
            return seen
        seen += chunk
    return seen


def test_ctrl_c_at_a_question_ends_the_demo_with_one_line_and_the_sandbox_gone(tmp_path):
    if os.geteuid() != 0:
        pytest.skip("the demo's sandbox needs root (mount namespace, overlay, chroot)")
    env = dict(os.environ, SETUP_BUILD_DIR=build_dir(), TMPDIR=str(tmp_path), LANG="C.UTF-8")
    env.pop("LC_ALL", None)
    env.pop("LC_MESSAGES", None)
    pid, terminal = pty.fork()  # the child leads a new session on a terminal of its own
    if pid == 0:
        os.execve(DEMO, [DEMO], env)
    deadline = time.monotonic() + 600
    try:
        before = read_until(terminal, b"Install the console tools?", deadline)
        os.write(terminal, b"\x03")  # Ctrl+C, as typed: the terminal sends SIGINT to its group
        after = read_until(terminal, b"", deadline).decode()
    finally:
        _, status = os.waitpid(pid, 0)
        os.close(terminal)

    assert os.waitstatus_to_exitcode(status) == 130, before.decode() + after
    lines = [line for line in after.replace("\r", "").splitlines() if line.strip()]
    assert lines[-2:] == [
        "Installation cancelled",
        "demo: interrupted; setup stopped before it changed anything (status 8); the sandbox is"
        " gone, this machine was never touched"]
    assert "Traceback" not in after and "FAIL" not in after
    assert os.listdir(tmp_path) == []  # the sandbox's scratch directory went with it
