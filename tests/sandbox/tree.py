"""File access to a running sandbox from the host, through /proc/<pid>/root of its holder process.

That magic link leads into the sandbox's own mount tree, so reads and writes go through the
overlay exactly as the program under test sees it (copy-up, whiteouts and opaque directories are
the kernel's business). Absolute symbolic links, however, would resolve against the host's root,
so every path is resolved here component by component inside the sandbox.
"""

import errno
import os
import shutil
import stat
from typing import List

MAX_LINK_HOPS = 40


class Tree:
    """Paths inside one sandbox, mapped to host paths below `root`."""

    def __init__(self, root: str):
        self.root = root.rstrip("/")

    def host(self, path: str, follow: bool = False) -> str:
        """The host path of a sandbox path; intermediate links are always followed inside the
        sandbox, the last component only when `follow` is true."""
        pending = [p for p in reversed(path.split("/"))]
        done: List[str] = []
        hops = 0
        while pending:
            name = pending.pop()
            if name in ("", "."):
                continue
            if name == "..":
                done = done[:-1]
                continue
            here = self.root + "/" + "/".join(done + [name])
            if (pending or follow) and os.path.islink(here):
                hops += 1
                if hops > MAX_LINK_HOPS:
                    raise OSError(errno.ELOOP, "too many links", path)
                target = os.readlink(here)
                if target.startswith("/"):
                    done = []
                pending.extend(reversed(target.split("/")))
                continue
            done.append(name)
        return self.root + "/" + "/".join(done)

    # --- inspection ---
    def exists(self, path: str) -> bool:
        """True when an entry of any kind is there (a dangling link counts)."""
        return os.path.lexists(self.host(path))

    def is_file(self, path: str) -> bool:
        return os.path.isfile(self.host(path, follow=True))

    def is_dir(self, path: str) -> bool:
        return os.path.isdir(self.host(path, follow=True))

    def is_link(self, path: str) -> bool:
        return os.path.islink(self.host(path))

    def is_fifo(self, path: str) -> bool:
        return self.exists(path) and stat.S_ISFIFO(os.lstat(self.host(path)).st_mode)

    def readlink(self, path: str) -> str:
        return os.readlink(self.host(path))

    def read(self, path: str) -> bytes:
        with open(self.host(path, follow=True), "rb") as f:
            return f.read()

    def read_text(self, path: str) -> str:
        return self.read(path).decode("utf-8", "replace")

    def lstat(self, path: str) -> os.stat_result:
        return os.lstat(self.host(path))

    def mode(self, path: str) -> int:
        return stat.S_IMODE(self.lstat(path).st_mode)

    def listdir(self, path: str) -> List[str]:
        return sorted(os.listdir(self.host(path, follow=True)))

    def walk(self, path: str) -> List[str]:
        """Every path below `path` (links are listed, not followed), sorted."""
        top = self.host(path, follow=True)
        base = "/" + path.strip("/") if path.strip("/") else ""
        found = []
        for dirpath, dirnames, filenames in os.walk(top):
            rel = dirpath[len(top) :]
            found += [base + rel + "/" + n for n in dirnames + filenames]
        return sorted(found)

    # --- preparation ---
    def makedirs(self, path: str, mode: int = 0o755) -> None:
        target = self.host(path, follow=True)
        if not os.path.isdir(target):
            parent = os.path.dirname(path.rstrip("/")) or "/"
            if parent != path:
                self.makedirs(parent, mode)
            os.mkdir(target, mode)
            os.chmod(target, mode)

    mkdir = makedirs

    def write(self, path: str, data, mode: int = 0o644) -> None:
        if isinstance(data, str):
            data = data.encode("utf-8")
        self.makedirs(os.path.dirname(path))
        target = self.host(path)
        if os.path.islink(target) or os.path.isdir(target):
            self.remove(path)
        with open(target, "wb") as f:
            f.write(data)
        os.chmod(target, mode)

    def copy_in(self, source: str, path: str, mode: int) -> None:
        """Copies a host file into the sandbox."""
        with open(source, "rb") as f:
            self.write(path, f.read(), mode)

    def symlink(self, path: str, target: str) -> None:
        self.makedirs(os.path.dirname(path))
        self.remove(path)
        os.symlink(target, self.host(path))

    def mkfifo(self, path: str, mode: int = 0o644) -> None:
        self.makedirs(os.path.dirname(path))
        self.remove(path)
        os.mkfifo(self.host(path), mode)
        os.chmod(self.host(path), mode)

    def remove(self, path: str) -> None:
        target = self.host(path)
        if os.path.isdir(target) and not os.path.islink(target):
            shutil.rmtree(target)
        elif os.path.lexists(target):
            os.unlink(target)

    def chown(self, path: str, uid: int, gid: int) -> None:
        os.lchown(self.host(path), uid, gid)

    def chmod(self, path: str, mode: int) -> None:
        os.chmod(self.host(path, follow=True), mode)
