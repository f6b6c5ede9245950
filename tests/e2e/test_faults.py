"""Faults injected while the installer moves the system's own CAPI files aside and back: one
table, one oracle. The oracle fingerprints every system entry the installer may touch (content,
mode, owner, times, link target) before the first run; after every step each entry is either as
it was or its complete backup lies in the backup tree, and after the last step every entry is as
it was."""

import hashlib
import os
import stat

import pytest

from earlier_installation import BACKUP_OF, LEFT_BEHIND_HEADERS, P, SYSTEM_FILES
from payload_zip import GERMAN, log_messages
from sandbox import build_dir
from test_uninstall import WORK_DIR, prepare

# Where the installer may touch something of the system's, and the part of the names it touches.
WATCHED = {"/usr/include": "capi", "/usr/lib": "capi", "/usr/lib32": "capi", "/usr/lib64": "capi",
           "/usr/bin": "tel", "/usr/local/bin": "tel"}
OWNER = (1234, 2345)
OLD_TIME = 1_000_000_000  # 2001, far from the run's own time stamps
BIG_HEADER = os.urandom(4 << 20)
LATIN1_LIBRARY = "/usr/lib/libcapi20-caf\udce9.so"  # the byte 0xe9, not valid UTF-8
DANGLING = "/usr/lib32/libcapi20.so.2"  # left by an older uninstall, pointing into P
ADMIN_TOOLS = ["/usr/bin/telconf", "/usr/local/bin/telwatch"]


def fingerprint(sb, path):
    host = sb.host(path)
    if not os.path.lexists(host):
        return None
    st = os.lstat(host)
    if stat.S_ISLNK(st.st_mode):
        return ("link", os.readlink(host), st.st_uid, st.st_gid)
    if stat.S_ISREG(st.st_mode):
        with open(host, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        return ("file", digest, stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid, st.st_mtime_ns)
    return ("other", stat.S_IFMT(st.st_mode))


def snapshot(sb):
    shot = {}
    for directory, part in WATCHED.items():
        if sb.is_dir(directory):
            for name in os.listdir(sb.host(directory, follow=True)):
                if part in name:
                    shot[directory + "/" + name] = fingerprint(sb, directory + "/" + name)
    return shot


def assert_nothing_lost(sb, before, step, taken_away):
    """Every entry is as it was, or its backup is, whole."""
    for path, original in before.items():
        if path in taken_away or fingerprint(sb, path) == original:
            continue
        backup_dir = BACKUP_OF.get(os.path.dirname(path))
        backup = backup_dir and fingerprint(sb, backup_dir + "/" + os.path.basename(path))
        assert backup == original, "%s lost after %s" % (path, step)


def own_system_files(sb):
    """The system files of the other end-to-end tests, owned by someone else and old."""
    for path in SYSTEM_FILES:
        host = sb.host(path)
        os.lchown(host, *OWNER)
        os.utime(host, (OLD_TIME, OLD_TIME), follow_symlinks=False)


def product_dir_size(margin):
    """Room for the uninstaller, the catalogs and the small payload, and margin bytes more."""
    build = build_dir()
    files = [os.path.join(build, "setup")] + [os.path.join(build, l, "setup.mo") for l in ("de", "en")]
    return "%dk" % ((sum(os.path.getsize(f) for f in files) + margin) // 1024)


def product_dir_on_tmpfs(sb, size):
    sb.mount_tmpfs(P, size)
    assert os.stat(sb.host(P)).st_dev != os.stat(sb.host("/usr/include")).st_dev


def big_header_and_full_product_dir(sb):
    sb.write("/usr/include/capi20.h", BIG_HEADER, mode=0o640)
    own_system_files(sb)
    product_dir_on_tmpfs(sb, product_dir_size(2 << 20))


def file_at_backup(sb):
    sb.write(P + "/backup", "in the way")


def latin1_name(sb):
    sb.write(LATIN1_LIBRARY, "a library with a Latin-1 name", mode=0o644)


def product_on_tmpfs(sb):
    product_dir_on_tmpfs(sb, "64m")


def admin_tools_and_dangling_link(sb):
    for tool in ADMIN_TOOLS:
        sb.write(tool, "#!/bin/sh\n# the administrator's own\n", mode=0o755)
    sb.symlink(DANGLING, P + "/libcapi20.so.2")


def grow_product_dir(sb):
    product_dir_on_tmpfs(sb, "64m")


INSTALL = ("install", {})
UNINSTALL = ("uninstall", {})
READ_ONLY_HEADERS = {"read_only": ["/usr/include"]}

# (fault, preparation, steps, entries an uninstall rightly takes away). A step is (action, run
# options, exit status, log message or None); an action that is a function changes the sandbox.
FAULTS = [
    ("full product directory during the backup", big_header_and_full_product_dir,
     [("install", {}, 6, "Couldn't back up /usr/include/capi20.h"), (grow_product_dir, {}, None, None),
      ("uninstall", {}, 0, None)], []),
    ("file at the backup path", file_at_backup,
     [("install", {}, 6, "Couldn't back up /usr/include/capi20.h"), ("uninstall", {}, 0, None)], []),
    ("read-only headers during the uninstall", own_system_files,
     [("install", {}, 0, None),
      ("uninstall", READ_ONLY_HEADERS, 7, "Couldn't restore %s/backup/include/capi20.h" % P),
      ("uninstall", {}, 0, None)], []),
    ("read-only headers during a reinstall", own_system_files,
     [("install", {}, 0, None),
      ("install", READ_ONLY_HEADERS, 4, "Couldn't restore %s/backup/include/capi20.h" % P),
      ("uninstall", {}, 0, None)], []),
    ("Latin-1 system file name", latin1_name,
     [("install", {}, 0, None), ("uninstall", {}, 0, None)], []),
    ("product directory on another file system", lambda sb: (own_system_files(sb), product_on_tmpfs(sb)),
     [("install", {}, 0, None), ("uninstall", {}, 0, None)], []),
    ("administrator's tools and a dangling product link", admin_tools_and_dangling_link,
     [("install", {}, 0, None), ("uninstall", {}, 0, None)], [DANGLING]),
]


def run_step(sb, pkg, action, options):
    if action == "install":
        return sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR, **options)
    return sb.run([P + "/uninstall"], env=GERMAN, **options)


@pytest.mark.parametrize("fault, prepare_fault, steps, taken_away", FAULTS, ids=[f[0] for f in FAULTS])
def test_system_files_survive(sandbox, fault, prepare_fault, steps, taken_away):
    sb = sandbox
    pkg = prepare(sb)
    prepare_fault(sb)
    before = snapshot(sb)

    for action, options, status, message in steps:
        if callable(action):
            action(sb)
            continue
        r = run_step(sb, pkg, action, options)
        step = "%s %s" % (action, options or "")
        assert r.status == status, "%s: %s%s" % (step, r.stdout, r.stderr)
        if message:
            assert message in log_messages(sb.log()), step
        if status in (4, 7):
            # What could not be put back waits in the backup tree for the next attempt.
            assert sb.is_dir(P + "/backup"), step
        assert_nothing_lost(sb, before, step, taken_away)

    after = snapshot(sb)
    for header in LEFT_BEHIND_HEADERS:
        after.pop(header, None)
    expected = {path: print_ for path, print_ in before.items() if path not in taken_away}
    assert after == expected
