"""Numbers an archive declares that cannot be true of it: sizes and offsets at and above 2^63, up
to 2^64-1, and a stored entry whose data is not there. Each installation is refused before it
changes anything; the size figure leaves the entry out; mkpayload's
check and listing name it. The runs carry timeouts so that a hang fails the test."""

import os
import subprocess
from pathlib import Path

import pytest

from earlier_installation import SETUP_LOG
from payload_zip import DRIVER_BUILD, GERMAN, PRODUCT, format_size, log_messages
from raw_zip import deflated, raw_zip, stored

REPO = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("SETUP_BUILD_DIR", REPO / "build"))
REFUSED = "Installation abgebrochen"
TWO_63 = 1 << 63
MAX_64 = (1 << 64) - 1
TEXT = b"the data of the entry, long enough to be worth deflating, the data\n" * 20
DAMAGED = "1/1/0/damaged"
RUN_TIMEOUT = 60  # seconds; a run that spins never reaches its status


def with_numbers(make, **numbers):
    entry = make(DAMAGED, TEXT)
    for field, value in numbers.items():
        setattr(entry, field, value)
    return entry


ROWS = [
    ("stored sizes 2^63 without data", lambda: with_numbers(
        stored, zip64=True, size=TWO_63, compressed=TWO_63, data=b"")),
    ("stored sizes 2^64-1 without data", lambda: with_numbers(
        stored, zip64=True, size=MAX_64, compressed=MAX_64, data=b"")),
    ("stored data missing", lambda: with_numbers(
        stored, size=len(TEXT) + (1 << 20), compressed=len(TEXT) + (1 << 20))),
    ("deflated compressed size 2^63", lambda: with_numbers(deflated, zip64=True, compressed=TWO_63)),
    ("deflated compressed size 2^64-1", lambda: with_numbers(
        deflated, zip64=True, compressed=MAX_64)),
    ("deflated size 2^64-1", lambda: with_numbers(deflated, zip64=True, size=MAX_64)),
    ("offset 2^63", lambda: with_numbers(deflated, zip64=True, offset=TWO_63)),
    ("offset 2^64-1", lambda: with_numbers(stored, zip64=True, offset=MAX_64)),
]


def archive(damaged_entry):
    honest = [stored(e.name, e.data) for e in DRIVER_BUILD]
    return raw_zip(honest + [damaged_entry]), sum(len(e.data) for e in DRIVER_BUILD)


@pytest.mark.parametrize("row, damaged", ROWS, ids=[r[0] for r in ROWS])
def test_installation_is_refused_with_the_system_unchanged(sandbox, row, damaged):
    sb = sandbox
    data, honest_size = archive(damaged())
    pkg = sb.package(data_zip=data, catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN, timeout=RUN_TIMEOUT)
    assert r.status == 5, r.stdout + r.stderr
    assert r.stdout.splitlines()[-1] == REFUSED
    assert "Couldn't read file %s/damaged" % PRODUCT in log_messages(sb.log())
    assert sb.changed() == [SETUP_LOG]
    asked = sb.run([pkg + "/setup"], env=GERMAN, stdin=b"n\nn\n", timeout=RUN_TIMEOUT)
    assert asked.status == 3, asked.stdout + asked.stderr
    assert "benötigter Platz %s" % format_size(honest_size) in asked.stdout


def mkpayload(*args):
    return subprocess.run([str(BUILD / "mkpayload"), *map(str, args)], capture_output=True,
                          text=True, timeout=RUN_TIMEOUT)


@pytest.mark.parametrize("row, damaged", ROWS, ids=[r[0] for r in ROWS])
def test_mkpayload_check_and_list_name_the_entry(tmp_path, row, damaged):
    pkg = tmp_path / "pkg"
    pkg.mkdir()
    (pkg / "data.zip").write_bytes(archive(damaged())[0])
    finding = "entry %s declares a size or offset the archive cannot hold" % DAMAGED
    check = mkpayload("--check", pkg)
    assert check.returncode == 1, check.stdout + check.stderr
    assert "mkpayload: %s: data.zip: %s\n" % (pkg, finding) in check.stdout
    listing = mkpayload("--list", pkg / "data.zip")
    assert listing.returncode == 1
    assert listing.stdout == ""
    assert listing.stderr == "mkpayload: %s: %s\n" % (pkg / "data.zip", finding)
