"""The library and header directories as different distributions lay them out, and as they may
change between an installation and its removal: every system file comes back exactly (content,
mode, owner, link target), each backup exactly once, and a backup that has nowhere to go stays
until its directory is back."""

import os

import pytest

from earlier_installation import P, REMOVAL_MESSAGE, put_product_title
from payload_zip import GERMAN, log_messages
from test_uninstall import WORK_DIR, payload

LIB, LIB32, LIB64, INCLUDE = "/usr/lib", "/usr/lib32", "/usr/lib64", "/usr/include"
LIBRARY_NAMES = ("libcapi20.so", "libcapi20.so.2", "libcapi20.so.3")
MISSING = "missing"


# (name, `uname -m`, what /usr/lib32 and /usr/lib64 are: "dir", MISSING or a link target, the
# directories that hold system libraries of their own)
LAYOUTS = [
    ("merged /usr, real lib64", "x86_64", {LIB32: "dir", LIB64: "dir"}, (LIB, LIB32, LIB64)),
    ("lib64 a link to lib, real lib32", "x86_64", {LIB32: "dir", LIB64: "lib"}, (LIB, LIB32)),
    ("lib64 the main directory, lib 32-bit", "x86_64", {LIB32: MISSING, LIB64: "dir"}, (LIB, LIB64)),
    ("lib64 real, no lib32, nothing in lib", "x86_64", {LIB32: MISSING, LIB64: "dir"}, (LIB64,)),
    ("i386 without lib32 and lib64", "i686", {LIB32: MISSING, LIB64: MISSING}, (LIB,)),
]


def make_layout(sb, dirs):
    for path, what in dirs.items():
        sb.remove(path)
        if what == "dir":
            sb.mkdir(path)
        elif what != MISSING:
            sb.symlink(path, what)


def put_system_files(sb, library_dirs):
    """Each directory's own library, a link to it and one with another owner; a header."""
    for d in library_dirs:
        sb.write(d + "/libcapi20.so.3", "system library of %s\n" % d, mode=0o751)
        sb.symlink(d + "/libcapi20.so", "libcapi20.so.3")
        sb.write(d + "/libcapi20.so.2", "owned by another user in %s\n" % d, mode=0o640)
        sb.chown(d + "/libcapi20.so.2", 2, 3)
    sb.write(INCLUDE + "/capi20.h", "/* the system's own capi20.h */\n", mode=0o640)


def system_files(sb):
    """Every CAPI entry in the system directories, each real directory once, as it is."""
    seen, files = set(), {}
    for d, pattern in ((INCLUDE, "capi"), (LIB, "libcapi"), (LIB32, "libcapi"), (LIB64, "libcapi")):
        if not sb.is_dir(d) or os.path.realpath(sb.host(d, follow=True)) in seen:
            continue
        seen.add(os.path.realpath(sb.host(d, follow=True)))
        for name in sb.listdir(d):
            if not name.startswith(pattern):
                continue
            path = d + "/" + name
            st = sb.lstat(path)
            content = sb.readlink(path) if sb.is_link(path) else sb.read(path)
            files[path] = (content, st.st_mode, st.st_uid, st.st_gid)
    return files


def assert_back(sb, before):
    """Every system file as before; beside them at most the product's header that no backup
    replaced, which the removal leaves on purpose."""
    after = system_files(sb)
    left = after.pop(INCLUDE + "/capiutils.h", None)
    assert left is None or left[0] == b"/* the product's capiutils.h */\n"
    assert after == before


def layout_of(sb):
    return {d: sb.readlink(d) if sb.is_link(d) else "dir" if sb.is_dir(d) else MISSING
            for d in (LIB32, LIB64, INCLUDE)}


def prepare(sb, machine, dirs, library_dirs):
    if machine != "x86_64":
        sb.fake("uname", args=["-m"], stdout=machine + "\n")
    make_layout(sb, dirs)
    put_system_files(sb, library_dirs)
    put_product_title(sb)
    sb.mkdir("/etc/systemd/system")
    sb.mkdir("/etc/udev/rules.d")
    sb.mkdir(WORK_DIR)
    return sb.package(data_zip=payload())


def run_setup(sb, pkg):
    return sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)


def run_uninstaller(sb):
    return sb.run([P + "/uninstall"], env=GERMAN)


def assert_installed(sb, machine):
    """The links of each directory lead to its word size's library; the backup tree holds only
    the system's own entries, never a link into the product."""
    wide = "_64" if machine == "x86_64" else ""
    expected = {LIB: wide, LIB32: "", LIB64: "_64"}
    for d in (LIB, LIB32, LIB64):
        if not sb.is_dir(d):
            continue
        # A directory reached under two names takes the links of its main name.
        suffix = expected[LIB] if os.path.realpath(sb.host(d, follow=True)) == \
            os.path.realpath(sb.host(LIB, follow=True)) else expected[d]
        for name in LIBRARY_NAMES:
            version = name[len("libcapi20.so"):] or ".2"
            assert sb.readlink(d + "/" + name) == "%s/libcapi20%s.so%s" % (P, suffix, version), d + "/" + name
    for path in sb.walk(P + "/backup"):
        if sb.is_link(path):
            assert not sb.readlink(path).startswith(P + "/"), path


@pytest.mark.parametrize("name, machine, dirs, library_dirs", LAYOUTS, ids=[row[0] for row in LAYOUTS])
def test_install_reinstall_uninstall_on_each_layout(sandbox, name, machine, dirs, library_dirs):
    sb = sandbox
    pkg = prepare(sb, machine, dirs, library_dirs)
    before, layout = system_files(sb), layout_of(sb)
    assert len(before) == 3 * len(library_dirs) + 1

    for run in ("install", "reinstall"):
        r = run_setup(sb, pkg)
        assert r.status == 0, run + ":\n" + r.stdout + r.stderr
        assert_installed(sb, machine)
    r = run_uninstaller(sb)

    assert r.status == 0, r.stdout + r.stderr
    assert REMOVAL_MESSAGE.search(r.stdout), r.stdout
    assert_back(sb, before)
    assert layout_of(sb) == layout
    assert not sb.exists(P)


def replace_lib32_by_link(sb):
    sb.remove(LIB32)
    sb.symlink(LIB32, "lib")


def remove_lib32(sb):
    sb.remove(LIB32)


def dangle_include(sb):
    sb.remove(INCLUDE)
    sb.symlink(INCLUDE, "/nonexistent-include")


# (what changed after the installation, the change, the directory whose backups must wait)
CHANGES = [
    ("lib32 replaced by a link to lib", replace_lib32_by_link, LIB32),
    ("lib32 removed", remove_lib32, LIB32),
    ("include a dangling link", dangle_include, INCLUDE),
]


@pytest.mark.parametrize("name, change, waiting", CHANGES, ids=[row[0] for row in CHANGES])
def test_a_directory_changed_after_the_installation_keeps_its_backups(sandbox, name, change, waiting):
    sb = sandbox
    dirs = {LIB32: "dir", LIB64: "dir"}
    pkg = prepare(sb, "x86_64", dirs, (LIB, LIB32, LIB64))
    before = system_files(sb)
    kept = {path: entry for path, entry in before.items() if path.startswith(waiting + "/")}
    assert kept
    r = run_setup(sb, pkg)
    assert r.status == 0, r.stdout + r.stderr
    change(sb)

    # Neither a new installation nor the uninstaller may put these backups anywhere else.
    for program, status in ((pkg + "/setup", 4), (P + "/uninstall", 7)):
        r = sb.run([program, "-s", "-c"] if program.endswith("setup") else [program], env=GERMAN,
                   cwd=WORK_DIR)
        assert r.status == status, program + ":\n" + r.stdout + r.stderr
        assert not REMOVAL_MESSAGE.search(r.stdout), r.stdout
        backup = P + "/backup/" + os.path.basename(waiting)
        for path, entry in kept.items():
            backed_up = backup + "/" + os.path.basename(path)
            assert "Couldn't restore %s" % backed_up in log_messages(sb.log()), backed_up
            st = sb.lstat(backed_up)
            content = sb.readlink(backed_up) if sb.is_link(backed_up) else sb.read(backed_up)
            assert (content, st.st_mode, st.st_uid, st.st_gid) == entry, backed_up
        # The other directories have their own files back, untouched by the waiting backups.
        others = {p: e for p, e in before.items() if p not in kept}
        assert {p: e for p, e in system_files(sb).items() if p in others} == others
    assert sb.is_file(P + "/uninstall")

    # Once the directory is back, the next run puts the backups back.
    sb.remove(waiting)
    sb.mkdir(waiting)
    r = run_uninstaller(sb)
    assert r.status == 0, r.stdout + r.stderr
    assert_back(sb, before)
    assert not sb.exists(P)


@pytest.mark.parametrize("inside", ["data", "build"])
def test_a_bind_mount_inside_the_product_directory_is_left_alone(sandbox, inside):
    sb = sandbox
    pkg = prepare(sb, "x86_64", {LIB32: "dir", LIB64: "dir"}, (LIB,))
    before = system_files(sb)
    r = run_setup(sb, pkg)
    assert r.status == 0, r.stdout + r.stderr
    # The same file system as the product directory: only the mount tells them apart.
    sb.write("/srv/records/deep/file", "somebody's records")
    sb.bind_mount("/srv/records", P + "/" + inside)

    r = run_uninstaller(sb)

    assert r.status == 7, r.stdout + r.stderr
    assert not REMOVAL_MESSAGE.search(r.stdout), r.stdout
    assert sb.read_text("/srv/records/deep/file") == "somebody's records"
    assert sb.read_text(P + "/" + inside + "/deep/file") == "somebody's records"
    if inside == "build":
        # The mount hides what the installation copied the header from, so its copy cannot be
        # told from a newer file: the system's header waits in the backup tree.
        assert "Couldn't restore %s/backup/include/capi20.h" % P in log_messages(sb.log())
        assert sb.read(P + "/backup/include/capi20.h") == b"/* the system's own capi20.h */\n"
        return
    assert sb.listdir(P) == [inside]
    assert "Directory '%s/%s' is the mount point of another file system" % (P, inside) in r.stderr
    assert "Couldn't remove %s completely" % P in log_messages(sb.log())
    assert_back(sb, before)
