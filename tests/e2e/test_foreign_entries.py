"""Entries the installation did not make, standing at or below the paths it works on: a link
below the product directory where the installation keeps a system file, a system link whose text
merely passes through the product directory, a backup that has to cross to another file system.
Whatever stands there, the system's files come back as they were, and nothing is written,
removed or left behind through such an entry."""

import os

import pytest

from deploy_support import KERNEL_RELEASE, PRODUCT, install, log_entries, prepare
from earlier_installation import P, assert_system_files_back
from payload_zip import GERMAN
from test_uninstall import install as install_with_system_files
from test_uninstall import prepare as prepare_with_system_files
from test_uninstall import uninstall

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
