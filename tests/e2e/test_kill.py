"""SIGKILL at any moment of an installation, a reinstallation or an uninstallation loses nothing:
the next installation and uninstallation bring every system file back, and nothing the killed run
had begun (a temporary file, a half-written file) is left behind. The commands an installation
runs after its confirmation end with it when it is killed, and the terminal's interrupt does not
reach them; a signal ignored when the run starts (nohup, a script's background job) stays
ignored."""

import os
import random
import signal
import time

import pytest

import fakes
from test_uninstall import (P, WORK_DIR, assert_as_after_uninstall, install, prepare, registered,
                            uninstall)
from payload_zip import GERMAN, log_messages

SEED = 20261215
POINTS = 8  # kill points per scenario: a few dozen in all


def started(sb, pkg, scenario):
    """The run to kill, after what the scenario needs before it."""
    if scenario != "install":
        install(sb, pkg)
    argv = [P + "/uninstall"] if scenario == "uninstall" else [pkg + "/setup", "-s", "-c"]
    return sb.start(argv, env=GERMAN, cwd="/work0")


def duration(sb, pkg, scenario):
    """How long the scenario's run takes when nobody kills it."""
    begin = time.monotonic()
    proc = started(sb, pkg, scenario)
    assert sb.wait(proc) == 0
    proc.stdout.close()
    proc.stderr.close()
    return time.monotonic() - begin


@pytest.mark.parametrize("scenario", ["install", "reinstall", "uninstall"])
def test_killed_anywhere_loses_nothing(make_sandbox, scenario):
    rng = random.Random("%d %s" % (SEED, scenario))
    probe = make_sandbox()
    longest = duration(probe, prepare(probe), scenario)
    probe.close()
    for point in range(POINTS):
        delay = rng.uniform(0, longest)
        sb = make_sandbox()
        pkg = prepare(sb)
        proc = started(sb, pkg, scenario)
        time.sleep(delay)
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass  # it had ended already
        sb.wait(proc)
        proc.stdout.close()
        proc.stderr.close()
        install(sb, pkg)
        uninstall(sb)
        assert_as_after_uninstall(sb)
        sb.close()


# The systemctl of the sandbox behind a wrapper that, for "enable", says it has started and waits
# for the test's word, with a process of its own beside it (as make has its compilers); what the
# wrapper and that process get to do after the word, they mark.
WAITING_SYSTEMCTL = b"""#!/bin/sh
if [ "$1" = enable ]; then
    (while [ ! -e /go-on ]; do sleep 0.05; done; : >/descendant-went-on) &
    : >/enable-started
    while [ ! -e /go-on ]; do sleep 0.05; done
    : >/command-went-on
fi
exec /sandbox/bin/systemctl.real "$@"
"""


def wait_for(sb, path, seconds=60):
    for _ in range(int(seconds / 0.05)):
        if sb.exists(path):
            return
        time.sleep(0.05)
    raise AssertionError("%s never appeared" % path)


def started_at_enable(sb):
    """An installation held while systemctl enables the service, after the confirmation."""
    pkg = prepare(sb)
    path = fakes.fake_path("systemctl")
    sb.write(path + ".real", sb.read(path), mode=0o755)
    sb.write(path, WAITING_SYSTEMCTL, mode=0o755)
    sb.clear_journal()
    proc = sb.start([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)
    wait_for(sb, "/enable-started")
    return proc


def test_ctrl_c_after_the_confirmation_reaches_the_installer_alone(sandbox):
    """The terminal sends its interrupt to its foreground process group, whose leader the
    installer is (the harness starts it in a session of its own): the run records it and goes
    on, and the command it waits for is not interrupted."""
    sb = sandbox
    proc = started_at_enable(sb)
    os.killpg(proc.pid, signal.SIGINT)
    time.sleep(0.3)
    sb.write("/go-on", b"")
    status = sb.wait(proc)
    stdout = proc.stdout.read().decode()
    proc.stdout.close()
    proc.stderr.close()

    assert status == 0, stdout
    assert sb.exists("/command-went-on") and sb.exists("/descendant-went-on")
    assert "systemctl enable telvar" in [c.command for c in sb.journal()]
    assert "Exec(systemctl enable telvar) returned 0:" in log_messages(sb.log("root"))
    assert registered(sb, "systemd")


@pytest.mark.parametrize("group", [True, False], ids=["process-group", "installer-alone"])
def test_a_killed_installation_takes_its_command_along(sandbox, group):
    """SIGKILL for the installer's process group, or for the installer alone: the command it was
    running, and what that command started, end with it; nothing goes on changing the system
    behind the next run's back."""
    sb = sandbox
    proc = started_at_enable(sb)
    if group:
        os.killpg(proc.pid, signal.SIGKILL)
    else:
        os.kill(proc.pid, signal.SIGKILL)
    sb.wait(proc)
    proc.stdout.close()
    proc.stderr.close()
    time.sleep(0.5)
    sb.write("/go-on", b"")
    time.sleep(1)

    assert not sb.exists("/command-went-on")
    assert not sb.exists("/descendant-went-on")


ASK_CONSOLE = "Konsolentools installieren? [Y/n] "

# (case, what starts the installer, the signal that start leaves ignored)
IGNORING_STARTS = [
    ("nohup", ["nohup"], signal.SIGHUP),
    ("background-job-of-a-script", ["/bin/sh", "-c", 'trap "" INT; exec "$@"', "sh"],
     signal.SIGINT),
]


@pytest.mark.parametrize("case, start, number", IGNORING_STARTS,
                         ids=[row[0] for row in IGNORING_STARTS])
def test_a_signal_ignored_at_the_start_stays_ignored(sandbox, case, start, number):
    sb = sandbox
    pkg = prepare(sb)
    r = sb.run(start + [pkg + "/setup"], env=GERMAN, cwd=WORK_DIR, stdin=b"\n\n",
               signal_on=(ASK_CONSOLE, number))

    assert r.signal_sent
    assert r.status == 0, r.stdout + r.stderr
    assert registered(sb, "systemd")
