"""Installation and uninstallation round trips on a system that has its own CAPI files: after the
uninstaller, or after a copy that fails, the system is back and only the announced leftovers
remain."""

import io
import os
import re
import signal
import zipfile

import pytest
from open_gate import OpenGate
from sandbox import build_dir

from earlier_installation import (CONFIG_FILE, INITTAB, INITTAB_BEFORE, LEFT_BEHIND_HEADERS, P,
                                  REMOVAL_MESSAGE, RUN_LOCK, SETUP_LOG, SYSTEM_FILES, SYSTEMD_UNIT, UDEV_RULES,
                                  assert_left_behind, assert_product_gone, assert_system_files_back,
                                  put_product_title, put_system_files)
from deploy_support import expected_text
from payload_zip import GERMAN, Entry, log_messages, make_zip

COPY_FAILED = "Installation abgebrochen. Dateien und Einstellungen werden entfernt"
WORK_DIR = "/work0"  # the installer's working directory: target of directory number 0
BIG = 1 << 20

# (entry name, content, mode): libraries, tools, driver sources and headers, catalog directories.
PAYLOAD = [
    ("1/1/0/libcapi20.so.2", b"32-bit library 2", 0o755),
    ("1/1/0/libcapi20.so.3", b"32-bit library 3", 0o755),
    ("1/1/2/libcapi20_64.so.2", b"64-bit library 2", 0o755),
    ("1/1/2/libcapi20_64.so.3", b"64-bit library 3", 0o755),
    ("1/2/0/telconf", b"#!/bin/sh\n", 0o755),
    ("1/2/0/telwatch", b"#!/bin/sh\n", 0o755),
    ("2/1/0/readme.txt", b"de", 0o644),
    ("3/1/0/readme.txt", b"en", 0o644),
    ("4/1/0/linux.c", b"int telvar;\n", 0o644),
    ("4/1/0/linux.h", b"#define TELVAR\n", 0o644),
    ("4/1/0/telmodbase.o", b"\x7fELF object", 0o644),
    ("4/1/0/capi20.h", b"/* the product's capi20.h */\n", 0o644),
    ("4/1/0/capiutils.h", b"/* the product's capiutils.h */\n", 0o644),
]


def payload(entries=PAYLOAD, stored=()):
    return make_zip(Entry(name, data, mode, deflate=name not in stored) for name, data, mode in entries)


def corrupted_payload():
    """The driver source's bytes changed after the checksum was taken."""
    name = "4/1/0/linux.c"
    data = payload(stored=(name,))
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        info = archive.getinfo(name)
    start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
    assert data[start:start + len(b"int")] == b"int"
    return data[:start] + b"INT" + data[start + 3:]


def use_route(sb, route):
    """The start-up mechanism the machine offers: systemd, rc link directories, or the inittab."""
    sb.write(INITTAB, INITTAB_BEFORE)
    if route == "systemd":
        sb.mkdir("/etc/systemd/system")
        return
    sb.remove("/etc/systemd/system")
    sb.fake("insserv", exit=1)
    sb.fake("update-rc.d", args=["telvar", "defaults"], exit=1)
    if route == "rc-links":
        sb.mkdir("/etc/rc0.d")
    else:
        sb.remove("/etc/rc0.d")


def registered(sb, route):
    if route == "systemd":
        return sb.is_file(SYSTEMD_UNIT)
    if route == "rc-links":
        return sb.is_link("/etc/rc2.d/S19telvar")
    return "cp:0123456S:wait:/etc/init.d/telvar\n# End" in sb.read_text(INITTAB)


def prepare(sb, route="systemd"):
    put_system_files(sb)
    put_product_title(sb)
    use_route(sb, route)
    sb.mkdir("/etc/udev/rules.d")
    sb.mkdir(WORK_DIR)
    return sb.package(data_zip=payload())


def install(sb, pkg, route="systemd", **run):
    r = sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR, **run)
    assert r.status == 0, "installation failed:\n" + r.stdout + r.stderr
    # A machine without one of the start-up mechanisms is normal: nothing to complain about.
    assert r.stderr == ""
    assert sb.is_link("/usr/lib/libcapi20.so.3") and sb.is_file(P + "/telsvc.rc") and \
        sb.is_file(P + "/uninstall") and sb.is_file(P + "/backup/lib/libcapi20.so.3"), \
        "the installation did not put the product in place (payload copy and PostInstall needed)"
    assert registered(sb, route), "the installation did not register the service via " + route
    assert sb.is_file(UDEV_RULES), "the installation wrote no udev rules"
    return r


def uninstall(sb):
    sb.clear_journal()
    r = sb.run([P + "/uninstall"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert REMOVAL_MESSAGE.search(r.stdout), r.stdout
    assert r.stderr == ""
    assert [c.command for c in sb.journal() if c.prog == "udevcontrol"] == ["udevcontrol reload_rules"]
    return r


def assert_as_after_uninstall(sb, route="systemd"):
    assert_system_files_back(sb)
    assert_product_gone(sb)
    assert_left_behind_for(sb, route)
    assert sb.read_text(INITTAB) == INITTAB_BEFORE
    # Exactly this differs from the system before the first installation.
    left = set(LEFT_BEHIND_HEADERS) | ({SYSTEMD_UNIT} if route == "systemd" else set())
    # The inittab is written only where a line came and went.
    rewritten = {INITTAB} if route == "inittab" else set()
    assert sb.changed() == sorted(left | set(SYSTEM_FILES) | rewritten | {SETUP_LOG, RUN_LOCK})


def assert_left_behind_for(sb, route):
    if route == "systemd":
        assert_left_behind(sb)
    else:
        assert not sb.exists(SYSTEMD_UNIT)


ROUTES = ["systemd", "rc-links", "inittab"]


@pytest.mark.parametrize("route", ROUTES)
def test_install_then_uninstall(sandbox, route):
    sb = sandbox
    pkg = prepare(sb, route)
    install(sb, pkg, route)
    uninstall(sb)
    assert_as_after_uninstall(sb, route)


@pytest.mark.parametrize("route", ROUTES)
def test_install_twice_then_uninstall(sandbox, route):
    sb = sandbox
    pkg = prepare(sb, route)
    install(sb, pkg, route)
    install(sb, pkg, route)
    assert len(re.findall(r"(?m)^cp:", sb.read_text(INITTAB))) == (1 if route == "inittab" else 0)
    assert sb.read(P + "/backup/lib/libcapi20.so.3") == SYSTEM_FILES["/usr/lib/libcapi20.so.3"][1]
    uninstall(sb)
    assert_as_after_uninstall(sb, route)


def with_comment(data, comment=b"payload of the test"):
    """The archive with a comment after its end record (which Python writes without one)."""
    assert data[-22:-18] == b"PK\5\6" and data[-2:] == b"\0\0"
    return data[:-2] + len(comment).to_bytes(2, "little") + comment


def undecodable_name():
    """An entry named with a Latin-1 byte and no UTF-8 flag, among entries that install."""
    data = payload(PAYLOAD + [("1/1/0/cafX", b"latin", 0o644)])
    return data.replace(b"cafX", b"caf\xe9")


# Payloads that cannot be installed as a whole: (what, archive bytes or None, log entry, whether
# it is found before anything changes). An archive that does not read, or an entry whose name or
# type no file can take, is refused before any change; damaged data is found by the copy, which
# is then taken back.
BAD_PAYLOADS = [
    ("missing", lambda: None, "Couldn't read payload /pkg/data.zip", True),
    ("empty file", lambda: b"", "Couldn't read payload /pkg/data.zip", True),
    ("not a zip archive", lambda: b"PK but nothing more\n" * 100,
     "Couldn't read payload /pkg/data.zip", True),
    ("cut short by a byte", lambda: with_comment(payload())[:-1],
     "Couldn't read payload /pkg/data.zip", True),
    ("wrong comment length", lambda: with_comment(payload(), b"x" * 10) + b"y",
     "Couldn't read payload /pkg/data.zip", True),
    ("cut in half", lambda: payload()[:len(payload()) // 2], "Couldn't read payload /pkg/data.zip",
     True),
    ("undecodable name", undecodable_name, "Couldn't create file %s/caf?" % P, True),
    ("corrupted entry", corrupted_payload, "Couldn't read file %s/build/linux.c" % P, False),
]


@pytest.mark.parametrize("what, archive, failure, refused", BAD_PAYLOADS,
                         ids=[b[0] for b in BAD_PAYLOADS])
@pytest.mark.parametrize("earlier", [False, True], ids=["fresh system", "earlier installation"])
def test_bad_payload_changes_no_system_file(sandbox, what, archive, failure, refused, earlier):
    sb = sandbox
    pkg = prepare(sb)
    if earlier:
        install(sb, pkg)
        # The installed product's own configuration, which this run never made.
        sb.write(CONFIG_FILE, "x=1\n", mode=0o600)
    sb.remove(pkg + "/data.zip")
    if archive() is not None:
        sb.write(pkg + "/data.zip", archive())
    changed_before = set(sb.changed())
    sb.clear_journal()
    r = sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)
    assert r.status == 5, r.stdout + r.stderr
    assert failure in log_messages(sb.log())
    if refused:
        # The earlier installation and its configuration stay as they were; no command ran but
        # the checks' uname.
        assert r.stdout.splitlines()[-1] == "Installation abgebrochen", r.stdout
        assert [c.command for c in sb.journal() if c.prog != "uname"] == []
        assert sorted(set(sb.changed()) - {WORK_DIR}) == \
            sorted((changed_before | {SETUP_LOG}) - {WORK_DIR})
        return
    assert COPY_FAILED in r.stdout
    assert_system_files_back(sb)
    assert_product_gone(sb, configuration_kept=earlier)
    assert sb.read_text(INITTAB) == INITTAB_BEFORE
    # An earlier installation is taken back as by an uninstall, which leaves these, and puts the
    # system files back in new inodes; on a fresh system they were never touched.
    left = set(LEFT_BEHIND_HEADERS) | {SYSTEMD_UNIT} | set(SYSTEM_FILES) \
        if earlier else set()
    assert sorted(set(sb.changed()) - {WORK_DIR}) == sorted(left | {SETUP_LOG, RUN_LOCK})


FAILURES = ["corrupted entry", "full disk", "SIGINT"]


@pytest.mark.parametrize("failure", FAILURES)
def test_failed_copy_over_an_earlier_installation(sandbox, failure):
    sb = sandbox
    pkg = prepare(sb)
    install(sb, pkg)
    run = {}
    # SIGINT goes out while the installer waits at the creation of the big file in the working
    # directory, so it arrives in the middle of the copy.
    gate = OpenGate(sb.host(WORK_DIR), ".big-file.", lambda pid: os.kill(pid, signal.SIGINT))
    if failure == "corrupted entry":
        sb.write(pkg + "/data.zip", corrupted_payload())
    else:
        big = ("0/1/0/big-file", os.urandom(BIG), 0o644)
        sb.write(pkg + "/data.zip", payload(PAYLOAD[:8] + [big] + PAYLOAD[8:]))
    if failure == "full disk":
        run["tmpfs"] = {WORK_DIR: "64k"}

    with gate:
        r = sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR, **run)
    assert gate.fired == (failure == "SIGINT")

    assert r.status == 5, r.stdout + r.stderr
    assert COPY_FAILED in r.stdout
    assert_system_files_back(sb)
    assert_product_gone(sb)
    assert sb.read_text(INITTAB) == INITTAB_BEFORE
    # The earlier installation's unit stays disabled, as after an uninstall.
    left = set(LEFT_BEHIND_HEADERS) | {SYSTEMD_UNIT}
    changed = set(sb.changed()) - {WORK_DIR, WORK_DIR + "/big-file"}
    assert sorted(changed) == sorted(left | set(SYSTEM_FILES) | {SETUP_LOG, RUN_LOCK})


# The run survives its own process environment: a console reader that goes away, or standard
# descriptors closed from the start, change nothing of what the run does.
def test_reader_of_the_output_going_away_during_the_copy(sandbox):
    sb = sandbox
    pkg = prepare(sb)
    install(sb, pkg)
    sb.write(pkg + "/data.zip", payload(PAYLOAD[:8] + [("0/1/0/big-file", b"x" * BIG, 0o644)] +
                                        PAYLOAD[8:]))
    # The reader goes away while the installer waits at the creation of a file in mid-copy.
    proc = None
    with OpenGate(sb.host(WORK_DIR), ".big-file.", lambda pid: proc.stdout.close()) as gate:
        proc = sb.start([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)
        status = sb.wait(proc)
    proc.stderr.close()
    assert gate.fired
    assert status == 0
    assert "PostInstall finished" in log_messages(sb.log())
    assert sb.is_file(P + "/uninstall") and sb.is_file(P + "/telwatch")
    assert sb.read(WORK_DIR + "/big-file") == b"x" * BIG
    sb.remove(WORK_DIR + "/big-file")
    uninstall(sb)
    assert_as_after_uninstall(sb)


# A root whose /dev was never mounted (a chroot of a rescue system) has no /dev/null to stand in
# for them: a file or pipe the run opens must not take a free number of the three either.
@pytest.mark.parametrize("dev_null", [True, False], ids=["dev-null", "no-dev-null"])
@pytest.mark.parametrize("closed", ["0<&-", "1>&-", "2>&-", "0<&- 1>&- 2>&-"])
def test_closed_standard_descriptors(sandbox, closed, dev_null):
    sb = sandbox
    pkg = prepare(sb)
    if not dev_null:
        sb.remove("/dev/null")
    r = sb.run(["/bin/sh", "-c", 'exec "$0" "$@" ' + closed, pkg + "/setup", "-s", "-c"],
               env=GERMAN, cwd=WORK_DIR)
    assert r.status == 0, r.stdout + r.stderr
    # Console output goes to the console or nowhere, never into a file the run opened.
    assert "Kopiere Datei" not in sb.log()
    assert ("Kopiere Datei" in r.stdout) == ("1>&-" not in closed)
    assert sb.is_file(P + "/uninstall")
    uninstall(sb)
    assert_as_after_uninstall(sb)


def read_until(stream, ending):
    for line in stream:
        if line.rstrip(b"\n").endswith(ending):
            return True
    return False


WAITING = "Eine andere Installation oder Deinstallation läuft gerade. Es wird gewartet, bis sie " \
          "beendet ist..."


@pytest.mark.parametrize("interrupted", [False, True], ids=["waits", "interrupted while waiting"])
def test_second_run_waits_for_the_first(sandbox, interrupted):
    sb = sandbox
    pkg = prepare(sb)
    sb.write(pkg + "/data.zip", payload(PAYLOAD[:8] + [("0/1/0/big-file", b"x" * BIG, 0o644)] +
                                        PAYLOAD[8:]))
    seen = {}

    def second_run(pid):
        """The first run waits in its copy, at the creation of big-file, until this returns."""
        seen["second"] = second = sb.start([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)
        seen["waited"] = read_until(second.stdout, WAITING.encode())
        if interrupted:
            os.killpg(second.pid, signal.SIGINT)
            seen["interrupted"] = sb.wait(second)

    with OpenGate(sb.host(WORK_DIR), ".big-file.", second_run) as gate:
        first = sb.start([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)
        assert sb.wait(first) == 0
    assert gate.fired, "the first run never reached the copy"
    second = seen["second"]
    assert seen["waited"], "the second run did not wait"
    if interrupted:
        assert seen["interrupted"] == 8
    else:
        rest = second.stdout.read().decode()
        assert sb.wait(second) == 0, rest
        assert WAITING not in rest
    for proc in (first, second):
        proc.stdout.close()
        proc.stderr.close()
    assert log_messages(sb.log()).count(
        "Waiting for another run of the installer (/run/telvar.lock)") == 1
    # Whatever ran, the backup holds the system's own files, never the product's links.
    assert sb.read(P + "/backup/lib/libcapi20.so.3") == SYSTEM_FILES["/usr/lib/libcapi20.so.3"][1]
    sb.remove(WORK_DIR + "/big-file")
    uninstall(sb)
    assert_as_after_uninstall(sb)


# Entries named like the installer's half-written files that no run of it left: an administrator's
# files in the directories it writes to, a second name of /etc/passwd, a link to a directory.
LOOK_ALIKE_FILES = ["/etc/.inittab.partial-Ab12Cd", "/usr/lib/.libcapi20.so.3.partial-a1b2c3",
                    "/usr/lib32/.libcapi20.so.partial-Lib32x",
                    "/usr/lib64/.libcapi20.so.3.partial-x1y2z3",
                    "/usr/include/.capi20.h.partial-Hdr001",
                    "/etc/udev/rules.d/.10-telvar.rules.partial-QwErTy",
                    "/etc/systemd/system/.telvar.service.partial-Unit01"]
HARD_LINK = "/etc/.passwd.partial-Hard01"
DIRECTORY_LINK = "/usr/lib/.lib64.partial-Dir001"
HALF_WRITTEN_ENTRY = re.compile(r"Removed \S+, left half-written by an earlier run")


def plant_look_alikes(sb, in_product=False):
    """Plants the entries; returns what each must still be afterwards."""
    files = LOOK_ALIKE_FILES + ([P + "/.telwatch.partial-Adm001"] if in_product else [])
    for path in files:
        sb.write(path, b"an administrator's notes\n")
    sb.write("/etc/passwd", b"root:x:0:0:root:/root:/bin/sh\n")
    assert sb.run(["/bin/ln", "/etc/passwd", HARD_LINK]).status == 0
    sb.symlink(DIRECTORY_LINK, "/usr/lib64")
    return {path: entry_state(sb, path) for path in files + [HARD_LINK, DIRECTORY_LINK]}


def entry_state(sb, path):
    st = sb.lstat(path)
    what = sb.readlink(path) if sb.is_link(path) else sb.read(path)
    return (what, st.st_ino, st.st_nlink, st.st_mode)


def run_uninstaller_with_nothing_installed(sb):
    sb.copy_in(os.path.join(build_dir(), "setup"), "/pkg/uninstall", 0o755)
    r = sb.run(["/pkg/uninstall"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr


RUNS = {
    "install": lambda sb, pkg, plant: (plant(), install(sb, pkg)),
    "reinstall": lambda sb, pkg, plant: (install(sb, pkg), plant(in_product=True),
                                         install(sb, pkg)),
    "uninstall": lambda sb, pkg, plant: (install(sb, pkg), plant(), uninstall(sb)),
    "uninstall with nothing installed":
        lambda sb, pkg, plant: (plant(), run_uninstaller_with_nothing_installed(sb)),
}


@pytest.mark.parametrize("run", RUNS)
def test_entries_named_like_half_written_files_are_left_alone(sandbox, run):
    sb = sandbox
    pkg = prepare(sb)
    planted = {}
    RUNS[run](sb, pkg, lambda **where: planted.update(plant_look_alikes(sb, **where)))
    assert planted
    assert {path: entry_state(sb, path) for path in planted} == planted
    assert not HALF_WRITTEN_ENTRY.search(sb.log())


# Where a run is killed the moment it has made a temporary file: in a system directory during
# the post-installation, and in the product directory during the copy of a reinstallation.
KILL_POINTS = [("/usr/include", ".capi20.h.partial-", False),
               ("/etc/udev/rules.d", ".10-telvar.rules.partial-", False),
               (P, ".telwatch.partial-", True)]


@pytest.mark.parametrize("where,prefix,reinstall", KILL_POINTS,
                         ids=[prefix.strip(".-") for _, prefix, _ in KILL_POINTS])
def test_what_a_killed_run_left_half_written_is_removed(sandbox, where, prefix, reinstall):
    sb = sandbox
    pkg = prepare(sb)
    if reinstall:
        install(sb, pkg)
    with OpenGate(sb.host(where), prefix, lambda pid: os.kill(pid, signal.SIGKILL)) as gate:
        killed = sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)
    assert gate.fired and killed.status != 0
    left = [where + "/" + n for n in sb.listdir(where) if n.startswith(prefix)]
    assert len(left) == 1, left

    install(sb, pkg)
    assert not sb.exists(left[0])
    assert "Removed %s, left half-written by an earlier run" % left[0] in log_messages(sb.log())
    uninstall(sb)
    assert_as_after_uninstall(sb)


def test_a_file_system_mounted_inside_the_product_directory_is_left_alone(sandbox):
    sb = sandbox
    pkg = prepare(sb)
    install(sb, pkg)
    sb.mount_tmpfs(P + "/data", "1m")
    sb.write(P + "/data/records", b"somebody's data")
    r = sb.run([P + "/uninstall"], env=GERMAN)
    assert r.status == 7, r.stdout + r.stderr
    assert not REMOVAL_MESSAGE.search(r.stdout), r.stdout
    assert sb.read(P + "/data/records") == b"somebody's data"
    assert sb.listdir(P) == ["data"]
    assert "is the mount point of another file system" in r.stderr
    assert "Couldn't remove %s completely" % P in log_messages(sb.log())
    assert_system_files_back(sb)


def test_links_below_the_product_directory_are_never_entered(sandbox):
    sb = sandbox
    pkg = prepare(sb)
    # Somebody's directories, reached through links where the product has its own.
    elsewhere = {"/srv/other/lib/libcapi20.so.3": b"not a backup\n",
                 "/srv/other/include/capi20.h": b"/* not a backup */\n",
                 "/srv/other-en/notes.txt": b"not the product's\n"}
    for path, data in elsewhere.items():
        sb.write(path, data)
    sb.makedirs(P)
    sb.symlink(P + "/backup", "/srv/other")
    sb.symlink(P + "/en", "/srv/other-en")
    install(sb, pkg)
    assert not sb.is_link(P + "/backup") and not sb.is_link(P + "/en")
    assert sb.read(P + "/backup/include/capi20.h") == SYSTEM_FILES["/usr/include/capi20.h"][1]
    uninstall(sb)
    assert_system_files_back(sb)
    assert_product_gone(sb)
    for path, data in elsewhere.items():
        assert sb.read(path) == data
    assert sorted(sb.listdir("/srv/other")) == ["include", "lib"]
    assert sb.listdir("/srv/other/lib") == ["libcapi20.so.3"]
    assert sb.listdir("/srv/other/include") == ["capi20.h"]
    assert sb.listdir("/srv/other-en") == ["notes.txt"]


def test_a_reinstallation_keeps_the_systems_newer_library(sandbox):
    """The distribution's update replaced the product's link after the installation: the next
    installation neither puts the old backup over it nor goes on."""
    sb = sandbox
    pkg = prepare(sb)
    install(sb, pkg)
    newer = b"libcapi20.so.3 version 3.1 from the distribution's update\n"
    sb.remove("/usr/lib/libcapi20.so.3")
    sb.write("/usr/lib/libcapi20.so.3", newer, mode=0o755)

    r = sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)

    assert r.status == 4, r.stdout + r.stderr
    assert sb.read("/usr/lib/libcapi20.so.3") == newer
    backup = P + "/backup/lib/libcapi20.so.3"
    assert sb.read(backup) == SYSTEM_FILES["/usr/lib/libcapi20.so.3"][1]
    run = sb.log().split("--- Installer started")[-1]
    assert "Couldn't restore %s" % backup in log_messages(run)
    assert "PostInstall started" not in log_messages(run)


def test_a_moved_product_directory_is_not_claimed_removed(sandbox):
    """The administrator moved the product directory and left a link in its place: the uninstall
    takes the installation apart outside it, and leaves the link and what it leads to."""
    sb = sandbox
    pkg = prepare(sb)
    sb.mkdir("/srv/telvar")
    sb.symlink(P, "/srv/telvar")
    install(sb, pkg)

    r = sb.run([P + "/uninstall"], env=GERMAN)

    assert r.status == 7, r.stdout + r.stderr
    assert not REMOVAL_MESSAGE.search(r.stdout), r.stdout
    assert sb.is_link(P) and sb.readlink(P) == "/srv/telvar"
    assert "Couldn't remove %s completely" % P in log_messages(sb.log())
    assert "is a symbolic link" in r.stderr
    assert_system_files_back(sb)
    # What the removal takes before every installation went; the rest is where it was moved to.
    for name in ("uninstall", "libcapi20_64.so.3", "telconf", "de/setup.mo"):
        assert sb.is_file("/srv/telvar/" + name), name
    for name in ("backup", "build", "driver", "telsvc.rc"):
        assert not sb.exists("/srv/telvar/" + name), name


def test_what_stays_outside_does_not_stop_an_installation(sandbox):
    """An earlier version's init script that cannot be removed is named in the log; the
    installation goes on."""
    sb = sandbox
    pkg = prepare(sb)
    sb.write("/etc/init.d/telvar", expected_text("telvar.init"), mode=0o755)

    r = sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR, read_only=["/etc/init.d"])

    assert r.status == 0, r.stdout + r.stderr
    assert "Couldn't remove /etc/init.d/telvar" in log_messages(sb.log())
    assert sb.is_file(P + "/uninstall") and sb.is_file(SYSTEMD_UNIT)
