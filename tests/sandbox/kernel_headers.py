"""Kernel build trees that Debian's linux-headers packages put on the host, and a sandbox set up
to build a real module against one: uname -r answers that release, the real make runs."""

import os
import re
from typing import List, Optional

MODULES_DIR = "/lib/modules"


def installed_release() -> Optional[str]:
    """The newest release in /lib/modules with a usable build tree, or None."""
    releases = [r for r in _listdir(MODULES_DIR) if _has_build_tree(r)]
    return max(releases, key=_version_key) if releases else None


def use_real_build(sandbox, release: str) -> None:
    """Lets the installer in `sandbox` build against `release`: the fake uname answers -r with it
    (any other question goes to the real uname, -m stays the sandbox's x86_64) and the fake make
    makes way for the real one. The host's tree is visible through the overlay."""
    sandbox.fake("uname", args=["-r"], stdout=release + "\n")
    sandbox.real("make")


def _has_build_tree(release: str) -> bool:
    build = os.path.join(MODULES_DIR, release, "build")
    return os.path.isdir(os.path.join(build, "include")) and os.path.isfile(os.path.join(build, "Makefile"))


def _version_key(release: str) -> List:
    return [(0, int(part), "") if part.isdigit() else (1, 0, part) for part in re.split(r"[.-]", release)]


def _listdir(path: str) -> List[str]:
    try:
        return os.listdir(path)
    except OSError:
        return []
