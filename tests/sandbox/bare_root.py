"""A root file system holding nothing but a static busybox and a package: the machine a package
is carried to when it has no library at all.

The root is a directory in the test's scratch space. Each run enters it in a private mount
namespace (a fresh /dev with null, zero and tty, the host's /proc bound for /proc/self/exe) with
chroot, optionally with the kernel reporting another machine (setarch i686). Only the busybox
applets that a run needs without touching the kernel are linked: a shell, uname and the file
tools the service script uses; module loading, mounting and the init system stay missing, so
their calls fail and land in the log. A program for another processor runs under a static
user-mode emulator copied into the root; what it starts, the emulator starts natively. The host
never changes.
"""

import hashlib
import os
import shutil
import stat
import subprocess
from typing import Dict, Mapping, Optional, Sequence, Tuple

BUSYBOX = "/bin/busybox"
# The package's launcher needs uname, mktemp, tail, head, chmod, rm, cksum or (as here, where
# busybox has none) sha256sum, and readlink when started through a link.
APPLETS = ["sh", "uname", "cat", "echo", "test", "[", "mkdir", "mknod", "rm", "ln", "ls", "grep",
           "sed", "sleep", "true", "false", "mktemp", "tail", "head", "sha256sum", "chmod",
           "readlink"]
DIRS = ["bin", "dev", "proc", "tmp", "root", "etc", "run", "usr/bin", "usr/lib", "usr/include",
        "usr/sbin", "sbin", "var/tmp"]

# Run as root by `unshare -m`: the fresh /dev and /proc, and the tmpfs mounts a run asks for
# (pairs of a directory in the root and mount options, up to "--"), exist only in the namespace.
# A tmpfs asked for /proc stands for a system without /proc: the host's is not bound there.
ENTER = r"""
set -e
root=$1
shift
proc=yes
while [ "$1" != -- ]; do
    mount -t tmpfs -o "$2" bare-tmp "$root$1"
    [ "$1" != /proc ] || proc=no
    shift 2
done
shift
mount -t tmpfs -o mode=0755,size=1m bare-dev "$root/dev"
mknod -m 0666 "$root/dev/null" c 1 3
mknod -m 0666 "$root/dev/zero" c 1 5
mknod -m 0666 "$root/dev/tty" c 5 0
[ "$proc" = no ] || mount --bind /proc "$root/proc"
exec chroot "$root" "$@"
"""

Snapshot = Dict[str, Tuple]


class BareRoot:
    """A bare root at `top`/root holding busybox and, at /pkg, a copy of `package`."""

    def __init__(self, top: str, package: str, busybox: str = BUSYBOX):
        self.root = os.path.join(top, "root")
        for d in DIRS:
            os.makedirs(os.path.join(self.root, d), exist_ok=True)
        os.chmod(os.path.join(self.root, "tmp"), 0o1777)
        shutil.copy2(busybox, os.path.join(self.root, "bin/busybox"))
        for applet in APPLETS:
            os.symlink("busybox", os.path.join(self.root, "bin", applet))
        shutil.copytree(package, os.path.join(self.root, "pkg"), symlinks=True)

    def add_program(self, host_path: str, path: str) -> None:
        """Copies a (static) program of the host into the root at `path`."""
        os.makedirs(os.path.dirname(self.path(path)), exist_ok=True)
        shutil.copy2(host_path, self.path(path))

    def path(self, path: str) -> str:
        return os.path.join(self.root, path.lstrip("/"))

    def write(self, path: str, data: bytes, mode: int = 0o644) -> None:
        os.makedirs(os.path.dirname(self.path(path)), exist_ok=True)
        with open(self.path(path), "wb") as f:
            f.write(data)
        os.chmod(self.path(path), mode)

    def run(self, argv: Sequence[str], stdin: bytes = b"", machine: Optional[str] = None,
            env: Optional[Mapping[str, Optional[str]]] = None, cwd: str = "/",
            tmpfs: Sequence[Tuple[str, str]] = ()) -> subprocess.CompletedProcess:
        """Runs argv inside the root as root, HOME=/root, nothing else in the environment but
        PATH and env (a None value there unsets the variable); tmpfs names directories of the
        root that get a fresh tmpfs with the given mount options for this run."""
        command, environment = self._entry(argv, machine, env, cwd, tmpfs)
        return subprocess.run(command, input=stdin, capture_output=True, env=environment,
                              timeout=120)

    def start(self, argv: Sequence[str], env: Optional[Mapping[str, Optional[str]]] = None,
              cwd: str = "/") -> subprocess.Popen:
        """Starts argv as run does, in a process group of its own that it leads, with pipes for
        its standard descriptors. Every step of the way in replaces the one before (exec), so
        the process started is argv's own once it runs: a signal sent to its id reaches argv."""
        command, environment = self._entry(argv, None, env, cwd, ())
        return subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, env=environment, process_group=0)

    def _entry(self, argv, machine, env, cwd, tmpfs):
        environment = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/root"}
        environment.update(env or {})
        environment = {name: value for name, value in environment.items() if value is not None}
        inner = ["/bin/sh", "-c", 'cd "$0" && exec "$@"', cwd, *argv]
        mounts = [word for directory, options in tmpfs for word in (directory, options)]
        command = ["unshare", "-m", "--propagation", "private", "sh", "-c", ENTER, "bare-root",
                   self.root, *mounts, "--", *inner]
        if machine:
            command = ["setarch", machine, *command]
        return command, environment

    def snapshot(self) -> Snapshot:
        """Every entry below the root (but /pkg and the namespace's /dev and /proc mount points'
        contents) with its type, mode, owner, times and contents."""
        entries: Snapshot = {}
        for top, dirs, files in os.walk(self.root):
            rel_top = "/" + os.path.relpath(top, self.root).lstrip(".")
            if rel_top.rstrip("/") in ("/pkg", "/dev", "/proc"):
                dirs[:] = []
                continue
            for name in dirs + files:
                path = os.path.join(top, name)
                info = os.lstat(path)
                rel = os.path.join(rel_top, name)
                if stat.S_ISLNK(info.st_mode):
                    what = ("link", os.readlink(path))
                elif stat.S_ISREG(info.st_mode):
                    with open(path, "rb") as f:
                        what = ("file", hashlib.sha256(f.read()).hexdigest(), info.st_mtime_ns)
                else:
                    what = ("other", stat.S_IFMT(info.st_mode))
                entries[rel] = (stat.S_IMODE(info.st_mode), info.st_uid, info.st_gid) + what
        return entries
