"""Payload archives for the end-to-end tests, and readers of what the installer says about them."""

import io
import random
import zipfile
from dataclasses import dataclass
from typing import Iterable, List, Optional

# The test runs use the German message identifiers themselves: no catalogs in the package.
GERMAN = {"LANG": "de_DE.UTF-8"}
PRODUCT = "/usr/lib/telvar"
PROGRESS = "    Kopiere Datei "
ENTRY_TIME = (2011, 3, 15, 10, 30, 0)


@dataclass
class Entry:
    name: str
    data: bytes = b""
    mode: Optional[int] = 0o644  # None: stored without a Unix mode
    deflate: bool = True
    directory: bool = False


def make_zip(entries: Iterable[Entry]) -> bytes:
    """An archive as Python's zipfile writes it, with the entries in the given order."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for entry in entries:
            info = zipfile.ZipInfo(entry.name, ENTRY_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED if entry.deflate else zipfile.ZIP_STORED
            if entry.mode is None:
                info.create_system = 0
                info.external_attr = 0x10 if entry.directory else 0x20
            else:
                kind = 0o040000 if entry.directory else 0o100000
                info.create_system = 3
                info.external_attr = (kind | entry.mode) << 16 | (0x10 if entry.directory else 0)
            archive.writestr(info, entry.data)
    return buffer.getvalue()


def noise(size: int, seed: int) -> bytes:
    """Data that does not compress."""
    return random.Random(seed).randbytes(size)


def log_messages(log: str) -> List[str]:
    """The messages of the setup log, without their time stamps."""
    return [line.split(": ", 1)[1] for line in log.splitlines() if ": " in line]


def progress_names(stdout: str) -> List[str]:
    """The entry names of the progress lines, in order."""
    return [line[len(PROGRESS):] for line in stdout.splitlines() if line.startswith(PROGRESS)]


def format_size(count: int) -> str:
    """The installer's short size text: kB up to 999, then decimal MB and GB in tenths."""
    kilobytes = -(-count // 1024)
    if kilobytes < 1000:
        return "%dkB" % kilobytes
    if kilobytes <= 999999:
        tenths = -(-kilobytes // 100)
        return "%d.%dMB" % (tenths // 10, tenths % 10)
    tenths = -(-kilobytes // 100000)
    return "%d.%dGB" % (tenths // 10, tenths % 10)
