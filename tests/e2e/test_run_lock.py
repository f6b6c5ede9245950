"""The run lock is never given up: what stands in its place is mended when nothing can be lost,
otherwise the run ends with status 9 before it changes anything; runs started at once take turns,
and after every row the system's own files come back whole."""

import os
import signal
import socket
import stat
import threading

import overlay_diff
import pytest
from open_gate import OpenGate
from sandbox import HARNESS_PREFIXES

from earlier_installation import P, RUN_LOCK, SETUP_LOG, SYSTEM_FILES, assert_system_files_back
from payload_zip import GERMAN, log_messages
from test_uninstall import (BIG, PAYLOAD, WORK_DIR, WAITING, install, payload, prepare, read_until,
                            uninstall)

KEPT = "/etc/kept-by-admin"
KEPT_CONTENT = b"an administrator's file\n"


def lock_is_own_file(sb):
    st = sb.lstat(RUN_LOCK)
    return stat.S_ISREG(st.st_mode) and st.st_uid == 0 and st.st_nlink == 1


def plant_link(sb):
    sb.write(KEPT, KEPT_CONTENT)
    sb.symlink(RUN_LOCK, KEPT)


def plant_dangling_link(sb):
    sb.symlink(RUN_LOCK, "/etc/made-through-the-lock")


def plant_fifo(sb):
    sb.mkfifo(RUN_LOCK, 0o600)


def plant_second_name(sb):
    sb.write(KEPT, KEPT_CONTENT)
    os.link(sb.host(KEPT), sb.host(RUN_LOCK))


def plant_device(sb):
    os.mknod(sb.host(RUN_LOCK), stat.S_IFCHR | 0o600, os.makedev(1, 3))


def plant_socket(sb):
    with socket.socket(socket.AF_UNIX) as s:
        s.bind(sb.host(RUN_LOCK))


def remove_runtime_dir(sb):
    sb.remove("/run")


# (row, preparation, what the log says was mended)
MENDED = [
    ("link", plant_link, "Replaced a symbolic link at /run/telvar.lock"),
    ("dangling link", plant_dangling_link, "Replaced a symbolic link at /run/telvar.lock"),
    ("fifo", plant_fifo, "Replaced a FIFO at /run/telvar.lock"),
    ("device", plant_device, "Replaced a device at /run/telvar.lock"),
    ("socket", plant_socket, "Replaced a socket at /run/telvar.lock"),
    ("second name", plant_second_name,
     "Replaced a file that is not the installer's own at /run/telvar.lock"),
    ("runtime directory missing", remove_runtime_dir, "Created /run"),
]


@pytest.mark.parametrize("plant,repair", [r[1:] for r in MENDED], ids=[r[0] for r in MENDED])
def test_stray_entry_is_mended_and_the_run_holds_the_lock(sandbox, plant, repair):
    sb = sandbox
    pkg = prepare(sb)
    plant(sb)
    install(sb, pkg)
    assert repair in log_messages(sb.log())
    assert lock_is_own_file(sb)
    assert sb.mode("/run") == 0o755
    assert not sb.exists("/etc/made-through-the-lock")
    if sb.exists(KEPT):
        assert sb.read(KEPT) == KEPT_CONTENT and sb.lstat(KEPT).st_nlink == 1
    uninstall(sb)
    assert_system_files_back(sb)
    assert not sb.exists(P)


def changed_since(sb, before):
    """What the system under test changed since the snapshot, the harness's own files left out."""
    return [p for p in sb.differ.changed(before, overlay_diff.snapshot(sb.upper))
            if not p.startswith(HARNESS_PREFIXES)]


def plant_directory(sb):
    sb.write(RUN_LOCK + "/inside", KEPT_CONTENT)


def link_runtime_dir(sb):
    sb.remove("/run")
    sb.mkdir("/elsewhere/run")
    sb.symlink("/run", "/elsewhere/run")


def open_runtime_dir(sb):
    sb.chmod("/run", 0o777)


# (row, preparation, directories bound read-only for the run, reason in the message)
REFUSED = [
    ("directory", plant_directory, (), "Is a directory"),
    ("runtime directory a link", link_runtime_dir, (), "Not a directory"),
    ("runtime directory open to others", open_runtime_dir, (),
     "/run belongs to another user or can be written by others"),
    ("read-only", lambda sb: None, ("/run",), "Read-only file system"),
]


@pytest.mark.parametrize("mode", ["install", "uninstall"])
@pytest.mark.parametrize("plant,read_only,reason", [r[1:] for r in REFUSED],
                         ids=[r[0] for r in REFUSED])
def test_unsafe_lock_place_ends_the_run_before_any_change(sandbox, mode, plant, read_only, reason):
    sb = sandbox
    pkg = prepare(sb)
    if mode == "uninstall":
        install(sb, pkg)
    sb.remove(RUN_LOCK)
    plant(sb)
    argv = [pkg + "/setup", "-s", "-c"] if mode == "install" else [P + "/uninstall", "-s"]
    before = overlay_diff.snapshot(sb.upper)
    r = sb.run(argv, cwd=WORK_DIR, read_only=read_only)
    assert r.status == 9, r.stdout + r.stderr
    assert "The lock file /run/telvar.lock cannot be used: " + reason in r.stdout
    assert "Couldn't hold lock file /run/telvar.lock: " + reason in log_messages(sb.log())
    assert changed_since(sb, before) == [SETUP_LOG]
    if mode == "install":
        assert not sb.exists(P)
        return
    # The installation is whole and goes once the lock place is fit again.
    assert sb.is_link("/usr/lib/libcapi20.so.3")
    sb.remove(RUN_LOCK)
    sb.remove("/run")
    uninstall(sb)
    assert_system_files_back(sb)


def test_read_only_runtime_directory_with_its_lock_file_serves(sandbox):
    sb = sandbox
    pkg = prepare(sb)
    sb.write(RUN_LOCK, b"", 0o600)
    install(sb, pkg, read_only=("/run",))
    assert lock_is_own_file(sb)
    uninstall(sb)
    assert_system_files_back(sb)
    assert not sb.exists(P)


HOLD_RUNTIME_DIRECTORY = ("import fcntl, os, time\n"
                          "fd = os.open('/run', os.O_RDONLY | os.O_DIRECTORY)\n"
                          "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                          "print('held', flush=True)\n"
                          "time.sleep(120)\n")


def test_a_user_locking_the_runtime_directory_is_waited_for_aloud(sandbox):
    """Any user may lock /run, whose lock guards the look at the lock file: the run says that it
    waits, changes nothing meanwhile, and goes on once that user lets go."""
    sb = sandbox
    pkg = prepare(sb)
    holder = sb.start(["/usr/bin/python3", "-c", HOLD_RUNTIME_DIRECTORY], user="nobody")
    # A run that waits without a word is let go after a while, to fail rather than hang.
    let_go = threading.Timer(15, os.killpg, (holder.pid, signal.SIGKILL))
    try:
        assert holder.stdout.readline() == b"held\n"
        run = sb.start([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)
        let_go.start()
        assert read_until(run.stdout, WAITING.encode())
        assert not sb.exists(P)
    finally:
        let_go.cancel()
        if holder.poll() is None:
            os.killpg(holder.pid, signal.SIGKILL)
        sb.wait(holder)
        holder.stdout.close()
        holder.stderr.close()
    rest = run.stdout.read().decode()
    assert sb.wait(run) == 0, rest
    run.stdout.close()
    run.stderr.close()
    assert sb.is_file(P + "/telsvc.rc")


def test_two_installations_and_an_uninstall_at_once_take_turns(sandbox):
    """The first installation waits in its copy until the other two have said that they wait."""
    sb = sandbox
    pkg = prepare(sb)
    install(sb, pkg)
    sb.write(pkg + "/data.zip", payload(PAYLOAD[:8] + [("0/1/0/big-file", b"x" * BIG, 0o644)] +
                                        PAYLOAD[8:]))
    others = {}

    def start_the_others(pid):
        for name, argv in (("install", [pkg + "/setup", "-s", "-c"]),
                           ("uninstall", [P + "/uninstall", "-s"])):
            proc = sb.start(argv, env=GERMAN, cwd=WORK_DIR)
            others[name] = (proc, read_until(proc.stdout, WAITING.encode()))

    with OpenGate(sb.host(WORK_DIR), ".big-file.", start_the_others) as gate:
        first = sb.start([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)
        assert sb.wait(first) == 0
    assert gate.fired, "the first run never reached the copy"
    for name, (proc, waited) in others.items():
        assert waited, name + " did not wait"
        rest = proc.stdout.read().decode()
        assert sb.wait(proc) == 0, name + ": " + rest
        proc.stdout.close()
        proc.stderr.close()
    first.stdout.close()
    first.stderr.close()
    # Whichever order the two took, the backup (when installed) holds the system's own files.
    if sb.exists(P):
        assert sb.read(P + "/backup/lib/libcapi20.so.3") == \
            SYSTEM_FILES["/usr/lib/libcapi20.so.3"][1]
        uninstall(sb)
    assert_system_files_back(sb)
