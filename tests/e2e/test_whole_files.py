"""Files the installer writes appear whole or not at all, what it reads must be a regular file, the
directories it makes are 0755, and /etc/inittab is written only when a line changes: one fault per
row, each followed by an uninstall that must bring every system file back as it was."""

import errno
import hashlib
import os
import signal

import pytest
from open_gate import OpenGate

from earlier_installation import (INITTAB, INITTAB_BEFORE, P, SYSTEM_FILES, UDEV_RULES, built,
                                  put_product_title, put_system_files)
from payload_zip import GERMAN, Entry, log_messages, make_zip

WORK_DIR = "/work0"
SLEEP = open("/bin/sleep", "rb").read()  # a real program, so that running it makes it busy
LIBRARY = b"L" * 3 * 4096  # longer than a page: cut short under a mapping, it would kill the mapper


def payload(telwatch=SLEEP, library=LIBRARY):
    return make_zip([Entry("1/1/0/libcapi20.so.2", b"32-bit library 2", 0o755),
                     Entry("1/1/0/libcapi20.so.3", b"32-bit library 3", 0o755),
                     Entry("1/1/2/libcapi20_64.so.2", b"64-bit library 2", 0o755),
                     Entry("1/1/2/libcapi20_64.so.3", library, 0o755),
                     Entry("1/2/0/telwatch", telwatch, 0o755),
                     Entry("2/1/0/readme.txt", b"de"),
                     Entry("3/1/0/readme.txt", b"en"),
                     Entry("4/1/0/telmodbase.o", b"\x7fELF object"),
                     Entry("4/1/0/capi20.h", b"/* the product's capi20.h */\n")])


def snapshot(sb):
    """What the oracle compares: every system file's content hash, mode, owner and link target."""
    state = {}
    for path in list(SYSTEM_FILES) + [INITTAB]:
        st = sb.lstat(path)
        what = sb.readlink(path) if sb.is_link(path) else hashlib.sha256(sb.read(path)).hexdigest()
        state[path] = (what, st.st_mode, st.st_uid, st.st_gid)
    return state


def temporary_files(sb):
    """Leftovers of an unfinished write: ".NAME.partial-XXXXXX" beside a target."""
    dirs = [P, P + "/de", P + "/en", P + "/build", "/etc", "/etc/udev/rules.d", WORK_DIR]
    return [d + "/" + n for d in dirs if sb.is_dir(d) for n in sb.listdir(d)
            if n.startswith(".") and ".partial-" in n]


def install(sb, pkg, args=("-s", "-c"), status=0, **run):
    r = sb.run([pkg + "/setup", *args], env=GERMAN, cwd=WORK_DIR, **run)
    assert r.status == status, r.stdout + r.stderr
    return r


# --- the faults ---

def no_space_for_the_uninstaller(sb, pkg):
    """A reinstall on a nearly full disk: the uninstaller no longer fits, and the earlier one stays
    whole at its path."""
    install(sb, pkg)
    sb.write("/var/filler", b"\0" * (sb.free_space("/") - len(built("setup")) // 2))
    r = install(sb, pkg, status=6)
    assert "Couldn't copy file %s/uninstall" % P in log_messages(sb.log())
    assert "Genauere Informationen finden Sie in der Datei /root/setup.log" in r.stdout
    assert sb.read(P + "/uninstall") == built("setup")
    sb.remove("/var/filler")


def fill_the_disk(filler):
    with open(filler, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 65536)
        except OSError as e:
            assert e.errno == errno.ENOSPC


def no_space_for_the_service_script(sb, pkg):
    """A reinstall whose disk fills the moment the service control script is begun, and has room
    again once the system's headers are written: a script that could not be written is not an
    installed one."""
    install(sb, pkg)
    filler = sb.host("/var/filler")
    with OpenGate(sb.host(P), ".telsvc.rc.partial-", lambda pid: fill_the_disk(filler)) as full, \
            OpenGate(sb.host("/usr/include"), ".capi20.h.partial-",
                     lambda pid: os.remove(filler)) as freed:
        r = install(sb, pkg, status=6)
    assert full.fired and freed.fired
    assert "cannot write %s/telsvc.rc: " % P in r.stderr
    assert "Genauere Informationen finden Sie in der Datei /root/setup.log" in r.stdout
    assert not sb.exists(P + "/telsvc.rc")


MAPPER = """import hashlib, mmap, os, sys, time
m = mmap.mmap(os.open(sys.argv[1], os.O_RDONLY), 0, prot=mmap.PROT_READ)
print("mapped", flush=True)
while not os.path.exists(sys.argv[2]):
    time.sleep(0.02)
print(hashlib.sha256(m[:]).hexdigest(), flush=True)
"""


def busy_program_and_mapped_library(sb, pkg):
    """A reinstall while P/telwatch runs and a process has the 64-bit library mapped."""
    install(sb, pkg)
    library = P + "/libcapi20_64.so.3"
    sb.write("/tmp/mapper.py", MAPPER)
    program = sb.start([P + "/telwatch", "600"])
    mapper = sb.start(["/usr/bin/python3", "/tmp/mapper.py", library, "/tmp/go"])
    assert mapper.stdout.readline() == b"mapped\n"
    sb.write(pkg + "/data.zip", payload(telwatch=SLEEP + b"\0" * 100, library=b"new library"))
    install(sb, pkg)
    assert sb.read(P + "/telwatch") == SLEEP + b"\0" * 100
    assert sb.read(library) == b"new library"
    # Both still have the old files: the program runs on, the mapping reads whole.
    assert program.poll() is None
    assert os.readlink("/proc/%d/exe" % program.pid).endswith(" (deleted)")
    sb.write("/tmp/go", b"")
    assert mapper.stdout.readline().decode().strip() == hashlib.sha256(LIBRARY).hexdigest()
    assert sb.wait(mapper) == 0
    os.kill(program.pid, signal.SIGTERM)
    assert sb.wait(program) == -signal.SIGTERM
    for proc in (program, mapper):
        proc.stdout.close()
        proc.stderr.close()


def fifo_as_oeminfo_in_the_working_directory(sb, pkg):
    sb.mkfifo(WORK_DIR + "/oeminfo.dat")
    r = install(sb, pkg, timeout=60)
    assert "'oeminfo.dat' is not a regular file; it is not copied" in r.stderr
    assert not sb.exists(P + "/oeminfo.dat")
    assert sb.is_fifo(WORK_DIR + "/oeminfo.dat")


def fifo_as_oeminfo_in_the_r_directory(sb, pkg):
    sb.mkdir("/media/oem")
    sb.mkfifo("/media/oem/oeminfo.dat")
    r = install(sb, pkg, args=("-s", "-c", "-r", "/media/oem"), timeout=60)
    assert r.stdout.startswith("Telvar ISDN ")  # the built-in title
    assert not sb.exists(P + "/oeminfo.dat")


# Rules somebody else put at the product's name (a link to rules kept elsewhere, even one that
# dangles, or a FIFO) stay through the installation and the uninstall, and nothing is reloaded.
def dangling_link_at_the_udev_rules(sb, pkg):
    sb.symlink(UDEV_RULES, "/etc/udev/elsewhere.rules")
    sb.clear_journal()
    install(sb, pkg)
    assert "Kept %s, which the installation did not make" % UDEV_RULES in log_messages(sb.log())
    assert sb.readlink(UDEV_RULES) == "/etc/udev/elsewhere.rules"
    assert not sb.exists("/etc/udev/elsewhere.rules")
    assert [c for c in sb.journal() if c.prog == "udevcontrol"] == []


def fifo_at_the_udev_rules(sb, pkg):
    sb.mkfifo(UDEV_RULES)
    sb.clear_journal()
    install(sb, pkg, timeout=60)
    assert "Kept %s, which the installation did not make" % UDEV_RULES in log_messages(sb.log())
    assert sb.is_fifo(UDEV_RULES)
    assert [c for c in sb.journal() if c.prog == "udevcontrol"] == []


def careless_umask(sb, pkg):
    """Root later runs scripts out of these directories: none may be open to everyone. The payload's
    files keep their entries' modes."""
    r = sb.run(["/bin/sh", "-c", 'umask 000 && exec "$@"', "sh", pkg + "/setup", "-s", "-c"],
               env=GERMAN, cwd=WORK_DIR)
    assert r.status == 0, r.stdout + r.stderr
    for d in (P, P + "/de", P + "/en", P + "/build", P + "/driver", P + "/backup",
              P + "/backup/lib", P + "/backup/include"):
        assert sb.mode(d) == 0o755, d
    assert sb.mode(P + "/de/readme.txt") == 0o644
    assert sb.mode(P + "/telwatch") == 0o755


def inittab_on_a_systemd_machine(sb, pkg):
    """No line to add or remove: the inittab keeps its inode, its hard link and its attributes."""
    os.setxattr(sb.host(INITTAB), "user.origin", b"admin")
    sb.run(["/bin/ln", INITTAB, "/etc/inittab.hard"])
    before = sb.lstat(INITTAB)
    install(sb, pkg)
    r = sb.run([P + "/uninstall"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    after = sb.lstat(INITTAB)
    assert (after.st_ino, after.st_nlink, after.st_mtime_ns) == \
        (before.st_ino, before.st_nlink, before.st_mtime_ns)
    assert os.getxattr(sb.host(INITTAB), "user.origin") == b"admin"
    assert sb.read_text(INITTAB) == INITTAB_BEFORE


FAULTS = [no_space_for_the_uninstaller, no_space_for_the_service_script,
          busy_program_and_mapped_library,
          fifo_as_oeminfo_in_the_working_directory, fifo_as_oeminfo_in_the_r_directory,
          dangling_link_at_the_udev_rules, fifo_at_the_udev_rules, careless_umask,
          inittab_on_a_systemd_machine]


@pytest.mark.parametrize("fault", FAULTS, ids=[f.__name__ for f in FAULTS])
def test_fault(make_sandbox, fault):
    sb = make_sandbox(upper_size="64m")
    put_system_files(sb)
    put_product_title(sb)
    sb.write(INITTAB, INITTAB_BEFORE)
    sb.mkdir("/etc/systemd/system")
    sb.mkdir("/etc/udev/rules.d")
    sb.mkdir(WORK_DIR)
    pkg = sb.package(data_zip=payload())
    before = snapshot(sb)

    fault(sb, pkg)

    assert temporary_files(sb) == []
    if sb.exists(P + "/uninstall"):
        r = sb.run([P + "/uninstall"], env=GERMAN)
        assert r.status == 0, r.stdout + r.stderr
    assert snapshot(sb) == before
    assert not sb.exists(P)
