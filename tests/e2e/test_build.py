"""The kernel module build end to end: the Makefile by kernel release (and real make reading it),
the /boot headers, the driver directory, and "make" in the build directory with its failures."""

import os

import pytest

from deploy_support import (BUILD, DIR_PRODUCT, DRIVER, FAILURE_REPORT, KERNEL_RELEASE, PRODUCT,
                            PayloadFile, calls, exec_results, expected_text, install, log_entries,
                            prepare)
from payload_zip import Entry, make_zip

MAKEFILE = BUILD + "/Makefile"
TREE_HEADERS = "/lib/modules/%s/build/include/linux" % KERNEL_RELEASE
KEPT_HEADERS = PRODUCT + "/kernel-backup/" + KERNEL_RELEASE
REGISTRATIONS = {"systemctl enable telvar", "insserv telvar", "update-rc.d telvar defaults"}


def install_for_release(sb, release, **kwargs):
    sb.fake("uname", args=["-r"], stdout=release + "\n")
    sb.makedirs("/lib/modules/%s/build/include" % release)
    return install(sb, prepare(sb, **kwargs))


@pytest.mark.parametrize("release, makefile", [
    ("2.4.37", "Makefile.2.4"),
    ("2.4", "Makefile"),
    ("2.6.32-5-686", "Makefile"),
    ("3.2.0", "Makefile"),
])
def test_makefile_follows_the_kernel_release(sandbox, release, makefile):
    sb = sandbox
    r = install_for_release(sb, release)

    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(MAKEFILE) == expected_text(makefile)
    assert sb.mode(MAKEFILE) == 0o755
    assert sb.is_dir(PRODUCT + "/driver")
    assert [(c.command, c.cwd) for c in sb.journal() if c.prog == "make"] == [("make", BUILD)]


def test_kbuild_makefile_is_read_by_real_make(sandbox):
    sb = sandbox
    r = install(sb, prepare(sb))
    assert r.status == 0, r.stdout + r.stderr
    # A stand-in for the kernel's build system, and a probe of the module half's variables.
    sb.write("/kdir/Makefile", "modules:\n\techo kernel build for $(M)\n")
    sb.write("/kdir/show.mk",
             "show:\n\t@echo '$(obj-m)|$(telmod-objs)|$(EXTRA_CFLAGS)|$(EXTRA_LDFLAGS)'\n")

    outer = sb.run(["/usr/bin/make", "-n", "-C", BUILD, "KDIR=/kdir"])
    inner = sb.run(["/usr/bin/make", "-s", "-C", BUILD, "-f", "Makefile", "-f", "/kdir/show.mk",
                    "show", "KERNELRELEASE=" + KERNEL_RELEASE, "M=" + BUILD])

    assert outer.status == 0, outer.stdout + outer.stderr
    lines = outer.stdout.splitlines()
    assert "/usr/bin/make -C /kdir M=%s modules" % BUILD in lines
    assert "echo kernel build for %s" % BUILD in lines
    assert lines[-2:] == ["cp telmod.ko ../driver/telmod.o",
                          "make: Leaving directory '%s'" % BUILD]
    assert inner.status == 0, inner.stderr
    assert inner.stdout == "telmod.o|linux.o|-D_DRV_LINUX_|%s/telmodbase.o\n" % BUILD


def test_makefile_for_24_kernels_is_read_by_real_make(sandbox):
    sb = sandbox
    r = install_for_release(sb, "2.4.37")
    assert r.status == 0, r.stdout + r.stderr

    plan = sb.run(["/usr/bin/make", "-n", "-C", BUILD])

    assert plan.status == 0, plan.stdout + plan.stderr
    lines = plan.stdout.splitlines()
    assert ("cc  -O2 -c -march=i386 -fstrict-aliasing -I/lib/modules/2.4.37/build/include "
            "-D_DRV_LINUX_ -DEXPORT_SYMTAB -o linux.o linux.c") in lines
    assert ("ld -r -nostartfiles -nodefaultlibs -nostdlib -o ../driver/telmod.o "
            "linux.o telmodbase.o") in lines


def test_something_in_the_way_of_the_driver_directory_fails_the_build(sandbox):
    sb = sandbox
    # An earlier installation's directory goes in the removal phase; a payload file named like
    # it stays in the way.
    in_the_way = PayloadFile(DIR_PRODUCT, DRIVER, "driver", b"not a directory\n")
    pkg = prepare(sb, extra=[in_the_way])

    r = install(sb, pkg)

    assert r.status == 6
    assert r.stdout.endswith(FAILURE_REPORT)
    entries = log_entries(sb.log())
    assert "couldn't mkdir %s/driver" % PRODUCT in entries
    assert sb.is_file(MAKEFILE)
    assert calls(sb, "make") == []
    assert REGISTRATIONS.isdisjoint(calls(sb)) and calls(sb, "insmod") == []
    assert not any(e.startswith("couldn't cd to") for e in entries)
    assert entries[-1] == "PostInstall finished"


@pytest.mark.parametrize("boot_headers", [True, False])
def test_boot_headers_replace_the_kernel_trees_own_until_the_uninstall(sandbox, boot_headers):
    sb = sandbox
    sb.write(TREE_HEADERS + "/version.h", "kernel tree version.h\n")
    if boot_headers:
        sb.write("/boot/vmlinuz.autoconf.h", "boot autoconf.h\n")
        sb.write("/boot/vmlinuz.version.h", "boot version.h\n")
    pkg = prepare(sb)

    r = install(sb, pkg)

    assert r.status == 0, r.stdout + r.stderr
    # A tree without the header takes its configuration from elsewhere: a copy would shadow it.
    assert not sb.exists(TREE_HEADERS + "/autoconf.h")
    if boot_headers:
        assert sb.read_text(TREE_HEADERS + "/version.h") == "boot version.h\n"
        assert sb.read_text(KEPT_HEADERS + "/version.h") == "kernel tree version.h\n"
    else:
        assert sb.read_text(TREE_HEADERS + "/version.h") == "kernel tree version.h\n"
        assert [p for p in sb.changed() if p.startswith("/lib/modules")] == []

    r = sb.run([PRODUCT + "/uninstall"])

    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(TREE_HEADERS + "/version.h") == "kernel tree version.h\n"
    assert not sb.exists(TREE_HEADERS + "/autoconf.h")
    assert not sb.exists(PRODUCT)


# The uninstall gives the tree back its own header as it was, not a copy that the installation
# made: a kernel tree of the administrator's own build keeps its owner, and make judges every
# header by its time.
def test_the_tree_header_comes_back_with_its_owner_and_time(sandbox):
    sb = sandbox
    header = TREE_HEADERS + "/version.h"
    sb.write(header, "kernel tree version.h\n", mode=0o640)
    sb.chown(header, 1000, 1000)
    old = 1_000_000_000
    os.utime(sb.host(header), (old, old))
    before = os.lstat(sb.host(header))
    sb.write("/boot/vmlinuz.version.h", "boot version.h\n")
    r = install(sb, prepare(sb))
    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(header) == "boot version.h\n"

    r = sb.run([PRODUCT + "/uninstall"])

    assert r.status == 0, r.stdout + r.stderr
    after = os.lstat(sb.host(header))
    assert sb.read_text(header) == "kernel tree version.h\n"
    assert (after.st_uid, after.st_gid, oct(after.st_mode)) == (1000, 1000, oct(before.st_mode))
    assert after.st_mtime == before.st_mtime


# The tree's header changed after the installation (its package was updated, or somebody edited
# it): that file stays, and so does the kept one, and the uninstallation says it is not done.
def test_a_tree_header_changed_since_stays_and_so_does_the_kept_one(sandbox):
    sb = sandbox
    sb.write(TREE_HEADERS + "/version.h", "kernel tree version.h\n")
    sb.write("/boot/vmlinuz.version.h", "boot version.h\n")
    r = install(sb, prepare(sb))
    assert r.status == 0, r.stdout + r.stderr
    sb.write(TREE_HEADERS + "/version.h", "updated version.h\n")

    r = sb.run([PRODUCT + "/uninstall"])

    assert r.status == 7, r.stdout + r.stderr
    assert sb.read_text(TREE_HEADERS + "/version.h") == "updated version.h\n"
    assert sb.read_text(KEPT_HEADERS + "/version.h") == "kernel tree version.h\n"
    assert "Couldn't restore %s/version.h" % KEPT_HEADERS in log_entries(sb.log())


def boot_header_updated(sb):
    sb.write("/boot/vmlinuz.version.h", "newer boot version.h\n")


def kernel_package_updated(sb):
    for path in ("/boot/vmlinuz.version.h", TREE_HEADERS + "/version.h"):
        sb.write(path, "updated version.h\n")


def tree_directory_made_a_link(sb):
    sb.makedirs("/etc/cron.d")
    sb.remove(TREE_HEADERS + "/version.h")
    sb.remove(TREE_HEADERS)
    sb.symlink(TREE_HEADERS, "/etc/cron.d")


# What the module build wrote is kept as the proof that the tree still holds it: a /boot file
# updated since does not make the installation's copy a stranger, a kernel update that brought
# its own header is not undone, and a link in the tree leads no kept header elsewhere.
@pytest.mark.parametrize("change, status, tree_header", [
    (boot_header_updated, 0, "kernel tree version.h\n"),
    (kernel_package_updated, 7, "updated version.h\n"),
    (tree_directory_made_a_link, 7, None),
], ids=["boot-header-updated", "kernel-package-updated", "tree-directory-a-link"])
def test_kept_header_goes_back_only_over_what_the_build_wrote(sandbox, change, status,
                                                              tree_header):
    sb = sandbox
    sb.write(TREE_HEADERS + "/version.h", "kernel tree version.h\n")
    sb.write("/boot/vmlinuz.version.h", "boot version.h\n")
    r = install(sb, prepare(sb))
    assert r.status == 0, r.stdout + r.stderr
    assert sb.read_text(KEPT_HEADERS + "/version.h.installed") == "boot version.h\n"
    change(sb)

    r = sb.run([PRODUCT + "/uninstall"])

    assert r.status == status, r.stdout + r.stderr
    if tree_header:
        assert sb.read_text(TREE_HEADERS + "/version.h") == tree_header
    else:
        assert "version.h" not in sb.listdir("/etc/cron.d")
    if status == 0:
        assert not sb.exists(PRODUCT)
    else:
        assert sb.read_text(KEPT_HEADERS + "/version.h") == "kernel tree version.h\n"
        assert "Couldn't restore %s/version.h" % KEPT_HEADERS in log_entries(sb.log())


@pytest.mark.parametrize("make, result", [("fails", 2), ("missing", -1)])
def test_failed_make_ends_with_status_6_and_no_service(sandbox, make, result):
    sb = sandbox
    if make == "missing":
        sb.missing("make")
    else:
        sb.fake("make", exit=2, stderr="make: *** [default] Error 2\n")
    pkg = prepare(sb)

    r = install(sb, pkg)

    assert r.status == 6
    assert r.stdout.endswith(FAILURE_REPORT)
    assert ("make", result) in exec_results(sb.log())
    assert REGISTRATIONS.isdisjoint(calls(sb)) and calls(sb, "insmod") == []
    assert not sb.exists("/etc/init.d/telvar") and not sb.exists("/etc/systemd/system/telvar.service")
    entries = log_entries(sb.log())
    assert entries[-1] == "PostInstall finished"
    assert not any(e.startswith("couldn't cd to") for e in entries)


def test_payload_without_a_build_directory_fails_before_make(sandbox):
    """No Makefile can be written and the build directory cannot be entered: both are logged,
    nothing is made or registered, and the installer's own working directory comes back."""
    sb = sandbox
    telctl = PayloadFile(DIR_PRODUCT, DRIVER, "telctl", b"#!/bin/sh\n", 0o755)
    pkg = sb.package(data_zip=make_zip([Entry(telctl.entry, telctl.data, telctl.mode)]))
    sb.mkdir("/srv")

    r = install(sb, pkg, cwd="/srv")

    assert r.status == 6
    assert r.stdout.endswith(FAILURE_REPORT)
    entries = log_entries(sb.log())
    start = entries.index("PostInstall started")
    failures = [e for e in entries[start:] if not e.startswith("Exec(")]
    assert failures == ["PostInstall started",
                        "Failed to create script %s" % MAKEFILE,
                        "couldn't cd to %s/build" % PRODUCT,
                        "PostInstall finished"]
    assert sb.is_dir(PRODUCT + "/driver")
    assert calls(sb, "make") == [] and REGISTRATIONS.isdisjoint(calls(sb))
