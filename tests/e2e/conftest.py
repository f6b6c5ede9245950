"""Fixtures of the end-to-end tests: fresh throwaway systems (tests/sandbox/sandbox.py)."""

import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "sandbox"))

from sandbox import Sandbox  # noqa: E402


def _require_root():
    if os.geteuid() != 0:
        pytest.skip("the sandbox needs root (mount namespace, overlay, chroot)")


@pytest.fixture
def sandbox(tmp_path):
    """A throwaway system on an overlay of this machine, its upper layer on disk."""
    _require_root()
    with Sandbox(str(tmp_path / "sandbox")) as sb:
        yield sb


@pytest.fixture
def make_sandbox(tmp_path):
    """Makes further sandboxes, e.g. make_sandbox(upper_size="64m") for known free space;
    all of them end with the test."""
    _require_root()
    made = []

    def make(**options):
        made.append(Sandbox(str(tmp_path / ("sandbox-%d" % len(made))), **options))
        return made[-1]

    yield make
    for sb in made:
        sb.close()
