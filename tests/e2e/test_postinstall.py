"""The post-installation phase end to end: installed files, backup tree, links, udev rules, the
driver block and the phase's result."""

import stat

import pytest

from deploy_support import (BUILD, FAILURE_REPORT, HEADERS, KERNEL_RELEASE, PRODUCT, calls,
                            exec_results, expected_text, install, log_entries, prepare)
from test_whole_files import fill_the_disk

UDEV_RULES = "/etc/udev/rules.d/10-telvar.rules"


def library_links(sb, directory):
    return {name: sb.readlink(directory + "/" + name) for name in sb.listdir(directory)
            if name.startswith("libcapi") and sb.is_link(directory + "/" + name)}


def links_to(word_size):
    suffix = "_64" if word_size == 64 else ""
    return {"libcapi20.so": "%s/libcapi20%s.so.2" % (PRODUCT, suffix),
            "libcapi20.so.2": "%s/libcapi20%s.so.2" % (PRODUCT, suffix),
            "libcapi20.so.3": "%s/libcapi20%s.so.3" % (PRODUCT, suffix)}


def test_installation_puts_every_file_in_place(sandbox):
    sb = sandbox
    for directory in ("/usr/lib32", "/usr/lib64", "/etc/udev/rules.d", "/etc/systemd/system"):
        sb.makedirs(directory)
    pkg = prepare(sb, oeminfo="[OEM]\nAppTitle=Acme ISDN\n")

    r = install(sb, pkg, "-c", "-r", pkg)

    assert r.status == 0, r.stdout + r.stderr
    # Uninstaller, catalogs and OEM file from the package directory.
    assert sb.read(PRODUCT + "/uninstall") == sb.read(pkg + "/setup")
    assert sb.mode(PRODUCT + "/uninstall") == 0o755
    for lang in ("de", "en"):
        assert sb.read("%s/%s/setup.mo" % (PRODUCT, lang)) == sb.read("%s/%s/setup.mo" % (pkg, lang))
    assert sb.read_text(PRODUCT + "/oeminfo.dat") == "[OEM]\nAppTitle=Acme ISDN\n"
    # The service control script, filled in, and acceptable to the shell.
    script = sb.read_text(PRODUCT + "/telsvc.rc")
    assert script == expected_text("telsvc.rc")
    assert "\t\t/sbin/insmod /usr/lib/telvar/driver/$(uname -r)/telmod.o\n" in script
    assert sb.mode(PRODUCT + "/telsvc.rc") == 0o755
    assert sb.run(["/bin/sh", "-n", PRODUCT + "/telsvc.rc"]).status == 0
    # Headers, libraries and tools.
    for name in HEADERS:
        assert sb.read("/usr/include/" + name) == sb.read(BUILD + "/" + name)
    assert library_links(sb, "/usr/lib32") == links_to(32)
    assert library_links(sb, "/usr/lib64") == links_to(64)
    assert library_links(sb, "/usr/lib") == links_to(64)
    assert sb.readlink("/usr/bin/telconf") == PRODUCT + "/telconf"
    assert sb.readlink("/usr/bin/telwatch") == PRODUCT + "/telwatch"
    # The system had no CAPI files of its own, so there is nothing to back up.
    assert not sb.exists(PRODUCT + "/backup")
    # Device rules, then their reload; build, registration and start.
    assert sb.read_text(UDEV_RULES) == expected_text("10-telvar.rules")
    assert calls(sb, "udevcontrol") == ["udevcontrol reload_rules"]
    assert [c.cwd for c in sb.journal() if c.prog == "make"] == [BUILD]
    assert "insmod /usr/lib/telvar/driver/%s/telmod.o" % KERNEL_RELEASE in calls(sb, "insmod")

    entries = log_entries(sb.log())
    assert entries.index("PostInstall started") < entries.index("PostInstall finished")
    assert ("udevcontrol reload_rules", 0) in exec_results(sb.log())
    assert FAILURE_REPORT not in r.stdout


@pytest.mark.parametrize("machine, lib32, lib64", [
    ("x86_64", False, False),
    ("x86_64", False, True),
    ("i686", True, False),
    ("i686", False, False),
])
def test_library_links_follow_directories_and_word_size(sandbox, machine, lib32, lib64):
    sb = sandbox
    sb.fake("uname", args=["-m"], stdout=machine + "\n")
    for directory, present in (("/usr/lib32", lib32), ("/usr/lib64", lib64)):
        if present:
            sb.makedirs(directory)
        elif sb.exists(directory):
            sb.remove(directory)
    pkg = prepare(sb)

    r = install(sb, pkg)

    assert r.status == 0, r.stdout + r.stderr
    word_size = 64 if machine == "x86_64" else 32
    assert library_links(sb, "/usr/lib") == links_to(word_size)
    for directory, present, size in (("/usr/lib32", lib32, 32), ("/usr/lib64", lib64, 64)):
        assert sb.exists(directory) == present
        if present:
            assert library_links(sb, directory) == links_to(size)
    assert not sb.exists(PRODUCT + "/backup")


def test_system_capi_files_move_into_the_backup_tree(sandbox):
    sb = sandbox
    sb.makedirs("/usr/lib32")
    sb.makedirs("/usr/lib64")
    sb.write("/usr/include/capi20.h", "/* system capi20.h */\n")
    sb.write("/usr/include/capi_extra.h", "/* system extra */\n")
    sb.write("/usr/include/notcapi.h", "/* stays */\n")
    sb.write("/usr/lib/libcapi20.so.3.0.4", "system library\n", mode=0o755)
    sb.symlink("/usr/lib/libcapi20.so.3", "libcapi20.so.3.0.4")
    sb.symlink("/usr/lib/libcapi20.so", "/opt/elsewhere/libcapi20.so")  # dangling
    sb.write("/usr/lib64/libcapi20.so.2", "64-bit system library\n")
    pkg = prepare(sb)

    r = install(sb, pkg)

    assert r.status == 0, r.stdout + r.stderr
    backup = PRODUCT + "/backup"
    assert sorted(sb.listdir(backup)) == ["include", "lib", "lib64"]
    assert sb.read_text(backup + "/include/capi20.h") == "/* system capi20.h */\n"
    assert sb.read_text(backup + "/include/capi_extra.h") == "/* system extra */\n"
    assert sb.read_text(backup + "/lib/libcapi20.so.3.0.4") == "system library\n"
    assert sb.mode(backup + "/lib/libcapi20.so.3.0.4") == 0o755
    assert sb.readlink(backup + "/lib/libcapi20.so.3") == "libcapi20.so.3.0.4"
    assert sb.readlink(backup + "/lib/libcapi20.so") == "/opt/elsewhere/libcapi20.so"
    assert not sb.exists("/opt/elsewhere")
    assert sb.read_text(backup + "/lib64/libcapi20.so.2") == "64-bit system library\n"
    # The package's own files take their places; what did not match stays.
    assert sb.read("/usr/include/capi20.h") == sb.read(BUILD + "/capi20.h")
    assert not sb.exists("/usr/include/capi_extra.h")
    assert sb.read_text("/usr/include/notcapi.h") == "/* stays */\n"
    assert library_links(sb, "/usr/lib") == links_to(64)
    assert not sb.exists("/usr/lib/libcapi20.so.3.0.4")


def test_only_the_tools_present_are_linked(sandbox):
    sb = sandbox
    pkg = prepare(sb, tools=("telconf",))

    r = install(sb, pkg, "-c")

    assert r.status == 0, r.stdout + r.stderr
    assert sb.readlink("/usr/bin/telconf") == PRODUCT + "/telconf"
    assert not sb.exists("/usr/bin/telwatch")


def test_without_udev_rules_directory_nothing_is_written_or_reloaded(sandbox):
    sb = sandbox
    if sb.exists("/etc/udev/rules.d"):
        sb.remove("/etc/udev/rules.d")
    pkg = prepare(sb)

    r = install(sb, pkg)

    assert r.status == 0, r.stdout + r.stderr
    assert not sb.exists(UDEV_RULES)
    assert calls(sb, "udevcontrol") == []
    assert "udevcontrol" not in sb.log()


def test_without_driver_component_only_the_files_are_installed(sandbox):
    sb = sandbox
    sb.remove("/lib/modules/6.1.0-sandbox/build/include")
    pkg = prepare(sb)

    r = install(sb, pkg, "-f", "-c")  # the console tools keep the product directory

    assert r.status == 0, r.stdout + r.stderr
    assert sb.is_file(PRODUCT + "/telsvc.rc")
    assert not sb.exists(BUILD + "/Makefile") and not sb.exists(PRODUCT + "/driver")
    assert calls(sb, "make") == []
    registrations = {"systemctl enable telvar", "insserv telvar", "update-rc.d telvar defaults"}
    assert registrations.isdisjoint(calls(sb))
    assert calls(sb, "insmod") == []
    assert not sb.exists("/etc/systemd/system/telvar.service")
    assert not sb.exists("/etc/init.d/telvar")


def test_unwritable_service_script_still_builds_registers_and_starts(sandbox):
    sb = sandbox
    sb.makedirs("/etc/systemd/system")
    pkg = prepare(sb)
    # A directory in the way of the script, which the writer cannot replace.
    sb.makedirs(PRODUCT + "/telsvc.rc/in-the-way")

    r = install(sb, pkg)

    assert r.status == 6, r.stdout + r.stderr
    assert r.stdout.endswith(FAILURE_REPORT)
    entries = log_entries(sb.log())
    assert "Failed to create script %s/telsvc.rc" % PRODUCT in entries
    assert "PostInstall finished" in entries
    assert calls(sb, "make") == ["make"]
    assert "systemctl enable telvar" in calls(sb, "systemctl")
    # The start is still attempted; the directory cannot run.
    assert (PRODUCT + "/telsvc.rc start", -1) in exec_results(sb.log())


def test_quiet_run_with_failed_build_prints_nothing_and_fails(sandbox):
    sb = sandbox
    sb.fake("make", exit=2, stdout="linux.c:1: error\n", stderr="make: *** [modules] Error 2\n")
    pkg = prepare(sb)

    r = install(sb, pkg, level="-q")

    assert r.status == 6
    assert r.stdout == ""
    entries = log_entries(sb.log())
    assert "PostInstall finished" in entries
    assert ("make", 2) in exec_results(sb.log())
    assert calls(sb, "insmod") == []


def test_package_files_get_fixed_modes_whatever_the_package_gives(sandbox):
    sb = sandbox
    pkg = prepare(sb, oeminfo="[OEM]\nAppTitle=Acme ISDN\n")
    # A medium that gives everyone write access to its files; the product directory is everyone's
    # to reach, and root runs the uninstaller and reads the rest.
    sb.chmod(pkg + "/setup", 0o777)
    sb.chmod(pkg + "/oeminfo.dat", 0o666)
    for lang in ("de", "en"):
        sb.chmod("%s/%s/setup.mo" % (pkg, lang), 0o666)

    r = install(sb, pkg, "-c", "-r", pkg)

    assert r.status == 0, r.stdout + r.stderr
    modes = {name: sb.mode(PRODUCT + "/" + name)
             for name in ("uninstall", "oeminfo.dat", "de/setup.mo", "en/setup.mo")}
    assert modes == {"uninstall": 0o755, "oeminfo.dat": 0o644,
                     "de/setup.mo": 0o644, "en/setup.mo": 0o644}
    assert sb.read(PRODUCT + "/uninstall") == sb.read(pkg + "/setup")


def test_package_setup_under_another_name_fails_for_want_of_an_uninstaller(sandbox):
    sb = sandbox
    pkg = prepare(sb)
    sb.copy_in(sb.host(pkg + "/setup", follow=True), pkg + "/telvar-setup", 0o755)
    sb.remove(pkg + "/setup")

    r = sb.run([pkg + "/telvar-setup", "-s", "-c"])

    assert r.status == 6, r.stdout + r.stderr
    assert r.stdout.endswith(FAILURE_REPORT)
    assert not sb.exists(PRODUCT + "/uninstall")
    entries = log_entries(sb.log())
    assert entries.index("Couldn't find file %s/setup" % pkg) + 1 == entries.index(
        "Couldn't copy file %s/uninstall" % PRODUCT)
    # The rest of the installation went on.
    assert "insmod /usr/lib/telvar/driver/%s/telmod.o" % KERNEL_RELEASE in calls(sb, "insmod")


@pytest.mark.parametrize("read_only, in_the_way, unlinked", [
    ("/usr/bin", None, ["/usr/bin/telconf", "/usr/bin/telwatch"]),
    ("/usr/lib64", None, ["/usr/lib64/libcapi20.so", "/usr/lib64/libcapi20.so.2",
                          "/usr/lib64/libcapi20.so.3"]),
    (None, "/usr/bin/telwatch", []),
], ids=["read-only-bin", "read-only-lib64", "entry-in-the-way"])
def test_links_that_cannot_be_made_are_logged(sandbox, read_only, in_the_way, unlinked):
    sb = sandbox
    sb.makedirs("/usr/lib64")
    if in_the_way:
        sb.write(in_the_way, "#!/bin/sh\n# someone else's\n", mode=0o755)
    pkg = prepare(sb)

    r = install(sb, pkg, "-c", read_only=[read_only] if read_only else [])

    # The links were never what the run's result stood for.
    assert r.status == 0, r.stdout + r.stderr
    logged = [e for e in log_entries(sb.log()) if e.startswith("Couldn't link ")]
    assert logged == ["Couldn't link %s: Read-only file system" % link for link in unlinked]
    for link in unlinked:
        assert not sb.exists(link)


@pytest.mark.parametrize("full, system_header, status, unwritten", [
    ("/usr/include", True, 6, "/usr/include/capi20.h"),
    ("/usr/include", False, 0, "/usr/include/capi20.h"),
    ("/etc/udev/rules.d", False, 0, UDEV_RULES),
], ids=["headers-over-the-systems", "headers-alone", "udev-rules"])
def test_files_a_full_disk_kept_out_are_logged(sandbox, full, system_header, status, unwritten):
    sb = sandbox
    pkg = prepare(sb)
    sb.mount_tmpfs(full, "64k")
    if system_header:
        sb.write("/usr/include/capi20.h", "/* system capi20.h */\n")
    fill_the_disk(sb.host(full + "/filler"))

    r = install(sb, pkg, "-c")

    # A system header moved aside with nothing in its place is a failed installation; the
    # product's own files missing are only logged, as the run stands for the driver.
    assert r.status == status, r.stdout + r.stderr
    assert not sb.exists(unwritten)
    verb = "write" if unwritten == UDEV_RULES else "copy"
    assert "Couldn't %s file %s" % (verb, unwritten) in log_entries(sb.log())
    if system_header:
        assert sb.read_text(PRODUCT + "/backup/include/capi20.h") == "/* system capi20.h */\n"


@pytest.mark.parametrize("uucp", [True, False], ids=["uucp-group", "no-uucp-group"])
def test_service_start_gives_the_capi_device_the_udev_rules_access(sandbox, uucp):
    sb = sandbox
    groups = sb.read_text("/etc/group").splitlines(keepends=True)
    uucp_gid = next(int(line.split(":")[2]) for line in groups if line.startswith("uucp:"))
    if not uucp:
        sb.write("/etc/group", "".join(line for line in groups if not line.startswith("uucp:")))
    pkg = prepare(sb)

    r = install(sb, pkg)

    assert r.status == 0, r.stdout + r.stderr
    device = sb.lstat("/dev/capi20")
    assert stat.S_ISCHR(device.st_mode)
    assert stat.S_IMODE(device.st_mode) == 0o660
    assert device.st_gid == (uucp_gid if uucp else 0)
    # A machine without the group gets no complaint in the start's output.
    assert "chgrp" not in sb.log()
