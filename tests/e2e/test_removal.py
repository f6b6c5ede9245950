"""Removal of an earlier installation, prepared by hand, by the uninstaller: the system gets its
own files back, every hook of the product is withdrawn, nothing outside is touched."""

import re

import pytest

from earlier_installation import (CONFIG_FILE, INIT_SCRIPT, INITTAB, INITTAB_BEFORE, INITTAB_ENTRY, P,
                                  PRODUCT_ONLY_LINKS, RC_LINKS, REMOVAL_MESSAGE, RUN_LOCK, SETUP_LOG, SYSTEM_FILES, TELSVC_CALLS,
                                  TOOL_LINKS, UDEV_RULES, assert_left_behind, assert_product_gone,
                                  assert_system_files_back, make_earlier_installation, put_product_title,
                                  put_system_files, put_uninstaller)
from deploy_support import expected_text, log_entries
from payload_zip import GERMAN
CLEAN_UNINSTALLER = "/opt/package/uninstall"


def run_uninstaller(sb, program=P + "/uninstall", options=()):
    return sb.run([program] + list(options), env=GERMAN)


def commands(sb):
    """The commands of the removal; the checks' "uname" calls are not its business."""
    return [call.command for call in sb.journal() if call.prog != "uname"]


def test_uninstall_puts_the_system_back(sandbox):
    sb = sandbox
    put_system_files(sb)
    make_earlier_installation(sb)
    put_product_title(sb)
    # Hooks that only older installations made.
    old_hooks = ["/usr/local/bin/telconf", "/etc/rc3.d/K08telvar"]
    sb.symlink(old_hooks[0], P + "/telconf")
    sb.symlink(old_hooks[1], INIT_SCRIPT)
    installed = [P] + sb.walk(P)

    r = run_uninstaller(sb)

    assert r.status == 0, r.stderr
    assert REMOVAL_MESSAGE.search(r.stdout), r.stdout
    assert_system_files_back(sb)
    assert_product_gone(sb)
    assert_left_behind(sb)
    assert sb.read_text(INITTAB) == INITTAB_BEFORE
    assert sb.read_text(TELSVC_CALLS) == "stop\n"
    assert commands(sb) == ["systemctl disable telvar", "insserv -r telvar",
                            "update-rc.d telvar remove", "udevcontrol reload_rules"]
    entries = log_entries(sb.log())
    assert entries[entries.index("PreInstall started"):] == [
        "PreInstall started",
        "Exec(%s/telsvc.rc stop)" % P, "Exec(%s/telsvc.rc stop) returned 0:" % P,
        "Exec(systemctl disable telvar)", "Exec(systemctl disable telvar) returned 0:",
        "Exec(insserv -r telvar)", "Exec(insserv -r telvar) returned 0:",
        "Exec(update-rc.d telvar remove)", "Exec(update-rc.d telvar remove) returned 0:",
        "Exec(udevcontrol reload_rules)", "Exec(udevcontrol reload_rules) returned 0:",
        "PreInstall finished"]
    # Exactly this changed: what was installed went, the system's files came back, the inittab
    # lost its line, the log grew. The unit file and the unreplaced headers stay as they were.
    hooks = [INIT_SCRIPT, UDEV_RULES, CONFIG_FILE] + RC_LINKS + TOOL_LINKS + PRODUCT_ONLY_LINKS + old_hooks
    expected = set(installed + hooks + list(SYSTEM_FILES) + [INITTAB, SETUP_LOG, RUN_LOCK])
    assert sb.changed() == sorted(expected)


def test_uninstall_without_an_installation_and_twice(sandbox):
    sb = sandbox
    put_system_files(sb)
    put_product_title(sb)
    sb.write(INITTAB, INITTAB_BEFORE, mode=0o600)
    put_uninstaller(sb, CLEAN_UNINSTALLER)

    for options in ((), ("-q",)):
        r = run_uninstaller(sb, CLEAN_UNINSTALLER, options)
        assert r.status == 0, r.stderr
        if options:
            assert r.stdout == ""
        else:
            assert REMOVAL_MESSAGE.search(r.stdout), r.stdout
        assert commands(sb) == ["update-rc.d telvar remove"]
        sb.clear_journal()

    entries = log_entries(sb.log())
    start = [i for i, e in enumerate(entries) if e == "PreInstall started"]
    assert len(start) == 2
    for i in start:
        assert entries[i:i + 4] == ["PreInstall started", "Exec(update-rc.d telvar remove)",
                                    "Exec(update-rc.d telvar remove) returned 0:", "PreInstall finished"]
    assert_system_files_back(sb)
    assert sb.read_text(INITTAB) == INITTAB_BEFORE and sb.mode(INITTAB) == 0o600
    # Without the service line the inittab is not written at all.
    assert sorted(sb.changed()) == [SETUP_LOG, RUN_LOCK]


def test_uninstalling_twice_after_an_installation(sandbox):
    sb = sandbox
    put_system_files(sb)
    make_earlier_installation(sb)
    put_product_title(sb)
    put_uninstaller(sb, CLEAN_UNINSTALLER)

    assert run_uninstaller(sb).status == 0
    changed_once = sb.changed()
    sb.clear_journal()
    r = run_uninstaller(sb, CLEAN_UNINSTALLER)

    assert r.status == 0, r.stderr
    assert REMOVAL_MESSAGE.search(r.stdout), r.stdout
    # The unit file stays after a removal, so it is disabled once more.
    assert commands(sb) == ["systemctl disable telvar", "update-rc.d telvar remove"]
    assert sb.changed() == changed_once
    assert_system_files_back(sb)
    assert_product_gone(sb)


def test_a_failing_command_changes_nothing_else(sandbox):
    sb = sandbox
    put_system_files(sb)
    make_earlier_installation(sb)
    sb.fake("systemctl", exit=1, stderr="Failed to disable unit\n")
    sb.missing("update-rc.d")
    sb.missing("udevcontrol")

    installed = [P] + sb.walk(P)

    r = run_uninstaller(sb)

    assert r.status == 0, r.stderr
    assert_system_files_back(sb)
    assert_product_gone(sb)
    # The failures change nothing: exactly what a clean removal changes has changed.
    hooks = [INIT_SCRIPT, UDEV_RULES, CONFIG_FILE] + RC_LINKS + TOOL_LINKS + PRODUCT_ONLY_LINKS
    expected = set(installed + hooks + list(SYSTEM_FILES) + [INITTAB, SETUP_LOG, RUN_LOCK])
    assert sb.changed() == sorted(expected)
    log = sb.log()
    assert "Exec(systemctl disable telvar) returned 1:\n   Failed to disable unit\n" in log
    assert re.search(r"Exec\(update-rc.d telvar remove\) returned -1:", log)
    assert re.search(r"Exec\(udevcontrol reload_rules\) returned -1:", log)


def test_links_lead_nowhere_outside(sandbox):
    """Links inside the product directory and its backup tree are deleted as links."""
    sb = sandbox
    put_system_files(sb)
    make_earlier_installation(sb)
    canaries = {"/srv/data/canary": "data", "/srv/headers/canary": "headers",
                "/srv/old-backup/libcapi20.so.2": "not a backup", "/srv/file-target": "file",
                "/srv/kernel/include/canary": "kernel"}
    for path, content in canaries.items():
        sb.write(path, content)
    sb.symlink(P + "/data-link", "/srv/data")
    sb.symlink(P + "/build/kernel-link", "/srv/kernel")
    sb.symlink(P + "/driver/file-link", "/srv/file-target")
    sb.symlink(P + "/backup/lib/libcapi-dir", "/srv/headers")
    sb.symlink(P + "/backup/include/capi-dir.h", "/srv/headers")
    sb.remove(P + "/backup/lib32")
    sb.symlink(P + "/backup/lib32", "/srv/old-backup")  # a backup directory that is a link
    sb.symlink(P + "/driver", "/srv/kernel")  # a build directory that is a link

    r = run_uninstaller(sb)

    assert r.status == 0, r.stderr
    for path, content in canaries.items():
        assert sb.read_text(path) == content, path
    assert sb.listdir("/srv/kernel") == ["include"]
    assert not sb.exists("/usr/lib/libcapi-dir")
    assert not sb.exists("/usr/include/capi-dir.h")
    assert not sb.exists("/usr/lib32/libcapi20.so.2")
    assert not sb.exists(P)
    assert sorted(p for p in sb.changed() if p.startswith("/srv")) == []


def test_backups_restored_as_the_rows_say(sandbox):
    sb = sandbox
    put_system_files(sb)
    make_earlier_installation(sb)
    # Backups of an older installation lie directly in the backup directory.
    sb.write(P + "/backup/libcapi20.so.2", "older backup", mode=0o700)
    sb.write(P + "/backup/capiutils.h", "older header", mode=0o600)
    # Of two backups of one name, the current place's goes back last, over the older one.
    sb.write(P + "/backup/libcapi20.so.3", "older backup of a name backed up again")
    sb.write(P + "/backup/lib/.libcapi20.so.hidden", "never restored")
    sb.write(P + "/backup/include/capi20.h.orig", "not a header name")
    sb.write(P + "/backup/lib/not-capi", "not matching")

    r = run_uninstaller(sb)

    assert r.status == 0, r.stderr
    assert sb.read_text("/usr/lib/libcapi20.so.2") == "older backup"
    assert sb.mode("/usr/lib/libcapi20.so.2") == 0o700
    assert sb.read_text("/usr/include/capiutils.h") == "older header"
    for path in ("/usr/lib/.libcapi20.so.hidden", "/usr/include/capi20.h.orig", "/usr/lib/not-capi"):
        assert not sb.exists(path), path
    assert sb.read("/usr/lib/libcapi20.so.3") == SYSTEM_FILES["/usr/lib/libcapi20.so.3"][1]
    assert not sb.exists(P)


INITTAB_CASES = [
    ("two entries lose only the first",
     b"id:2:initdefault:\ncp:0123456S:wait:/etc/init.d/telvar\ncp:2:wait:/other\n",
     b"id:2:initdefault:\ncp:2:wait:/other\n"),
    ("respawn and xcp lines stay",
     b"cp:2345:respawn:/sbin/x\nxcp:2:wait:/y\ncp:S:wait:/etc/rc.d/telvar\n# end\n",
     b"cp:2345:respawn:/sbin/x\nxcp:2:wait:/y\n# end\n"),
    ("CRLF and LF lines keep their endings",
     b"id:2:initdefault:\r\ncp:0123456S:wait:/etc/init.d/telvar\r\nx:1:once:/y\n# End\r\n",
     b"id:2:initdefault:\r\nx:1:once:/y\n# End\r\n"),
    ("Latin-1 is not re-encoded",
     b"# Ger\xe4te\ncp:0123456S:wait:/etc/init.d/telvar\n# \xfc\n",
     b"# Ger\xe4te\n# \xfc\n"),
    ("no entry, no final line end", b"id:2:initdefault:\n# End", b"id:2:initdefault:\n# End"),
    ("an administrator's cp line with action wait stays; an earlier installation's goes",
     b"cp:2345:wait:/usr/local/sbin/restore-capi-config\ncp:0123456S:wait:/etc/init.d/telsvc.rc\n",
     b"cp:2345:wait:/usr/local/sbin/restore-capi-config\n"),
]


def test_inittab_lines(sandbox):
    sb = sandbox
    put_uninstaller(sb, CLEAN_UNINSTALLER)
    for name, before, after in INITTAB_CASES:
        sb.write(INITTAB, before, mode=0o640)
        assert run_uninstaller(sb, CLEAN_UNINSTALLER).status == 0, name
        assert sb.read(INITTAB) == after, name
        assert sb.mode(INITTAB) == 0o640 and not sb.is_link(INITTAB), name
        assert [n for n in sb.listdir("/etc") if "inittab" in n] == ["inittab"], name


def test_inittab_that_is_a_link_stays_a_link(sandbox):
    sb = sandbox
    put_uninstaller(sb, CLEAN_UNINSTALLER)
    sb.write("/etc/managed/inittab", "id:2:initdefault:\n" + INITTAB_ENTRY, mode=0o600)
    sb.symlink(INITTAB, "managed/inittab")

    assert run_uninstaller(sb, CLEAN_UNINSTALLER).status == 0

    assert sb.is_link(INITTAB) and sb.readlink(INITTAB) == "managed/inittab"
    assert sb.read_text("/etc/managed/inittab") == "id:2:initdefault:\n"
    assert sb.mode("/etc/managed/inittab") == 0o600
    assert sb.listdir("/etc/managed") == ["inittab"]


# What replaced the installation's entry at a backed-up file's name since the installation.
NEWER_ENTRIES = [
    ("the distribution's updated library", "/usr/lib/libcapi20.so.3",
     lambda sb, path: sb.write(path, b"library 3.1 of the distribution's update\n", mode=0o755)),
    ("the distribution's updated header", "/usr/include/capi20.h",
     lambda sb, path: sb.write(path, b"/* capi20.h of the distribution's update */\n")),
    ("an administrator's link to the product's header", "/usr/include/capi20.h",
     lambda sb, path: sb.symlink(path, P + "/build/capi20.h")),
]


@pytest.mark.parametrize("what, path, replace", NEWER_ENTRIES, ids=[e[0] for e in NEWER_ENTRIES])
def test_a_backup_never_goes_over_what_came_after_the_installation(sandbox, what, path, replace):
    sb = sandbox
    put_system_files(sb)
    make_earlier_installation(sb)
    put_product_title(sb)
    sb.remove(path)
    replace(sb, path)
    backup = P + "/backup/" + ("include" if path.startswith("/usr/include") else "lib") + \
        "/" + path.rsplit("/", 1)[1]
    newer = sb.readlink(path) if sb.is_link(path) else sb.read(path)

    r = run_uninstaller(sb)

    assert r.status == 7, r.stdout + r.stderr
    assert not REMOVAL_MESSAGE.search(r.stdout), r.stdout
    assert (sb.readlink(path) if sb.is_link(path) else sb.read(path)) == newer
    assert sb.read(backup) == SYSTEM_FILES[path][1]
    assert "Couldn't restore %s" % backup in log_entries(sb.log())
    # The other backups are back; the product directory stays with the one that is not.
    others = {p: e for p, e in SYSTEM_FILES.items() if p != path}
    for other, entry in others.items():
        if entry[0] == "file":
            assert sb.read(other) == entry[1], other
    assert [e for e in sb.walk(P + "/backup") if not sb.is_dir(e) or sb.is_link(e)] == [backup]
    assert sb.is_file(P + "/uninstall")


KERNEL_HOOK = "/etc/kernel/postinst.d/telvar"
PRODUCT_HOOK = "#! /bin/sh\n[ -x %s/telmod-build ] || exit 0\n%s/telmod-build build \"$1\" || :\n" % (P, P)
# Entries at the product's names: (path, how it is made, whether it is the installation's).
AT_THE_PRODUCTS_NAMES = [
    ("/etc/rc2.d/S19telvar",
     lambda sb, p: sb.write(p, "#!/bin/sh\n# the administrator's own start script\n", mode=0o755),
     False),
    ("/etc/rc3.d/S19telvar", lambda sb, p: sb.symlink(p, "/srv/other-script"), False),
    ("/etc/rc5.d/S19telvar", lambda sb, p: sb.symlink(p, "../init.d/telvar"), True),
    ("/etc/rc0.d/K08telvar", lambda sb, p: sb.symlink(p, "../init.d/telsvc.rc"), True),
    # It leads to somebody else's script (below), which it starts: it stays with that script.
    ("/etc/rc6.d/K21telvar", lambda sb, p: sb.symlink(p, "/etc/rc.d/telvar"), False),
    ("/etc/init.d/telvar", lambda sb, p: sb.mkdir(p), False),
    ("/etc/rc.d/telvar",
     lambda sb, p: sb.write(p, "#!/bin/sh\n%s/telsvc.rc \"$1\"\n" % P, mode=0o755), False),
    ("/etc/init.d/telsvc.rc",
     lambda sb, p: sb.write(p, expected_text("telvar.init"), mode=0o755), True),
    ("/etc/rc.d/telsvc.rc", lambda sb, p: sb.symlink(p, P + "/telsvc.rc"), True),
    (UDEV_RULES, lambda sb, p: sb.write(p, 'KERNEL=="capi", MODE="0666"\n'), False),
    (KERNEL_HOOK, lambda sb, p: sb.write(p, "#!/bin/sh\n# someone else's hook\n", mode=0o755),
     False),
    ("/etc/kernel/postrm.d/telvar", lambda sb, p: sb.write(p, PRODUCT_HOOK, mode=0o755), True),
    ("/etc/kernel/install.d/50-telvar.install",
     lambda sb, p: sb.symlink(p, "/etc/kernel/postrm.d/telvar"), False),
]


def test_only_the_installations_entries_go_at_its_names(sandbox):
    sb = sandbox
    put_product_title(sb)
    put_uninstaller(sb, CLEAN_UNINSTALLER)
    sb.write("/srv/other-script", "#!/bin/sh\n", mode=0o755)
    for path, make, _ in AT_THE_PRODUCTS_NAMES:
        make(sb, path)

    r = run_uninstaller(sb, CLEAN_UNINSTALLER)

    # Leaving what is somebody else's is no failure of the uninstall.
    assert r.status == 0, r.stdout + r.stderr
    assert REMOVAL_MESSAGE.search(r.stdout), r.stdout
    entries = log_entries(sb.log())
    for path, _, made in AT_THE_PRODUCTS_NAMES:
        assert sb.exists(path) == (not made), path
        left = "Left %s, which the installation did not make" % path
        assert (left in entries) == (not made), path
    assert not [e for e in entries if e.startswith("Couldn't")]


# Directories where the uninstall cannot remove what the installation made, and what the log says.
READ_ONLY = [
    ("/etc/init.d", "Couldn't remove /etc/init.d/telvar"),
    ("/etc/rc3.d", "Couldn't remove /etc/rc3.d/S19telvar"),
    ("/etc/kernel/postinst.d", "Couldn't remove %s" % KERNEL_HOOK),
    ("/usr/bin", "Couldn't remove /usr/bin/telconf"),
    ("/usr/lib32", "Couldn't remove /usr/lib32/libcapi20.so.2"),
    ("/etc/udev/rules.d", "Couldn't remove %s" % UDEV_RULES),
    ("/etc", "Couldn't remove the service entry from /etc/inittab"),
]


@pytest.mark.parametrize("directory, logged", READ_ONLY, ids=[d for d, _ in READ_ONLY])
def test_what_stays_outside_fails_the_uninstall(sandbox, directory, logged):
    sb = sandbox
    put_system_files(sb)
    make_earlier_installation(sb)
    sb.write(KERNEL_HOOK, PRODUCT_HOOK, mode=0o755)
    put_product_title(sb)
    if directory == "/usr/lib32":
        # Its backups would have to go back into the read-only directory: there are none.
        for name in sb.listdir(P + "/backup/lib32"):
            sb.remove("/usr/lib32/" + name)
        sb.remove(P + "/backup/lib32")

    r = sb.run([P + "/uninstall"], env=GERMAN, read_only=[directory])

    assert r.status == 7, r.stdout + r.stderr
    assert not REMOVAL_MESSAGE.search(r.stdout), r.stdout
    assert logged in log_entries(sb.log())
    # Everything else is taken away as by any uninstall, the product directory included.
    assert not sb.exists(P)


# An init script of the installation's that could not be removed is still the installation's, and
# so are the run-level links to it: they go, and none of them is reported as somebody else's. Kept
# links are only those of a script that is somebody else's.
def test_links_to_the_installations_script_that_stayed_go(sandbox):
    sb = sandbox
    put_system_files(sb)
    make_earlier_installation(sb)
    put_product_title(sb)

    r = sb.run([P + "/uninstall"], env=GERMAN, read_only=["/etc/init.d"])

    assert r.status == 7, r.stdout + r.stderr
    assert sb.read_text(INIT_SCRIPT) == expected_text("telvar.init")
    entries = log_entries(sb.log())
    assert "Couldn't remove %s" % INIT_SCRIPT in entries
    assert [e for e in entries if e.startswith("Left /etc/rc")] == []
    assert [link for link in RC_LINKS if sb.is_link(link)] == []
