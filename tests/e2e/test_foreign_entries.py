"""Entries the installation did not make, standing at or below the paths it works on: a link
below the product directory where the installation keeps a system file, a system link whose text
merely passes through the product directory, a backup that has to cross to another file system.
Whatever stands there, the system's files come back as they were, and nothing is written,
removed or left behind through such an entry."""

import os
import struct

import pytest

from deploy_support import KERNEL_RELEASE, PRODUCT, install, log_entries, prepare
from earlier_installation import P, SYSTEM_FILES, assert_system_files_back
from payload_zip import GERMAN
from test_uninstall import install as install_with_system_files
from test_uninstall import prepare as prepare_with_system_files
from test_uninstall import WORK_DIR, uninstall

TREE_HEADERS = "/lib/modules/%s/build/include/linux" % KERNEL_RELEASE
TREE_HEADER = TREE_HEADERS + "/version.h"
TREE_TEXT = "kernel tree version.h\n"
KEPT_TREE = PRODUCT + "/kernel-backup"


def kept_release_dir_into_the_tree(sb):
    """The release's directory of kept headers leads into the kernel tree itself: the header
    "kept" there is the very file the build replaces."""
    sb.makedirs(KEPT_TREE)
    sb.symlink(KEPT_TREE + "/" + KERNEL_RELEASE, TREE_HEADERS)
    return None, {}


def kept_tree_elsewhere(sb):
    """The kept headers' directory leads to somebody's directory that holds a copy of the tree's
    header under the release's name."""
    elsewhere = {"/srv/kept/%s/version.h" % KERNEL_RELEASE: TREE_TEXT}
    for path, text in elsewhere.items():
        sb.write(path, text)
    sb.makedirs(PRODUCT)
    sb.symlink(KEPT_TREE, "/srv/kept")
    return "/srv/kept", elsewhere


def listing(sb, top):
    return sorted(os.path.relpath(path, top) for path in sb.walk(top))


# The kernel tree's header is a system file: it may be replaced only once it is kept whole in the
# product's own directory, and the uninstall puts it back. A link below the product directory
# where it is kept leads neither the kept copy nor the record of what the build wrote out of the
# product.
@pytest.mark.parametrize("plant", [kept_release_dir_into_the_tree, kept_tree_elsewhere],
                         ids=["release-directory-into-the-tree", "kept-tree-elsewhere"])
def test_a_link_where_kernel_headers_are_kept_leads_nothing_out(sandbox, plant):
    sb = sandbox
    sb.write(TREE_HEADER, TREE_TEXT)
    sb.write("/boot/vmlinuz.version.h", "boot version.h\n")
    top, elsewhere = plant(sb)
    before = {top: listing(sb, top)} if top else {}

    r = install(sb, prepare(sb))

    assert r.status == 0, r.stdout + r.stderr
    assert sb.listdir(TREE_HEADERS) == ["version.h"], "written into the kernel tree"
    for top, names in before.items():
        assert listing(sb, top) == names, "written through the link into " + top
    kept = [p for p in sb.walk(PRODUCT) if p.endswith("/version.h") and sb.is_file(p)
            and not sb.is_link(os.path.dirname(p))]
    assert [sb.read_text(p) for p in kept] == [TREE_TEXT], \
        "the tree's header was replaced without a copy kept in the product directory"

    r = sb.run([PRODUCT + "/uninstall"])

    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(TREE_HEADER) == TREE_TEXT
    assert sb.listdir(TREE_HEADERS) == ["version.h"]
    for path, text in elsewhere.items():
        assert sb.read_text(path) == text
    for top, names in before.items():
        assert listing(sb, top) == names
    assert not sb.exists(PRODUCT)
    assert not any(e.startswith("Couldn't") for e in log_entries(sb.log()))


# Links of the system's whose text starts with the product directory's path but leaves it again
# through "..": neither leads into the product directory, so neither is the installation's.
# A library link of the system's goes into the backup tree while the product's link stands in its
# place; a tool link of the system's keeps its place.
FOREIGN_LINKS = [
    ("library", "/usr/lib/libcapi20.so.2", P + "/../capi/libcapi20.so.2",
     "/usr/lib/capi/libcapi20.so.2", P + "/backup/lib/libcapi20.so.2"),
    ("tool", "/usr/bin/telconf", P + "/../../bin/telconf-classic", "/usr/bin/telconf-classic",
     "/usr/bin/telconf"),
]


@pytest.mark.parametrize("what, path, text, target, kept_at", FOREIGN_LINKS,
                         ids=[r[0] for r in FOREIGN_LINKS])
def test_a_link_that_only_passes_through_the_product_directory_is_the_systems(sandbox, what, path,
                                                                              text, target, kept_at):
    sb = sandbox
    pkg = prepare_with_system_files(sb)
    sb.write(target, "the system's %s\n" % what, mode=0o755)
    sb.symlink(path, text)

    install_with_system_files(sb, pkg)

    assert sb.is_link(kept_at) and sb.readlink(kept_at) == text, \
        "the installation removed the system's link %s" % path

    uninstall(sb)

    assert sb.is_link(path) and sb.readlink(path) == text
    assert sb.read_text(target) == "the system's %s\n" % what
    assert_system_files_back(sb)


# A product directory on a file system of its own (a mount, or moved by the administrator):
# the backups are copies there, and the system's files must come back with what the file system
# keeps beside their bytes, the extended attributes (ACLs, security labels, user attributes).
def test_backups_on_another_file_system_keep_the_extended_attributes(sandbox):
    sb = sandbox
    pkg = prepare_with_system_files(sb)
    sb.mount_tmpfs(P, "16m")
    attributed = ["/usr/include/capi20.h", "/usr/lib/libcapi20.so.3"]
    for path in attributed:
        os.setxattr(sb.host(path), "user.origin", b"distribution package")
        assert os.getxattr(sb.host(path), "user.origin") == b"distribution package"

    install_with_system_files(sb, pkg)
    r = sb.run([P + "/uninstall"], env=GERMAN)

    assert r.status == 0, r.stdout + r.stderr
    assert_system_files_back(sb)
    for path in attributed:
        assert os.listxattr(sb.host(path)) == ["user.origin"], path
        assert os.getxattr(sb.host(path), "user.origin") == b"distribution package", path


def posix_acl(*entries):
    """An access list as the kernel keeps it in an attribute: version 2, then each entry's tag,
    permissions and id."""
    return struct.pack("<I", 2) + b"".join(struct.pack("<HHI", *entry) for entry in entries)


NO_ID = 0xFFFFFFFF
USER_OBJ, USER, GROUP_OBJ, MASK, OTHER = 0x01, 0x02, 0x04, 0x10, 0x20
NOBODY = 65534
# The system's capi20.h is 0640, root's: nobody reads it only by this list.
NOBODY_READS = posix_acl((USER_OBJ, 6, NO_ID), (USER, 4, NOBODY), (GROUP_OBJ, 4, NO_ID),
                         (MASK, 4, NO_ID), (OTHER, 0, NO_ID))
# A directory's list that every file made in it inherits: nobody may do anything the mode allows.
NOBODY_INHERITS = posix_acl((USER_OBJ, 7, NO_ID), (USER, 7, NOBODY), (GROUP_OBJ, 5, NO_ID),
                            (MASK, 7, NO_ID), (OTHER, 5, NO_ID))
# cap_net_raw, permitted and effective.
RAW_SOCKETS = struct.pack("<IIIII", 0x02000001, 1 << 13, 0, 0, 0)

SYSTEM_FILE_PATHS = sorted(path for path, entry in SYSTEM_FILES.items() if entry[0] == "file")


def attributes(sb, path):
    host = sb.host(path)
    return {name: os.getxattr(host, name, follow_symlinks=False)
            for name in sorted(os.listxattr(host, follow_symlinks=False))}


# The product directory on a file system of its own, whose backups are copies: each system file
# comes back with exactly the attributes it had, whatever the product's file system gives the
# files made there in the meantime (a default access list on its root).
ATTRIBUTED = [
    ("access-list", "/usr/include/capi20.h", "system.posix_acl_access", NOBODY_READS),
    ("capability", "/usr/lib/libcapi20.so.3", "security.capability", RAW_SOCKETS),
    ("default-list-where-the-backups-are", P, "system.posix_acl_default", NOBODY_INHERITS),
]


@pytest.mark.parametrize("what, path, name, value", ATTRIBUTED, ids=[r[0] for r in ATTRIBUTED])
def test_backups_on_another_file_system_bring_back_exactly_the_attributes(sandbox, what, path,
                                                                         name, value):
    sb = sandbox
    pkg = prepare_with_system_files(sb)
    sb.mount_tmpfs(P, "16m")
    os.setxattr(sb.host(path), name, value)
    before = {p: attributes(sb, p) for p in SYSTEM_FILE_PATHS}

    install_with_system_files(sb, pkg)
    uninstall(sb)

    assert_system_files_back(sb)
    assert {p: attributes(sb, p) for p in SYSTEM_FILE_PATHS} == before


# A product directory on a file system that keeps no extended attributes (a ramfs): a system file
# with one cannot be backed up whole there, so it stays where it is with its attribute, the move's
# failure is shown and logged as any failed backup, the installation fails, and nothing of the
# file is left in the backup tree. The uninstall then finds the system as it was.
def test_a_backup_that_would_lose_an_attribute_leaves_the_system_file(sandbox):
    sb = sandbox
    header = "/usr/include/capi20.h"
    pkg = prepare_with_system_files(sb)
    sb.mount_ramfs(P)
    os.setxattr(sb.host(header), "user.origin", b"distribution package")

    r = sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN, cwd=WORK_DIR)

    assert r.status == 6, r.stdout + r.stderr
    assert "'%s' couldn't be renamed" % header in r.stderr
    assert "Couldn't back up %s" % header in log_entries(sb.log())
    assert not sb.is_link(header) and sb.read(header) == SYSTEM_FILES[header][1]
    assert attributes(sb, header) == {"user.origin": b"distribution package"}
    kept = P + "/backup/include"
    assert not sb.exists(kept) or sb.listdir(kept) == []

    r = sb.run([P + "/uninstall"], env=GERMAN)

    assert r.status == 0, r.stdout + r.stderr
    assert_system_files_back(sb)
    assert attributes(sb, header) == {"user.origin": b"distribution package"}
