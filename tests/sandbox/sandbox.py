"""A throwaway copy of this machine for end-to-end tests of the installer.

Each `Sandbox` is a private mount namespace holding an overlay of the whole host root: the host
root is the lower layer, an upper layer on disk in the test's scratch directory takes every write,
and the system is entered with chroot. A holder process (enter.sh) builds the system and keeps the
namespace alive until `close`; runs enter it with nsenter, and the test reads and prepares its
files through /proc/<holder>/root (see tree.py), so inspection shows exactly what the runs left.
The host never changes.

Inside: /proc bound from the host, a fresh /dev (null, zero, full, random, urandom, tty), a fresh
/tmp, an empty /root, /home/nobody owned by uid 65534, compiled locales on /usr/lib/locale, /lib64
as a real directory with its own copy of the dynamic loader (so that a test may remove /usr/lib64),
fake commands first on PATH (fakes.py) and a kernel build tree for the fake kernel release.
"""

import os
import select
import selectors
import shutil
import signal
import stat
import subprocess
import threading
import time
from dataclasses import dataclass
from typing import Dict, List, Mapping, Optional, Sequence, Set, Tuple

import fakes
import locales
import overlay_diff
from fakes import Call, Fake, FakeRules  # noqa: F401  (Call and Fake belong to the public API)
from tree import Tree

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
ENTER_SCRIPT = os.path.join(HERE, "enter.sh")
LOADER = "/lib64/ld-linux-x86-64.so.2"

PATH = fakes.FAKE_BIN + ":/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
SEARCH_DIRS = PATH.split(":")[1:]
USERS = {"root": (0, "/root"), "nobody": (65534, "/home/nobody")}
# Every run starts with this umask, whatever the test process has, so that modes are predictable.
RUN_UMASK = 0o022
# Harness territory, never reported by changed(): fakes and journal, and the fresh mounts.
HARNESS_PREFIXES = ("/sandbox", "/dev", "/proc", "/tmp")


class SandboxError(AssertionError):
    """The sandbox could not be built, or a run went wrong (for instance it timed out)."""


def build_dir() -> str:
    """The build directory whose `setup` and catalogs the tests install (SETUP_BUILD_DIR)."""
    return os.environ.get("SETUP_BUILD_DIR") or os.path.join(REPO, "build")


@dataclass
class Result:
    """The outcome of one run."""

    status: int  # exit status; negative: killed by that signal
    stdout_bytes: bytes
    stderr_bytes: bytes
    signal_sent: bool = False  # whether the signal of signal_on or signal_on_fifo went out
    fifo_data: bytes = b""  # what the program wrote into the FIFO of signal_on_fifo

    @property
    def stdout(self) -> str:
        return self.stdout_bytes.decode("utf-8", "replace")

    @property
    def stderr(self) -> str:
        return self.stderr_bytes.decode("utf-8", "replace")


class Sandbox(Tree):
    """One throwaway system; `top` is a scratch directory on disk that it may fill.

    With `upper_size` (a tmpfs size such as "64m") the overlay's upper layer is a tmpfs of that
    size instead of the disk: the free space that programs see (statfs of any overlay path) is
    then that of the tmpfs, small and known; see free_space()."""

    def __init__(self, top: str, upper_size: Optional[str] = None):
        self.top = os.path.abspath(top)
        self.upper = os.path.join(self.top, "upper")
        self.upper_size = upper_size
        self.holder: Optional[subprocess.Popen] = None
        self.rules: Dict[str, FakeRules] = {}
        self.package_dirs: List[str] = []
        self.tmpfs_mounts: Set[str] = set()
        self.last_user = "root"
        self._started = set()  # programs of start() not yet waited for
        self._start_holder()
        super().__init__("/proc/%d/root" % self.holder.pid)
        try:
            if upper_size:
                self.upper = self.host("/sandbox/upper")
            self._populate()
        except BaseException:
            self.close()
            raise
        self.differ = overlay_diff.Differ(self.upper, self.host("/sandbox/lower"))
        self._after_last_run = overlay_diff.snapshot(self.upper)
        self._baseline = dict(self._after_last_run)

    # --- life cycle ---
    def _start_holder(self) -> None:
        for name in ("upper", "work", "root"):
            os.makedirs(os.path.join(self.top, name), exist_ok=True)
        self._prepare_upper()
        # Its own session: a Ctrl-C on the caller's terminal, meant for a program that runs
        # attached, must not end the system it runs in. The holder still ends with its caller,
        # whose end closes its standard input.
        self.holder = subprocess.Popen(
            ["unshare", "-m", "--propagation", "private", "sh", ENTER_SCRIPT, self.top,
             locales.locale_dir() or "", self.upper_size or ""],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            start_new_session=True)
        line = self.holder.stdout.readline()
        if line != b"ready\n":
            self.holder.stdin.close()
            error = self.holder.stderr.read().decode("utf-8", "replace")
            self.holder.wait()
            raise SandboxError("sandbox did not come up: %s" % error.strip())

    def _prepare_upper(self) -> None:
        """Entries placed in the upper layer before it is mounted: an empty /root (an opaque
        directory hides the host's), and /lib64 as a directory with the loader."""
        # The upper layer's own directory gives the sandbox's "/" its mode; the test process's
        # umask must not narrow it, nor the two directories below.
        os.chmod(self.upper, stat.S_IMODE(os.stat("/").st_mode))
        root_home = os.path.join(self.upper, "root")
        os.makedirs(root_home, exist_ok=True)
        os.chmod(root_home, 0o700)
        os.setxattr(root_home, overlay_diff.OPAQUE, b"y")
        lib64 = os.path.join(self.upper, "lib64")
        os.makedirs(lib64, exist_ok=True)
        os.chmod(lib64, 0o755)
        shutil.copy2(os.path.realpath(LOADER), os.path.join(lib64, os.path.basename(LOADER)))

    def _populate(self) -> None:
        """The harness's own files, made through the overlay once the system is up."""
        self.makedirs(fakes.FAKE_BIN)
        self.write(fakes.JOURNAL, b"", mode=0o666)
        self.makedirs("/home/nobody", mode=0o755)
        self.chown("/home/nobody", 65534, 65534)
        self.makedirs("/lib/modules/%s/build/include" % fakes.KERNEL_RELEASE)
        for name in fakes.PATH_FAKES + fakes.SBIN_FAKES:
            self.rules[name] = fakes.default_rules(name)
            self._write_fake(name)

    def close(self) -> None:
        """Ends the namespace; the scratch directory stays for a look after a failure."""
        if self.holder and self.holder.poll() is None:
            self.holder.stdin.close()
            try:
                self.holder.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.holder.kill()
                self.holder.wait()
        if self.holder:
            self.holder.stdout.close()
            self.holder.stderr.close()

    def __enter__(self) -> "Sandbox":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    # --- the package directory ---
    def package(self, data_zip: Optional[bytes] = None, oeminfo: Optional[str] = None,
                catalogs: Sequence[str] = ("de", "en"), path: str = "/pkg",
                program: Optional[str] = None) -> str:
        """Builds a package directory from the build: setup (the build's own, unless another
        program is named), catalogs, data.zip, oeminfo.dat."""
        build = build_dir()
        program = program or os.path.join(build, "setup")
        if not os.path.isfile(program):
            raise SandboxError("no installer at %s (build first, or set SETUP_BUILD_DIR)" % program)
        self.copy_in(program, path + "/setup", 0o755)
        for lang in catalogs:
            self.copy_in(os.path.join(build, lang, "setup.mo"), "%s/%s/setup.mo" % (path, lang), 0o644)
        if data_zip is not None:
            self.write(path + "/data.zip", data_zip)
        if oeminfo is not None:
            self.write(path + "/oeminfo.dat", oeminfo)
        self.package_dirs.append(path.rstrip("/"))
        return path

    # --- fake commands ---
    def fake(self, name: str, args: Optional[Sequence[str]] = None, exit: int = 0,
             stdout: str = "", stderr: str = "", signal_parent: Optional[int] = None) -> None:
        """Gives a fake command a rule: for the exact argument list `args`, or for every call."""
        rules = self.rules.setdefault(name, FakeRules())
        rules.set(None if args is None else list(args),
                  Fake(exit=exit, stdout=stdout, stderr=stderr, signal_parent=signal_parent))
        self._write_fake(name)

    def missing(self, name: str) -> None:
        """Takes a command away completely: its fake and every real copy on PATH."""
        self.rules.pop(name, None)
        for directory in [fakes.FAKE_BIN] + SEARCH_DIRS:
            if self.exists(directory + "/" + name):
                self.remove(directory + "/" + name)

    def real(self, name: str) -> None:
        """Lets the real command run instead of its fake, e.g. the real make for a real module
        build. Only for the fakes on PATH: their real copies stay untouched in the system."""
        if name in fakes.SBIN_FAKES:
            raise ValueError("%s replaces the real copy in the system; it cannot be undone" % name)
        self.rules.pop(name, None)
        if self.exists(fakes.fake_path(name)):
            self.remove(fakes.fake_path(name))

    def _write_fake(self, name: str) -> None:
        self.write(fakes.fake_path(name), fakes.script(name, self.rules[name]), mode=0o755)

    def journal(self) -> List[Call]:
        """Every call of a fake command so far, in order."""
        return fakes.parse_journal(self.read(fakes.JOURNAL))

    def clear_journal(self) -> None:
        self.write(fakes.JOURNAL, b"", mode=0o666)

    # --- runs ---
    def _begin_run(self, user: str) -> None:
        """What every run starts with: a known user, a living sandbox, the preparations in place."""
        if user not in USERS:
            raise ValueError("user must be one of %s" % ", ".join(USERS))
        if self.holder.poll() is not None:
            raise SandboxError("the sandbox is gone (its holder process ended)")
        # While a started program runs, what changed since it started is its work, not the
        # test's preparation.
        if not self._started:
            self._fold_preparations()
        self.last_user = user

    def run(self, argv: Sequence[str], user: str = "root", env: Optional[Mapping[str, Optional[str]]] = None,
            stdin: Optional[bytes] = None, cwd: str = "/",
            signal_on: Optional[Tuple[str, int]] = None,
            tmpfs: Optional[Mapping[str, str]] = None, timeout: float = 120,
            drain_fifo: Optional[str] = None,
            signal_on_fifo: Optional[Tuple[str, int]] = None,
            read_only: Sequence[str] = ()) -> Result:
        """Runs a program inside the sandbox and waits for it.

        stdin: bytes written to the program's input, which is then closed; None gives an input
        at its end at once. With signal_on=(text, signal) the signal goes to the program once
        `text` has appeared on its stdout; the input stays open until then, so that the program
        can be caught waiting at a question. drain_fifo names a FIFO in the sandbox that the
        harness reads to its end once the signal went out (at once without signal_on): a copy
        into it blocks until then, so the signal is sure to arrive while that file is copied.
        signal_on_fifo=(path, signal) needs no output: the harness holds the reading end of the
        FIFO at path from the start, sends the signal once the program has written its first
        bytes into it, and reads it to its end; what it read is the result's fifo_data.
        tmpfs maps paths to sizes of fresh tmpfs mounts, read_only lists directories bound onto
        themselves read-only; both only for this run."""
        self._begin_run(user)
        mountpoints = self._make_mountpoints(tmpfs or {})
        command = self._command(argv, user, env or {}, cwd, tmpfs or {}, read_only)
        drain = _Drain(self.host(drain_fifo, follow=True) if drain_fifo else None)
        fifo = _FifoSignal(self.host(signal_on_fifo[0], follow=True), signal_on_fifo[1]) \
            if signal_on_fifo else None
        try:
            result = self._execute(command, stdin, signal_on, timeout, drain, fifo)
        finally:
            drain.stop()
            if fifo:
                fifo.stop()
            for path in mountpoints:
                self._remove_if_empty(path)
            self._after_last_run = overlay_diff.snapshot(self.upper)
        if fifo:
            result.signal_sent = result.signal_sent or fifo.sent
            result.fifo_data = bytes(fifo.data)
        return result

    def run_attached(self, argv: Sequence[str], user: str = "root",
                     env: Optional[Mapping[str, Optional[str]]] = None, cwd: str = "/") -> Result:
        """Runs a program inside the sandbox on the caller's own stdin, stdout and stderr, so that
        a person at the terminal answers its questions and sees its output; nothing is captured
        and there is no time limit. The program stays in the caller's session and process group,
        where the terminal is its controlling terminal and Ctrl-C reaches it; the caller itself
        ignores that Ctrl-C while it waits, so that only the program decides what it means. The
        result's signal_sent says whether a Ctrl-C (SIGINT) came during the run."""
        self._begin_run(user)
        command = self._command(argv, user, env or {}, cwd, {})
        interrupted = []
        # A handler (unlike SIG_IGN) is reset to the default in the child by exec.
        previous = signal.signal(signal.SIGINT, lambda *_: interrupted.append(True))
        try:
            proc = subprocess.Popen(command, umask=RUN_UMASK)
            status = proc.wait()
        finally:
            signal.signal(signal.SIGINT, previous)
            self._after_last_run = overlay_diff.snapshot(self.upper)
        return Result(status, b"", b"", signal_sent=bool(interrupted))

    def start(self, argv: Sequence[str], user: str = "root",
              env: Optional[Mapping[str, Optional[str]]] = None, cwd: str = "/") -> subprocess.Popen:
        """Starts a program inside the sandbox and returns at once: its stdout and stderr are
        pipes the caller reads and may close early (a reader that goes away), its stdin is at its
        end. End it with `wait`, which also marks what it changed as the run's."""
        self._begin_run(user)
        command = self._command(argv, user, env or {}, cwd, {})
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True, umask=RUN_UMASK)
        self._started.add(proc)
        return proc

    def wait(self, proc: subprocess.Popen, timeout: float = 120) -> int:
        """The exit status of a program from `start` (negative: killed by that signal)."""
        try:
            return proc.wait(timeout=timeout)
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
            self._started.discard(proc)
            if not self._started:
                self._after_last_run = overlay_diff.snapshot(self.upper)

    def _command(self, argv, user, env, cwd, tmpfs, read_only=()) -> List[str]:
        uid, home = USERS[user]
        variables = {"PATH": PATH, "HOME": home, "LANG": "C.UTF-8", "USER": user, "LOGNAME": user}
        variables.update(env)
        assignments = ["%s=%s" % (k, v) for k, v in variables.items() if v is not None]
        command = ["nsenter", "-t", str(self.holder.pid), "-m", "-r", "-w"]
        mounts = ["mount -t tmpfs -o size=%s sandbox-tmpfs '%s'" % (size, path)
                  for path, size in tmpfs.items()]
        mounts += ["mount --bind '%s' '%s' && mount -o remount,bind,ro '%s'" % (path, path, path)
                   for path in read_only]
        if mounts:
            command += ["unshare", "-m", "--propagation", "private",
                        "/bin/sh", "-c", " && ".join(mounts) + ' && exec "$@"', "sh"]
        if uid:
            command += ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "--"]
        return command + ["/usr/bin/env", "-i", "-C", cwd] + assignments + list(argv)

    def mount_tmpfs(self, path: str, size: str) -> None:
        """A tmpfs of that size at path for the rest of the sandbox's life, seen by every later
        run (a directory on another file system, or a nearly full one). Called again for the same
        path it keeps the content and only changes the size."""
        if not self.exists(path):
            self.makedirs(path)
        options = ("remount,size=%s" if path in self.tmpfs_mounts else "mode=0755,size=%s") % size
        self.tmpfs_mounts.add(path)
        subprocess.run(["nsenter", "-t", str(self.holder.pid), "-m", "-r", "-w",
                        "mount", "-t", "tmpfs", "-o", options, "sandbox-tmpfs", path], check=True)

    def mount_ramfs(self, path: str) -> None:
        """A ramfs at path for the rest of the sandbox's life: a file system that keeps no
        extended attributes at all."""
        if not self.exists(path):
            self.makedirs(path)
        subprocess.run(["nsenter", "-t", str(self.holder.pid), "-m", "-r", "-w",
                        "mount", "-t", "ramfs", "-o", "mode=0755", "sandbox-ramfs", path], check=True)

    def bind_mount(self, source: str, path: str) -> None:
        """Binds the directory `source` onto `path` for the rest of the sandbox's life: another
        mount of the same file system, seen by every later run."""
        if not self.exists(path):
            self.makedirs(path)
        subprocess.run(["nsenter", "-t", str(self.holder.pid), "-m", "-r", "-w",
                        "mount", "--bind", source, path], check=True)

    def _make_mountpoints(self, tmpfs: Mapping[str, str]) -> List[str]:
        made = []
        for path in tmpfs:
            if not self.exists(path):
                self.makedirs(path)
                made.append(path)
        return made

    def _remove_if_empty(self, path: str) -> None:
        try:
            os.rmdir(self.host(path))
        except OSError:
            pass

    def _execute(self, command, stdin, signal_on, timeout, drain, fifo=None) -> Result:
        proc = subprocess.Popen(command, stdin=subprocess.DEVNULL if stdin is None and not signal_on
                                else subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                                umask=RUN_UMASK)
        if fifo:
            fifo.start(proc.pid)
        try:
            return _communicate(proc, stdin or b"", signal_on, time.monotonic() + timeout, drain)
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()

    # --- inspection ---
    def free_space(self, path: str = "/") -> int:
        """Bytes free for an unprivileged writer on the file system of a sandbox path."""
        st = os.statvfs(self.host(path, follow=True))
        return st.f_bavail * st.f_frsize

    def log(self, user: Optional[str] = None) -> str:
        """The setup log in the home directory of `user` (default: the last run's user)."""
        path = USERS[user or self.last_user][1] + "/setup.log"
        return self.read_text(path) if self.is_file(path) else ""

    def changed(self) -> List[str]:
        """Paths the runs created, changed or deleted, without the harness's own files."""
        self._fold_preparations()
        paths = self.differ.changed(self._baseline, overlay_diff.snapshot(self.upper))
        excluded = HARNESS_PREFIXES + tuple(self.package_dirs)
        return [p for p in paths if not any(p == x or p.startswith(x + "/") for x in excluded)]

    def _fold_preparations(self) -> None:
        now = overlay_diff.snapshot(self.upper)
        overlay_diff.fold(self._baseline, self._after_last_run, now)
        self._after_last_run = now


def _communicate(proc: subprocess.Popen, data: bytes, signal_on, deadline: float, drain) -> Result:
    """Feeds stdin, collects stdout and stderr, sends the signal once its text has appeared."""
    output = {proc.stdout.fileno(): bytearray(), proc.stderr.fileno(): bytearray()}
    stdout = output[proc.stdout.fileno()]
    selector = selectors.DefaultSelector()
    for fd in output:
        selector.register(fd, selectors.EVENT_READ)
    feeder = _Input(proc.stdin, data, hold=bool(signal_on), selector=selector)
    sent = False
    if not signal_on:
        drain.start()
    while any(fd in output for fd in selector.get_map()):
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise SandboxError("run timed out; stdout so far:\n%s\nstderr so far:\n%s" % tuple(
                bytes(b).decode("utf-8", "replace") for b in output.values()))
        for key, _ in selector.select(remaining):
            if key.fd not in output:
                feeder.write()
                continue
            chunk = os.read(key.fd, 65536)
            if not chunk:
                selector.unregister(key.fd)
            output[key.fd] += chunk
        if signal_on and not sent and signal_on[0].encode("utf-8") in stdout:
            os.kill(proc.pid, signal_on[1])
            sent = True
            feeder.release()
            drain.start()
    feeder.close()
    try:
        status = proc.wait(timeout=max(deadline - time.monotonic(), 0.1))
    except subprocess.TimeoutExpired:
        raise SandboxError("run closed its output but did not end")
    return Result(status, bytes(stdout), bytes(output[proc.stderr.fileno()]), sent)


class _Drain:
    """Reads a FIFO to its end in the background; `stop` unblocks a reader still waiting for a
    writer by opening the FIFO for writing itself."""

    def __init__(self, path: Optional[str]):
        self.path = path
        self.thread: Optional[threading.Thread] = None

    def start(self) -> None:
        if self.path and not self.thread:
            self.thread = threading.Thread(target=self._read, daemon=True)
            self.thread.start()

    def _read(self) -> None:
        with open(self.path, "rb") as fifo:
            while fifo.read(65536):
                pass

    def stop(self) -> None:
        if not self.thread:
            return
        if self.thread.is_alive():
            try:
                os.close(os.open(self.path, os.O_WRONLY | os.O_NONBLOCK))
            except OSError:
                pass
        self.thread.join(timeout=10)


class _FifoSignal:
    """The reading end of a FIFO, opened before the program starts so that the program's open for
    writing never waits. A thread reads it to its end and sends the signal with the first bytes:
    the program is then in the middle of writing into it (a pipe holds 64 KiB)."""

    def __init__(self, path: str, sig: int):
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        self.sig, self.data, self.sent = sig, bytearray(), False
        self.stopping = threading.Event()
        self.thread: Optional[threading.Thread] = None

    def start(self, pid: int) -> None:
        self.thread = threading.Thread(target=self._read, args=(pid,), daemon=True)
        self.thread.start()

    def _read(self, pid: int) -> None:
        poller = select.poll()
        poller.register(self.fd, select.POLLIN)
        while not self.stopping.is_set():
            if not poller.poll(50):
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except BlockingIOError:
                continue
            if chunk and not self.sent:
                os.kill(pid, self.sig)
                self.sent = True
            self.data += chunk
            if not chunk:
                if self.sent:
                    return  # the writer has closed its end
                time.sleep(0.01)  # no writer yet: until one comes the FIFO reads as empty

    def stop(self) -> None:
        self.stopping.set()
        if self.thread:
            self.thread.join(timeout=10)
        os.close(self.fd)


class _Input:
    """The program's standard input: written without blocking, closed once all is written,
    unless held open (until `release`) for a signal at a question."""

    def __init__(self, stream, data: bytes, hold: bool, selector):
        self.stream, self.pending, self.hold, self.selector = stream, memoryview(data), hold, selector
        if stream is None:
            return
        os.set_blocking(stream.fileno(), False)
        if self.pending:
            selector.register(stream.fileno(), selectors.EVENT_WRITE)
        elif not hold:
            self.close()

    def write(self) -> None:
        try:
            self.pending = self.pending[os.write(self.stream.fileno(), self.pending):]
        except BrokenPipeError:
            self.pending = self.pending[:0]
        if not self.pending:
            self.selector.unregister(self.stream.fileno())
            if not self.hold:
                self.close()

    def release(self) -> None:
        self.hold = False
        if not self.pending:
            self.close()

    def close(self) -> None:
        if self.stream is None or self.stream.closed:
            return
        if self.stream.fileno() in self.selector.get_map():
            self.selector.unregister(self.stream.fileno())
        try:
            self.stream.close()
        except BrokenPipeError:
            pass
