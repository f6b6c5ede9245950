"""Compiled locales for the sandbox, mounted there on /usr/lib/locale.

The host may have no locale but C.UTF-8, and compiling one into the system's archive would change
the host. scripts/setup.d/sandbox-locales.sh compiles them once into CACHE (see build() below);
when that was not run, each test session compiles its own copy (a few seconds).
"""

import atexit
import os
import shutil
import subprocess
import tempfile
from typing import Optional

CACHE = "/var/cache/telvar-sandbox/locale"

# (directory name, source locale, charset)
LOCALES = (
    ("de_DE.utf8", "de_DE", "UTF-8"),
    ("en_US.utf8", "en_US", "UTF-8"),
    ("en_GB.utf8", "en_GB", "UTF-8"),
    ("fr_FR.utf8", "fr_FR", "UTF-8"),
    ("de_DE", "de_DE", "ISO-8859-1"),
)
SYSTEM_LOCALES = "/usr/lib/locale"

_session_dir: Optional[str] = None


def complete(directory: str) -> bool:
    return all(os.path.isfile(os.path.join(directory, name, "LC_CTYPE")) for name, _, _ in LOCALES)


def build(directory: str) -> None:
    """Compiles every locale of LOCALES into `directory`, beside a copy of the system's own."""
    os.makedirs(directory, exist_ok=True)
    for name in os.listdir(SYSTEM_LOCALES):
        source = os.path.join(SYSTEM_LOCALES, name)
        if os.path.isdir(source) and not os.path.exists(os.path.join(directory, name)):
            shutil.copytree(source, os.path.join(directory, name), symlinks=True)
    for name, source, charset in LOCALES:
        if not os.path.isfile(os.path.join(directory, name, "LC_CTYPE")):
            subprocess.run(["localedef", "--no-archive", "-i", source, "-f", charset,
                            os.path.join(directory, name)], check=False,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def locale_dir() -> Optional[str]:
    """The directory of compiled locales to mount, or None when none can be had."""
    global _session_dir
    if complete(CACHE):
        return CACHE
    if _session_dir is None:
        _session_dir = tempfile.mkdtemp(prefix="sandbox-locale-")
        atexit.register(shutil.rmtree, _session_dir, True)
        build(_session_dir)
    return _session_dir
