"""Payloads the copy is sure to fail on, judged by what the archive's central directory alone says:
the check before any change refuses them, so an earlier installation is never taken apart for a
copy that cannot succeed, and a first installation changes nothing either."""

import io
import zipfile

import pytest

import deploy_support
from earlier_installation import SETUP_LOG
from payload_zip import DRIVER_BUILD, ENTRY_TIME, GERMAN, PRODUCT, Entry, log_messages, make_zip

REFUSED = "Installation abgebrochen"
TAKEN_BACK = "Installation abgebrochen. Dateien und Einstellungen werden entfernt"
SOURCE = "4/1/0/linux.c"


def rewritten(method):
    """The deployment tests' payload with the driver source stored by another method: one the
    copy cannot inflate (bzip2 and LZMA, which Python's zipfile, zip -Z and 7-Zip write), or
    deflated but marked as encrypted (zip -e)."""
    files = deploy_support.payload()
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for f in files:
            info = zipfile.ZipInfo(f.entry, ENTRY_TIME)
            info.create_system = 3
            info.external_attr = (0o100000 | f.mode) << 16
            info.compress_type = method if f.entry == SOURCE and method != "encrypted" \
                else zipfile.ZIP_DEFLATED
            archive.writestr(info, f.data)
    data = bytearray(buffer.getvalue())
    if method == "encrypted":
        # General purpose flag bit 0 in the entry's local header and central directory record.
        for signature, flags_at, length_at, name_at in ((b"PK\x03\x04", 6, 26, 30),
                                                        (b"PK\x01\x02", 8, 28, 46)):
            start = 0
            while (start := data.find(signature, start)) >= 0:
                length = int.from_bytes(data[start + length_at:start + length_at + 2], "little")
                if bytes(data[start + name_at:start + name_at + length]) == SOURCE.encode():
                    data[start + flags_at] |= 1
                start += 4
    return bytes(data)


METHODS = [("bzip2", zipfile.ZIP_BZIP2), ("lzma", zipfile.ZIP_LZMA), ("encrypted", "encrypted")]


# The method and the encryption flag are in the central directory: the copy's reader refuses such
# an entry whatever its data holds, so the check that runs before any change can refuse it too.
@pytest.mark.parametrize("method", [m for _, m in METHODS], ids=[i for i, _ in METHODS])
def test_an_entry_the_reader_cannot_read_is_refused_before_the_earlier_installation_goes(
        sandbox, method):
    sb = sandbox
    sb.makedirs("/etc/systemd/system")
    pkg = deploy_support.prepare(sb)
    first = deploy_support.install(sb, pkg)
    assert first.status == 0, first.stdout + first.stderr
    assert sb.is_link("/usr/lib/libcapi20.so.3") and sb.is_file(PRODUCT + "/telsvc.rc")
    sb.write(pkg + "/data.zip", rewritten(method))
    sb.clear_journal()

    r = sb.run([pkg + "/setup", "-s"], env=GERMAN)

    assert r.status == 5, r.stdout + r.stderr
    failures = [m for m in log_messages(sb.log()) if m.startswith("Couldn't")]
    assert r.stdout.splitlines()[-1] == REFUSED, failures
    assert TAKEN_BACK not in r.stdout
    # The earlier installation is as it was: the driver stays installed and registered.
    assert sb.is_file(PRODUCT + "/telsvc.rc") and sb.is_link("/usr/lib/libcapi20.so.3")
    assert [c for c in deploy_support.calls(sb) if not c.startswith("uname")] == []


# The record of temporary names is refused by what its directory is; on a first installation the
# product directory does not exist yet when the check runs, but directory 1 is that directory by
# definition, and the copy refuses the entry once the directory is there.
def test_the_record_of_temporary_names_is_refused_on_a_first_installation(sandbox):
    sb = sandbox
    assert not sb.exists(PRODUCT)
    record = Entry("1/1/0/.temporary-names", b"+/root/.victim.partial-ABCDEF\0", 0o600)
    pkg = sb.package(data_zip=make_zip(DRIVER_BUILD + [record]), catalogs=())

    r = sb.run([pkg + "/setup", "-s"], env=GERMAN)

    assert r.status == 5, r.stdout + r.stderr
    assert "Couldn't create file %s/.temporary-names" % PRODUCT in log_messages(sb.log())
    assert r.stdout.splitlines()[-1] == REFUSED, r.stdout
    assert "PreInstall started" not in log_messages(sb.log())
    assert sb.changed() == [SETUP_LOG]
