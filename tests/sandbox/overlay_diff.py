"""What changed in a sandbox: read from the overlay's upper layer on disk.

The upper layer holds every entry the sandbox wrote: new and copied-up files and directories,
whiteouts (character devices 0/0) for deleted entries, opaque directories (xattr
trusted.overlay.opaque = "y") that hide the lower directory's content, and directories moved by
a rename (xattr trusted.overlay.redirect naming their lower origin).

A snapshot maps each upper path to an `Entry`. A path counts as changed when its entry differs
from the baseline (the state before the first run, plus the test's own preparations); a path
that is only now in the upper layer is compared with the lower layer, the bare host root, since
a copy-up alone (say, of a directory that got a new child) changes nothing by itself.
"""

import os
import stat
from dataclasses import dataclass
from typing import Dict, Iterable, List, Optional, Set

OPAQUE = "trusted.overlay.opaque"
REDIRECT = "trusted.overlay.redirect"


@dataclass(frozen=True)
class Entry:
    """One upper-layer entry. Directories compare by metadata only (their times change with
    every child); other entries by identity, so any rewrite counts as a change."""

    kind: int
    mode: int
    uid: int
    gid: int
    opaque: bool = False
    redirect: Optional[str] = None
    whiteout: bool = False
    ino: int = 0
    ctime_ns: int = 0


def _xattr(path: str, name: str) -> Optional[bytes]:
    try:
        return os.getxattr(path, name, follow_symlinks=False)
    except OSError:
        return None


def _entry(path: str) -> Entry:
    st = os.lstat(path)
    kind = stat.S_IFMT(st.st_mode)
    common = dict(kind=kind, mode=stat.S_IMODE(st.st_mode), uid=st.st_uid, gid=st.st_gid)
    if stat.S_ISDIR(st.st_mode):
        redirect = _xattr(path, REDIRECT)
        return Entry(**common, opaque=_xattr(path, OPAQUE) == b"y",
                     redirect=redirect.decode("utf-8", "surrogateescape") if redirect else None)
    if stat.S_ISCHR(st.st_mode) and st.st_rdev == 0:
        return Entry(**common, whiteout=True)
    return Entry(**common, ino=st.st_ino, ctime_ns=st.st_ctime_ns)


def snapshot(upper: str) -> Dict[str, Entry]:
    """Every entry of the upper layer, by its path inside the sandbox."""
    entries = {}
    for dirpath, dirnames, filenames in os.walk(upper):
        rel = dirpath[len(upper) :]
        for name in dirnames + filenames:
            entries[rel + "/" + name] = _entry(os.path.join(dirpath, name))
    return entries


def fold(baseline: Dict[str, Entry], before: Dict[str, Entry], now: Dict[str, Entry]) -> None:
    """Takes changes made between runs (the test's preparations) into the baseline."""
    for path in set(before) | set(now):
        if before.get(path) != now.get(path):
            if path in now:
                baseline[path] = now[path]
            else:
                baseline.pop(path, None)


class Differ:
    """Compares the upper layer's entries with the baseline and with the lower layer."""

    def __init__(self, upper: str, lower: str):
        self.upper = upper
        self.lower = lower

    def changed(self, baseline: Dict[str, Entry], now: Dict[str, Entry]) -> List[str]:
        result: Set[str] = set(p for p in baseline if p not in now)
        for path in sorted(now):
            entry = now[path]
            if path in baseline:
                if baseline[path] != entry:
                    result.add(path)
                    result.update(self._hidden_by(path, entry, baseline[path], now))
                continue
            if not self._same_as_lower(path, entry, now):
                result.add(path)
                result.update(self._hidden_by(path, entry, None, now))
        return sorted(result)

    def lower_path(self, path: str, now: Dict[str, Entry]) -> Optional[str]:
        """Where the lower layer holds what `path` merges with, or None when nothing does
        (an ancestor is opaque, or has no directory below it in the lower layer)."""
        parent, name = path.rsplit("/", 1)
        base = ""
        if parent:
            up = now.get(parent)
            if up is not None and up.opaque:
                return None
            base = self.lower_path(parent, now)
            if base is None or not _is_real_dir(self.lower + base):
                return None
        entry = now.get(path)
        if entry is not None and entry.redirect:
            if entry.redirect.startswith("/"):
                return entry.redirect
            return base + "/" + entry.redirect
        return base + "/" + name

    def _natural_lower_path(self, path: str, now: Dict[str, Entry]) -> Optional[str]:
        parent, name = path.rsplit("/", 1)
        base = self.lower_path(parent, now) if parent else ""
        return None if base is None else base + "/" + name

    def _same_as_lower(self, path: str, entry: Entry, now: Dict[str, Entry]) -> bool:
        if entry.whiteout or entry.opaque:
            return False
        origin = self.lower_path(path, now)
        if origin is None:
            return False
        if entry.redirect and origin != self._natural_lower_path(path, now):
            return False  # moved here from elsewhere
        lower = self.lower + origin
        try:
            st = os.lstat(lower)
        except OSError:
            return False
        if (stat.S_IFMT(st.st_mode), stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid) != (
            entry.kind, entry.mode, entry.uid, entry.gid):
            return False
        upper = self.upper + path
        if stat.S_ISDIR(st.st_mode):
            return True
        if stat.S_ISLNK(st.st_mode):
            return os.readlink(lower) == os.readlink(upper)
        if stat.S_ISREG(st.st_mode):
            return st.st_size == os.lstat(upper).st_size and _same_content(lower, upper)
        return st.st_rdev == os.lstat(upper).st_rdev

    def _hidden_by(self, path: str, entry: Entry, old: Optional[Entry],
                   now: Dict[str, Entry]) -> Iterable[str]:
        """Lower children that a newly opaque directory hides: they are deleted."""
        if not entry.opaque or (old is not None and old.opaque):
            return []
        parent, name = path.rsplit("/", 1)
        base = self.lower_path(parent, now) if parent else ""
        if base is None or not _is_real_dir(self.lower + base + "/" + name):
            return []
        lower = self.lower + base + "/" + name
        present = set(os.listdir(self.upper + path))
        return [path + "/" + n for n in os.listdir(lower) if n not in present]


def _same_content(a: str, b: str) -> bool:
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            ca, cb = fa.read(1 << 16), fb.read(1 << 16)
            if ca != cb:
                return False
            if not ca:
                return True


def _is_real_dir(path: str) -> bool:
    return os.path.isdir(path) and not os.path.islink(path)
