"""Fixtures of the end-to-end tests: a fresh throwaway system per test (tests/sandbox)."""

import os
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "sandbox"))

from sandbox import Sandbox  # noqa: E402


@pytest.fixture
def sandbox(tmp_path):
    """A throwaway system on an overlay of this machine; see tests/sandbox/sandbox.py."""
    if os.geteuid() != 0:
        pytest.skip("the sandbox needs root (mount namespace, overlay, chroot)")
    with Sandbox(str(tmp_path / "sandbox")) as sb:
        yield sb
