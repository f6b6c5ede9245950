"""Catching a program at the moment it opens (or creates) a file in one directory of a sandbox.

A fanotify permission mark on the directory holds every open of an entry in it until this process
answers. For the first open whose file name starts with `prefix`, `action(pid)` runs while the
opener still waits, so a signal sent there is sure to arrive while that file is being written;
then, and for every other open, the open is allowed. Needs root (as the sandbox does).
"""

import ctypes
import os
import select
import struct
import threading
from typing import Callable, Optional

FAN_CLASS_CONTENT = 0x4
FAN_CLOEXEC = 0x1
FAN_MARK_ADD = 0x1
FAN_OPEN_PERM = 0x10000
FAN_EVENT_ON_CHILD = 0x08000000
FAN_ALLOW = 0x1
AT_FDCWD = -100
EVENT = struct.Struct("IBBHQii")  # event_len, vers, reserved, metadata_len, mask, fd, pid
RESPONSE = struct.Struct("iI")

_libc = ctypes.CDLL(None, use_errno=True)
_libc.fanotify_mark.argtypes = [ctypes.c_int, ctypes.c_uint, ctypes.c_uint64, ctypes.c_int,
                                ctypes.c_char_p]


class OpenGate:
    """Context manager; `fired` tells whether the action ran, `pid` for which process."""

    def __init__(self, host_dir: str, prefix: str, action: Callable[[int], None]):
        self.prefix, self.action = prefix, action
        self.fired = False
        self.pid: Optional[int] = None
        self.fd = _libc.fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, os.O_RDONLY)
        if self.fd < 0:
            raise OSError(ctypes.get_errno(), "fanotify_init")
        if _libc.fanotify_mark(self.fd, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD,
                               host_dir.encode()) != 0:
            error = ctypes.get_errno()
            os.close(self.fd)
            raise OSError(error, "fanotify_mark " + host_dir)
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)

    def __enter__(self) -> "OpenGate":
        self.thread.start()
        return self

    def __exit__(self, *exc) -> None:
        self.stopping.set()
        self.thread.join(timeout=10)
        os.close(self.fd)

    def _serve(self) -> None:
        poller = select.poll()
        poller.register(self.fd, select.POLLIN)
        while not self.stopping.is_set():
            if not poller.poll(50):
                continue
            data = os.read(self.fd, 4096)
            offset = 0
            while offset < len(data):
                length, _, _, _, _, event_fd, pid = EVENT.unpack_from(data, offset)
                self._answer(event_fd, pid)
                offset += length

    def _answer(self, event_fd: int, pid: int) -> None:
        try:
            name = os.path.basename(os.readlink("/proc/self/fd/%d" % event_fd))
            if not self.fired and name.startswith(self.prefix):
                self.fired, self.pid = True, pid
                self.action(pid)
        finally:
            os.write(self.fd, RESPONSE.pack(event_fd, FAN_ALLOW))
            os.close(event_fd)
