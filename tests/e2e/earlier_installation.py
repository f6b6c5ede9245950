"""A system that holds its own CAPI files, an earlier installation of the product made by hand on
top of it, and the checks that a removal put the system back.

The hand-made installation is what the post-installation phase leaves behind, with every start-up
route at once (systemd unit, init script, rc links, inittab line), so that one removal has to
undo all of them."""

import os
import re

from deploy_support import expected_text
from sandbox import build_dir

P = "/usr/lib/telvar"
LIB_DIRS = ("/usr/lib", "/usr/lib32", "/usr/lib64")
BACKUP_OF = {"/usr/include": P + "/backup/include", "/usr/lib": P + "/backup/lib",
             "/usr/lib32": P + "/backup/lib32", "/usr/lib64": P + "/backup/lib64"}

SYSTEMD_UNIT = "/etc/systemd/system/telvar.service"
INIT_SCRIPT = "/etc/init.d/telvar"
RC_LINKS = ["/etc/rc%d.d/K21telvar" % n for n in (0, 1, 4, 6)] + \
           ["/etc/rc%d.d/S19telvar" % n for n in (2, 3, 5)]
OLD_RC_LINKS = ["/etc/rc%d.d/K08telvar" % n for n in range(7)]
TOOL_LINKS = ["/usr/bin/telconf", "/usr/bin/telwatch"]
OLD_TOOL_LINKS = ["/usr/local/bin/telconf", "/usr/local/bin/telwatch"]
UDEV_RULES = "/etc/udev/rules.d/10-telvar.rules"
CONFIG_FILE = "/etc/.telvar.config"
INITTAB = "/etc/inittab"
INITTAB_BEFORE = ("id:2:initdefault:\n"
                  "si::sysinit:/etc/init.d/rcS\n"
                  "1:2345:respawn:/sbin/getty 38400 tty1\n"
                  "# End of /etc/inittab\n")
INITTAB_ENTRY = "cp:0123456S:wait:/etc/init.d/telvar\n"
TELSVC_CALLS = "/tmp/telsvc-calls"  # where the fake service control script records its calls

# The system's own files: path -> ("file", content, mode) or ("link", target).
SYSTEM_FILES = {"/usr/include/capi20.h": ("file", b"/* the system's own capi20.h */\n", 0o640)}
for _d in LIB_DIRS:
    SYSTEM_FILES[_d + "/libcapi20.so.3"] = ("file", ("library of the system in %s\n" % _d).encode(), 0o751)
    SYSTEM_FILES[_d + "/libcapi20.so"] = ("link", "libcapi20.so.3")

# The product's library links that no backup replaces: the removal deletes them after the restore.
PRODUCT_ONLY_LINKS = [d + "/libcapi20.so.2" for d in LIB_DIRS]
# What the removal says it leaves: the disabled unit, the headers of the product that no backup
# replaced, and the log.
LEFT_BEHIND_HEADERS = ["/usr/include/capiutils.h"]
SETUP_LOG = "/root/setup.log"
# The lock every run that changes the system takes; the file stays, its lock ends with the run.
RUN_LOCK = "/run/telvar.lock"
REMOVAL_MESSAGE = re.compile(r"Acme ISDN \S+ wurde vollständig von Ihrem System entfernt")


def built(name):
    with open(os.path.join(build_dir(), name), "rb") as f:
        return f.read()


def put_system_files(sb):
    for d in LIB_DIRS + ("/usr/include",):
        sb.mkdir(d)
    for path, entry in SYSTEM_FILES.items():
        if entry[0] == "file":
            sb.write(path, entry[1], mode=entry[2])
        else:
            sb.symlink(path, entry[1])


def put_product_title(sb):
    """Without option -r the title comes from oeminfo.dat in the running user's home."""
    sb.write("/root/oeminfo.dat", "[OEM]\nAppTitle=Acme ISDN\n")


def put_uninstaller(sb, path):
    """A copy of the installer named uninstall, with the catalogs beside it."""
    sb.write(path, built("setup"), mode=0o755)
    directory = os.path.dirname(path)
    for lang in ("de", "en"):
        sb.write("%s/%s/setup.mo" % (directory, lang), built(os.path.join(lang, "setup.mo")))


def make_earlier_installation(sb):
    """What an installation over the system files leaves: backups, links, scripts, rules."""
    for path, entry in SYSTEM_FILES.items():
        backup = BACKUP_OF[os.path.dirname(path)] + "/" + os.path.basename(path)
        if entry[0] == "file":
            sb.write(backup, entry[1], mode=entry[2])
        else:
            sb.symlink(backup, entry[1])
    for d in LIB_DIRS:
        suffix = "" if d == "/usr/lib32" else "_64"
        for version in ("", ".2", ".3"):
            sb.symlink("%s/libcapi20.so%s" % (d, version), "%s/libcapi20%s.so%s" % (P, suffix, version or ".2"))
    for header in ("capi20.h", "capiutils.h"):
        sb.write("/usr/include/" + header, "/* the product's %s */\n" % header)
        sb.write(P + "/build/" + header, "/* the product's %s */\n" % header)

    for name in ("libcapi20.so.2", "libcapi20.so.3", "libcapi20_64.so.2", "libcapi20_64.so.3"):
        sb.write(P + "/" + name, "product library " + name, mode=0o755)
    for tool in ("telconf", "telwatch"):
        sb.write(P + "/" + tool, "#!/bin/sh\n", mode=0o755)
    put_uninstaller(sb, P + "/uninstall")
    sb.write(P + "/oeminfo.dat", "[OEM]\nAppTitle=Acme ISDN\n")
    sb.write(P + "/telsvc.rc", "#!/bin/sh\necho \"$@\" >> %s\n" % TELSVC_CALLS, mode=0o755)
    sb.write(P + "/.hidden", "hidden")
    sb.write(P + "/build/Makefile", "obj-m := telvar.o\n")
    sb.write(P + "/build/.tmp_versions/telvar.mod", "x")
    sb.write(P + "/build/src/deep/nested/telvar.c", "int x;\n")
    sb.write(P + "/driver/telvar.ko", "module", mode=0o644)

    sb.write(SYSTEMD_UNIT, expected_text("telvar.service"))
    sb.write(INIT_SCRIPT, expected_text("telvar.init"), mode=0o755)
    for link in RC_LINKS:
        sb.symlink(link, INIT_SCRIPT)
    sb.write(INITTAB, INITTAB_BEFORE.replace("# End", INITTAB_ENTRY + "# End"))
    for tool in TOOL_LINKS:
        sb.symlink(tool, P + "/" + os.path.basename(tool))
    sb.write(UDEV_RULES, expected_text("10-telvar.rules"))
    sb.write(CONFIG_FILE, "x=1\n")


def assert_system_files_back(sb):
    """Every file of the system's own is back, byte for byte, with its mode; links with their target."""
    for path, entry in SYSTEM_FILES.items():
        if entry[0] == "file":
            assert sb.exists(path) and not sb.is_link(path), path
            assert sb.read(path) == entry[1], path
            assert sb.mode(path) == entry[2], path
        else:
            assert sb.is_link(path) and sb.readlink(path) == entry[1], path


def assert_product_gone(sb, configuration_kept=False):
    """The installation is withdrawn from every place it was hooked into; the configuration file
    goes too unless kept."""
    gone = [P, INIT_SCRIPT, UDEV_RULES] + RC_LINKS + OLD_RC_LINKS + TOOL_LINKS + OLD_TOOL_LINKS + \
        PRODUCT_ONLY_LINKS + ([] if configuration_kept else [CONFIG_FILE])
    assert [p for p in gone if sb.exists(p)] == []
    assert sb.exists(CONFIG_FILE) == configuration_kept
    if sb.exists(INITTAB):
        assert not re.search(r"(?m)^cp:", sb.read_text(INITTAB))


def assert_left_behind(sb):
    """What the removal says it leaves is there, unchanged."""
    for header in LEFT_BEHIND_HEADERS:
        assert sb.is_file(header), header
    assert sb.is_file(SYSTEMD_UNIT)
    assert "PreInstall finished" in sb.log()
