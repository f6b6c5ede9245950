"""SIGKILL at any moment of an installation, a reinstallation or an uninstallation loses nothing:
the next installation and uninstallation bring every system file back, and nothing the killed run
had begun (a temporary file, a half-written file) is left behind."""

import os
import random
import signal
import time

import pytest

from test_uninstall import P, assert_as_after_uninstall, install, prepare, uninstall
from payload_zip import GERMAN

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
