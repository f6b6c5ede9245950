"""Where the package lies: a directory with a name that is not ASCII installs under every locale,
the C locale and none at all included."""

import os
import re

import pytest
from sandbox import build_dir

import deploy_support as ds
from earlier_installation import P, SETUP_LOG
from payload_zip import Entry, make_zip

PACKAGE = "/root/Treiber für ISDN"
OEM_DIR = "/root/Hersteller für ISDN"
HOME = "/home/jürgen"
TITLE = "Acme ISDN"
# The title as shown carries the package's version.
BANNER = re.compile(r"Acme ISDN \S+ Installer")
INSTALLED = re.compile(r"Acme ISDN \S+ has been completely installed and started")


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

