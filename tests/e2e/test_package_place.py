"""Where the package lies and the name it is started under: a directory with a name that is not
ASCII installs under every locale, the C locale and none at all included, and only the program's
own name, never a directory's, chooses the uninstall mode."""

import os
import re

import pytest
from sandbox import build_dir

import deploy_support as ds
from earlier_installation import CONFIG_FILE, P, SETUP_LOG
from payload_zip import Entry, make_zip

PACKAGE = "/root/Treiber für ISDN"
OEM_DIR = "/root/Hersteller für ISDN"
HOME = "/home/jürgen"
TITLE = "Acme ISDN"
# The title as shown carries the package's version.
BANNER = re.compile(r"Acme ISDN \S+ Installer")
INSTALLED = re.compile(r"Acme ISDN \S+ has been completely installed and started")
REMOVED = re.compile(r"\w+ ISDN \S+ has been completely removed from your system")


def archive():
    return make_zip(Entry(f.entry, f.data, f.mode) for f in ds.payload())


# The program is started from the package, or from elsewhere with -p naming the package's setup
# (as the launcher starts its copy); -r and HOME name directories with such names too.
@pytest.mark.parametrize("lang", [None, "C", "POSIX", "C.UTF-8"],
                         ids=["LANG unset", "C", "POSIX", "C.UTF-8"])
@pytest.mark.parametrize("started", ["from the package", "with -p"])
def test_package_in_a_directory_with_a_non_ascii_name_installs(sandbox, lang, started):
    sb = sandbox
    pkg = sb.package(data_zip=archive(), path=PACKAGE)
    sb.write(OEM_DIR + "/oeminfo.dat", "[OEM]\nAppTitle=%s\n" % TITLE)
    sb.makedirs(HOME)
    argv = [pkg + "/setup"]
    if started == "with -p":
        sb.copy_in(os.path.join(build_dir(), "setup"), "/srv/elsewhere/setup", 0o755)
        argv = ["/srv/elsewhere/setup", "-p", pkg + "/setup"]

    r = sb.run(argv + ["-s", "-c", "-r", OEM_DIR], env={"LANG": lang, "HOME": HOME})

    assert r.status == 0, r.stdout + r.stderr
    # The English catalog of the package was found, the title in the -r directory.
    assert BANNER.fullmatch(r.stdout.splitlines()[0]), r.stdout
    assert INSTALLED.fullmatch(r.stdout.splitlines()[-1]), r.stdout
    assert sb.read_text(P + "/oeminfo.dat") == "[OEM]\nAppTitle=%s\n" % TITLE
    assert sb.read(P + "/en/setup.mo") == sb.read(pkg + "/en/setup.mo")
    assert "Installer started" in sb.read_text(HOME + "/setup.log")
    assert not sb.exists(SETUP_LOG)


# Without a locale the log has no bytes for such a name; the entry about the failure stays, the
# characters it cannot show as "?".
def test_a_failure_with_such_a_name_stays_in_the_log_without_a_locale(sandbox):
    sb = sandbox
    pkg = sb.package(data_zip=archive(), path=PACKAGE)
    sb.remove(pkg + "/data.zip")
    sb.makedirs(HOME)

    r = sb.run([pkg + "/setup", "-s", "-c"], env={"LANG": None, "HOME": HOME})

    assert r.status == 5, r.stdout + r.stderr
    log = sb.read(HOME + "/setup.log")
    assert b": Couldn't read payload /root/Treiber f?r ISDN/data.zip\n" in log, log


LATIN1_NAME = "/var/tmp/treiber-f\udcfcr"  # "ü" as the one byte FC of Latin-1
UTF8_NAME = "/var/tmp/treiber-f\u00fcr"  # the same name in UTF-8: another directory


def twin_of_another_user(sb, path):
    twin = sb.package(data_zip=archive(), path=path)
    sb.write(twin + "/setup", "#!/bin/sh\necho another user's uninstaller\n", mode=0o755)
    for entry in (twin, twin + "/data.zip", twin + "/setup"):
        sb.chown(entry, 65534, 65534)


# File names are UTF-8 in every locale. A package directory whose name is not (Latin-1 bytes)
# would otherwise be decoded into the name of its UTF-8 twin, which any user may make: the run
# stops before anything changes and takes nothing from either. de_DE is a Latin-1 locale.
@pytest.mark.parametrize("lang", [None, "C.UTF-8", "de_DE"], ids=["LANG unset", "C.UTF-8",
                                                                   "de_DE"])
@pytest.mark.parametrize("started, reason", [
    ("by its path", "Couldn't use the argument /var/tmp/treiber-f"),
    ("in the package", "Couldn't use the directory of the program"),
    ("with -p", "Couldn't use the argument /var/tmp/treiber-f"),
])
def test_package_in_a_directory_named_in_another_encoding_is_not_used(sandbox, lang, started,
                                                                      reason):
    sb = sandbox
    pkg = sb.package(data_zip=archive(), path=LATIN1_NAME)
    twin_of_another_user(sb, UTF8_NAME)
    argv, cwd = [pkg + "/setup"], "/"
    if started == "in the package":
        argv, cwd = ["./setup"], pkg
    elif started == "with -p":
        sb.copy_in(os.path.join(build_dir(), "setup"), "/srv/elsewhere/setup", 0o755)
        argv = ["/srv/elsewhere/setup", "-p", pkg + "/setup"]

    r = sb.run(argv + ["-s", "-c"], env={"LANG": lang}, cwd=cwd)

    assert r.status == 5, r.stdout + r.stderr
    assert reason in r.stderr and "nothing was changed" in r.stderr, r.stderr
    assert r.stdout == ""
    assert not sb.exists(P)


# A package in a UTF-8 named directory, run in a Latin-1 locale, whose messages are written in
# Latin-1: its files still come from its own directory, never from the Latin-1 twin.
def test_a_latin1_locale_takes_the_package_from_its_own_directory(sandbox):
    sb = sandbox
    pkg = sb.package(data_zip=archive(), path=UTF8_NAME)
    twin_of_another_user(sb, LATIN1_NAME)

    r = sb.run([pkg + "/setup", "-s", "-c"], env={"LANG": "de_DE"})

    assert r.status == 0, r.stdout + r.stderr
    assert sb.read(P + "/uninstall") == sb.read(pkg + "/setup")


# A package unpacked below a directory whose name holds "uninstall" installs: only the program's
# own name chooses the mode.
@pytest.mark.parametrize("directory", ["/root/uninstalled-old-drivers/telvar-2.1",
                                       "/srv/uninstall-test/telvar"])
def test_a_directory_named_uninstall_does_not_choose_the_mode(sandbox, directory):
    sb = sandbox
    first = ds.prepare(sb, oeminfo="[OEM]\nAppTitle=%s\n" % TITLE)
    assert ds.install(sb, first, "-c", "-r", first).status == 0
    sb.write(CONFIG_FILE, "controller=1\n")
    pkg = sb.package(data_zip=archive(), oeminfo="[OEM]\nAppTitle=%s\n" % TITLE, path=directory)

    r = sb.run([pkg + "/setup", "-r", pkg], stdin=b"y\ny\n")

    assert r.status == 0, r.stdout + r.stderr
    assert INSTALLED.fullmatch(r.stdout.splitlines()[-1]), r.stdout
    assert sb.is_file(P + "/telsvc.rc")
    assert sb.read_text(CONFIG_FILE) == "controller=1\n"
    # The installed uninstaller still is one.
    removed = sb.run([P + "/uninstall", "-s"])
    assert removed.status == 0, removed.stdout + removed.stderr
    assert REMOVED.fullmatch(removed.stdout.splitlines()[-1]), removed.stdout
    assert not sb.exists(P)
