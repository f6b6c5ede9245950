"""The payload copy end to end: selection, placement, modes, failures, the interrupt, and archives
made by three different zip writers."""

import os
import signal
import subprocess
import zipfile

import pytest
from open_gate import OpenGate

import deploy_support
from earlier_installation import SETUP_LOG, make_earlier_installation, put_system_files
from payload_zip import (DRIVER_BUILD, GERMAN, POST_INSTALL, PRODUCT, Entry, log_messages, make_zip,
                         noise, progress_names)

FAILED_COPY = "Installation abgebrochen. Dateien und Einstellungen werden entfernt"
REFUSED = "Installation abgebrochen"
PREPARING = "System wird für die Installation vorbereitet..."
COPY_FAILURES = ("Couldn't create file ", "Couldn't write file ", "Couldn't read file ",
                 "Couldn't read payload ", "UICopyFiles returned FALSE")


def copy_failures(log):
    return [m for m in log_messages(log) if m.startswith(COPY_FAILURES)]


def test_only_the_third_entry_selected(sandbox):
    sb = sandbox
    # Silent without -c: only the driver component; the machine is x86_64.
    pkg = sb.package(data_zip=make_zip([Entry("1/2/0/telwatch", b"tool"),
                                        Entry("4/1/1/lib32.so", b"i386"),
                                        Entry("4/1/0/telmodbase.o", b"driver object")]),
                     catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert progress_names(r.stdout) == ["4/1/0/telmodbase.o"]
    assert sb.read(PRODUCT + "/build/telmodbase.o") == b"driver object"
    assert not sb.exists(PRODUCT + "/telwatch") and not sb.exists(PRODUCT + "/build/lib32.so")
    assert copy_failures(sb.log()) == []


def without_utf8_flag(data):
    """The archive as writers that do not mark UTF-8 names write it."""
    data = bytearray(data)
    for signature, at in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
        start = 0
        while (start := data.find(signature, start)) >= 0:
            flags = int.from_bytes(data[start + at:start + at + 2], "little")
            data[start + at:start + at + 2] = (flags & ~0x800).to_bytes(2, "little")
            start += 4
    return bytes(data)


# Entry names are file names, UTF-8 in every locale: a name with an umlaut, in an archive that does
# not mark it as UTF-8, is installed under its own bytes also where the locale's character set is
# Latin-1 (de_DE) or none is set.
@pytest.mark.parametrize("lang", [None, "de_DE", "de_DE.UTF-8"])
def test_a_non_ascii_entry_name_keeps_its_bytes_in_every_locale(sandbox, lang):
    sb = sandbox
    archive = make_zip([Entry("1/1/0/lies-mich-f\u00fcr.txt", b"text"),
                        Entry("4/1/0/telmodbase.o", b"driver object")])
    pkg = sb.package(data_zip=without_utf8_flag(archive), catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env={"LANG": lang})
    assert r.status == 0, r.stdout + r.stderr
    assert [n for n in sb.listdir(PRODUCT) if n.startswith("lies")] == ["lies-mich-f\u00fcr.txt"]
    assert copy_failures(sb.log()) == []


def test_each_directory_number_has_its_place(sandbox):
    sb = sandbox
    sb.mkdir("/srv/work")
    pkg = sb.package(data_zip=make_zip([Entry("0/1/0/here.txt", b"zero"),
                                        Entry("1/1/0/telconf", b"one"),
                                        Entry("2/1/0/extra.mo", b"two"),
                                        Entry("3/1/0/extra.mo", b"three"),
                                        Entry("4/1/0/telmod.c", b"four"),
                                        Entry("4/1/0/five/segments", b"five")]),
                     catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN, cwd="/srv/work")
    assert r.status == 0, r.stdout + r.stderr
    assert sb.read("/srv/work/here.txt") == b"zero"
    assert sb.read(PRODUCT + "/telconf") == b"one"
    assert sb.read(PRODUCT + "/de/extra.mo") == b"two"
    assert sb.read(PRODUCT + "/en/extra.mo") == b"three"
    assert sb.read(PRODUCT + "/build/telmod.c") == b"four"
    assert sb.read(PRODUCT + "/build/five") == b"five"
    assert not sb.exists(PRODUCT + "/build/five/segments")


def test_modes_of_new_and_existing_files(sandbox):
    sb = sandbox
    sb.write(PRODUCT + "/existing", b"an older and longer content", mode=0o600)
    pkg = sb.package(data_zip=make_zip(DRIVER_BUILD + [Entry("1/1/0/readable", b"r", mode=0o640),
                                                       Entry("1/1/0/program", b"p", mode=0o777),
                                                       Entry("1/1/0/setuid", b"s", mode=0o4755),
                                                       Entry("1/1/0/existing", b"new", mode=0o755),
                                                       Entry("1/1/0/nomode", b"n", mode=None)]),
                     catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert sb.mode(PRODUCT + "/readable") == 0o640
    assert sb.mode(PRODUCT + "/program") == 0o755  # less the run's umask 022
    assert sb.mode(PRODUCT + "/setuid") == 0o755
    assert sb.mode(PRODUCT + "/existing") == 0o600
    assert sb.read(PRODUCT + "/existing") == b"new"
    assert sb.mode(PRODUCT + "/nomode") == 0


# --- three zip writers, one result ---

MAKER_FILES = [  # (archive name, data, mode)
    ("1/1/0/telconf", noise(700000, 1), 0o755),
    ("1/1/0/libcapi20.so.3", b"capi " * 50000, 0o644),
    # Larger than the installer's read and write blocks, compressed or not.
    ("1/1/0/libcapi20_64.so.3", noise(3 << 20, 2), 0o755),
    ("1/1/0/telwatch", b"telwatch " * 500000, 0o755),
    ("1/1/0/empty", b"", 0o600),
    ("2/1/0/setup-extra.mo", b"de catalog", 0o644),
    ("3/1/0/setup-extra.mo", b"en catalog", 0o644),
    ("4/1/0/telmod.c", b"int x;\n" * 1000, 0o644),
    ("0/1/0/README.payload", b"working directory", 0o644),
]
MAKER_TIME = 1300185000  # an even second: zip keeps times to two seconds


def tree_for_makers(top):
    for name, data, mode in MAKER_FILES:
        path = os.path.join(top, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, mode)
        os.utime(path, (MAKER_TIME, MAKER_TIME))


def zip_by_python(top, archive):
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name, _, _ in MAKER_FILES:
            z.write(os.path.join(top, name), name)


class _Unseekable:
    """A file that can only be appended to: zipfile then puts a data descriptor after every
    entry's data."""

    def __init__(self, f):
        self.f = f

    def write(self, data):
        return self.f.write(data)

    def flush(self):
        self.f.flush()


def zip_streamed_by_python(top, archive):
    """Data descriptors everywhere, every other entry stored."""
    with open(archive, "wb") as f, zipfile.ZipFile(_Unseekable(f), "w") as z:
        for index, (name, _, _) in enumerate(MAKER_FILES):
            z.write(os.path.join(top, name), name,
                    zipfile.ZIP_STORED if index % 2 else zipfile.ZIP_DEFLATED)


def zip_by_info_zip(top, archive):
    subprocess.run(["zip", "-q", archive] + [n for n, _, _ in MAKER_FILES], cwd=top, check=True)


def zip_by_bsdtar(top, archive):
    subprocess.run(["bsdtar", "--format", "zip", "--no-recursion", "-cf", archive]
                   + [n for n, _, _ in MAKER_FILES], cwd=top, check=True)


def installed_payload(sb):
    found = {}
    for name, _, _ in MAKER_FILES:
        number, file_name = name.split("/")[0], name.split("/")[3]
        directory = {"0": "/srv/work", "1": PRODUCT, "2": PRODUCT + "/de", "3": PRODUCT + "/en",
                     "4": PRODUCT + "/build"}[number]
        path = directory + "/" + file_name
        info = sb.lstat(path)
        found[path] = (sb.read(path), info.st_mode & 0o7777, int(info.st_mtime))
    return found


def test_archives_of_four_writers_install_alike(sandbox, tmp_path):
    sb = sandbox
    top = tmp_path / "tree"
    tree_for_makers(str(top))
    sb.mkdir("/srv/work")
    results = {}
    for maker in (zip_by_python, zip_streamed_by_python, zip_by_info_zip, zip_by_bsdtar):
        archive = str(tmp_path / (maker.__name__ + ".zip"))
        maker(str(top), archive)
        sb.remove(PRODUCT)
        with open(archive, "rb") as f:
            pkg = sb.package(data_zip=f.read(), catalogs=())
        r = sb.run([pkg + "/setup", "-s"], env=GERMAN, cwd="/srv/work")
        assert r.status == 0, maker.__name__ + r.stdout + r.stderr
        results[maker.__name__] = installed_payload(sb)
    python_result = results["zip_by_python"]
    assert [v[0] for v in python_result.values()] == [d for _, d, _ in MAKER_FILES]
    assert [v[1] for v in python_result.values()] == [m for _, _, m in MAKER_FILES]
    assert {v[2] for v in python_result.values()} == {MAKER_TIME}
    assert results["zip_streamed_by_python"] == python_result
    assert results["zip_by_info_zip"] == python_result
    assert results["zip_by_bsdtar"] == python_result


def test_a_payload_of_many_groups_arrives_whole(sandbox):
    """The copy writes its files in groups of at most 256; 700 files take several, each renamed
    while the next is written. Every file arrives whole, and no temporary name is left."""
    sb = sandbox
    sb.mkdir("/srv/work")
    contents = {"f%04d" % i: noise(i * 37 % 5000 + 1, i) if i % 3
                else b"text %d\n" % i * (i % 50 + 1) for i in range(700)}
    files = [Entry("1/1/0/" + name, data, deflate=i % 2 == 0)
             for i, (name, data) in enumerate(contents.items())]
    pkg = sb.package(data_zip=make_zip(DRIVER_BUILD + files), catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN, cwd="/srv/work")
    assert r.status == 0, r.stdout + r.stderr
    assert copy_failures(sb.log()) == []
    for name, data in contents.items():
        assert sb.read(PRODUCT + "/" + name) == data, name
    assert [n for n in sb.listdir(PRODUCT) if ".partial-" in n] == []


# --- failures ---

# An entry the copy could not write as a file ends the run before the system is prepared: found by
# the copy, it would end it only after the earlier installation had been taken apart.
def test_entries_that_cannot_be_files_end_the_run_before_any_change(sandbox):
    sb = sandbox
    sb.mkdir("/srv/work")
    put_system_files(sb)
    make_earlier_installation(sb)
    entries = [Entry("1/1/0/", directory=True), Entry("1/1/0/sub/", directory=True),
               Entry("2/1/0/..", b"over the product directory"),
               Entry("0/1/0/..", b"over the working directory's parent"),
               Entry("1/1/0/.temporary-names", b"+/root/.victim.partial-ABCDEF\0"),
               Entry("1/1/0/" + "y" * 256, b"a name longer than any file's"),
               Entry("1/1/0/after", b"a file like any other")]
    pkg = sb.package(data_zip=make_zip(entries), catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN, cwd="/srv/work")
    assert r.status == 5
    assert r.stdout.splitlines()[-1] == REFUSED
    assert PREPARING not in r.stdout and progress_names(r.stdout) == []
    assert copy_failures(sb.log()) == [
        "Couldn't create file %s/" % PRODUCT,
        "Couldn't create file %s/sub" % PRODUCT,
        "Couldn't create file %s/de/.." % PRODUCT,
        "Couldn't create file ..",
        "Couldn't create file %s/.temporary-names" % PRODUCT,
        "Couldn't create file %s/%s" % (PRODUCT, "y" * 256),
    ]
    assert sb.changed() == [SETUP_LOG]


# What stands at a target path is found only by the copy: a link is replaced, never written
# through, and a FIFO is neither waited on nor replaced.
def test_targets_that_cannot_take_a_file(sandbox):
    sb = sandbox
    sb.write("/etc/victim", b"keep me")
    sb.symlink(PRODUCT + "/telconf", "/etc/victim")
    sb.mkfifo(PRODUCT + "/fifo")
    entries = [Entry("1/1/0/telconf", b"in place of the link"),
               Entry("1/1/0/fifo", b"never waits for a reader"),
               Entry("1/1/0/after", b"still copied")]
    pkg = sb.package(data_zip=make_zip(entries), catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN)
    assert r.status == 5
    assert FAILED_COPY in r.stdout
    assert copy_failures(sb.log()) == ["Couldn't create file %s/fifo" % PRODUCT]
    assert progress_names(r.stdout) == [e.name for e in entries]
    # The taking back of the failed copy removes the product directory with the FIFO.
    assert sb.read("/etc/victim") == b"keep me"


def test_a_link_entry_is_never_installed_as_a_file(sandbox, tmp_path):
    """bsdtar, like zip -y, stores a library's version link as a link entry, whose data is the
    link's text: installed as a file, it would be linked into the library directories in place of
    the library."""
    sb = sandbox
    top = tmp_path / "tree"
    names = []
    for f in deploy_support.payload():
        path = top / f.entry
        path.parent.mkdir(parents=True, exist_ok=True)
        if f.name == "libcapi20.so.2":
            path.symlink_to("libcapi20.so.3")
        else:
            path.write_bytes(f.data)
            path.chmod(f.mode)
        names.append(f.entry)
    archive = tmp_path / "data.zip"
    subprocess.run(["bsdtar", "--format", "zip", "--no-recursion", "-cf", str(archive)] + names,
                   cwd=top, check=True)
    pkg = sb.package(data_zip=archive.read_bytes(), catalogs=())
    r = sb.run([pkg + "/setup", "-s", "-c"], env=GERMAN)
    assert r.status == 5
    assert r.stdout.splitlines()[-1] == REFUSED
    assert copy_failures(sb.log()) == ["Couldn't create file %s/libcapi20.so.2" % PRODUCT]
    assert sb.changed() == [SETUP_LOG]


def test_the_record_of_temporary_names_is_never_a_payload_file(sandbox):
    """The record names what a later run removes as half-written: a payload file in its place
    would have it remove any file of root's named like a partial file. The product directory is
    the working directory here, so the entry of directory 0 reaches the record too."""
    sb = sandbox
    victim = "/root/.victim.partial-ABCDEF"
    pkg = sb.package(data_zip=make_zip(DRIVER_BUILD), catalogs=())
    assert sb.run([pkg + "/setup", "-s"], env=GERMAN).status == 0
    records = [Entry(d + "/1/0/.temporary-names", b"+" + victim.encode() + b"\0", 0o600)
               for d in ("0", "1")]
    pkg = sb.package(data_zip=make_zip(DRIVER_BUILD + records), catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN, cwd=PRODUCT)
    assert r.status == 5
    assert copy_failures(sb.log()).count(
        "Couldn't create file %s/.temporary-names" % PRODUCT) == 1
    assert "Couldn't create file .temporary-names" in copy_failures(sb.log())
    sb.write(victim, b"a file of root's that the installer never made", mode=0o600)
    pkg = sb.package(data_zip=make_zip(DRIVER_BUILD), catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN)
    assert r.status == 0, r.stdout
    assert sb.exists(victim)
    assert [m for m in log_messages(sb.log()) if m.startswith("Removed ")] == []


def test_a_name_as_long_as_a_file_name_can_be(sandbox):
    sb = sandbox
    name = "x" * 255
    pkg = sb.package(data_zip=make_zip(DRIVER_BUILD + [Entry("2/1/0/" + name, b"long")]),
                     catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN)
    assert r.status == 0, r.stdout
    assert sb.read(PRODUCT + "/de/" + name) == b"long"
    assert [n for n in sb.listdir(PRODUCT + "/de") if ".partial-" in n] == []


def test_target_directory_that_cannot_be_made(sandbox):
    sb = sandbox
    sb.write(PRODUCT + "/de", b"a file where a directory belongs")
    pkg = sb.package(data_zip=make_zip([Entry("2/1/0/setup-extra.mo", b"x"),
                                        Entry("1/1/0/telconf", b"y")]), catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN)
    assert r.status == 5
    assert FAILED_COPY in r.stdout
    assert copy_failures(sb.log()) == ["Couldn't create file %s/de/setup-extra.mo" % PRODUCT]
    assert progress_names(r.stdout) == ["2/1/0/setup-extra.mo", "1/1/0/telconf"]


def test_full_file_system(sandbox):
    sb = sandbox
    names = ["big1", "small", "big2"]
    pkg = sb.package(data_zip=make_zip([Entry("1/1/0/big1", noise(100000, 1)),
                                        Entry("1/1/0/small", b"s" * 10),
                                        Entry("1/1/0/big2", noise(100000, 2), deflate=False)]),
                     catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN, tmpfs={PRODUCT: "64k"})
    assert r.status == 5
    assert FAILED_COPY in r.stdout
    # Every later entry is still attempted, each file that does not fit is one entry; a file that
    # failed takes no space from the next, since it never stays half written.
    assert progress_names(r.stdout) == ["1/1/0/" + n for n in names]
    assert copy_failures(sb.log()) == ["Couldn't write file %s/%s" % (PRODUCT, n)
                                       for n in ("big1", "big2")]


def damaged_payload(kind):
    entries = [Entry("1/1/0/first", noise(30000, 3), deflate=False),
               Entry("1/1/0/second", noise(300000, 4)),
               Entry("1/1/0/third", b"3")]
    data = bytearray(make_zip(entries))
    if kind == "corrupted entry":
        with zipfile.ZipFile(__import__("io").BytesIO(bytes(data))) as z:
            info = z.getinfo("1/1/0/second")
        start = info.header_offset + 30 + len(info.filename.encode()) + len(info.extra)
        data[start + 1000] ^= 0x55
    else:
        del data[len(data) * 2 // 3:]
    return bytes(data)


# A damaged entry is found by the copy, which is then taken back; a damaged archive before the
# run changes anything.
@pytest.mark.parametrize("kind, failure, progress, last_line", [
    ("corrupted entry", "Couldn't read file %s/second" % PRODUCT, ["first", "second"], FAILED_COPY),
    ("truncated archive", "Couldn't read payload /pkg/data.zip", [], REFUSED),
])
def test_damaged_payload(sandbox, kind, failure, progress, last_line):
    sb = sandbox
    pkg = sb.package(data_zip=damaged_payload(kind), catalogs=())
    r = sb.run([pkg + "/setup", "-s"], env=GERMAN)
    assert r.status == 5
    assert r.stdout.splitlines()[-1] == last_line
    assert copy_failures(sb.log()) == [failure]
    assert progress_names(r.stdout) == ["1/1/0/" + n for n in progress]


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGHUP])
def test_interrupt_during_the_copy_finishes_the_file(sandbox, sig):
    sb = sandbox
    sb.mkdir("/srv/work")
    content = noise(1 << 20, 5)
    pkg = sb.package(data_zip=make_zip(DRIVER_BUILD + [Entry("1/1/0/first", b"1"),
                                                       Entry("0/1/0/big", content),
                                                       Entry("1/1/0/last", b"3")]),
                     catalogs=())
    # The signal goes out while the installer waits at the creation of big's temporary file: it
    # is then sure to arrive before that file is written.
    with OpenGate(sb.host("/srv/work"), ".big.", lambda pid: os.kill(pid, sig)) as gate:
        r = sb.run([pkg + "/setup", "-s"], env=GERMAN, cwd="/srv/work")
    assert gate.fired
    assert sb.read("/srv/work/big") == content  # the file being written was finished
    assert sb.listdir("/srv/work") == ["big"]
    assert r.status == 5
    assert FAILED_COPY in r.stdout
    assert copy_failures(sb.log()) == ["UICopyFiles returned FALSE"]
    assert progress_names(r.stdout)[-2:] == ["0/1/0/big", "1/1/0/last"]
    assert not sb.exists(PRODUCT + "/last")


def test_missing_payload_needs_no_space(sandbox):
    sb = sandbox
    pkg = sb.package(data_zip=None, catalogs=())
    r = sb.run([pkg + "/setup"], env=GERMAN, stdin=b"n\nn\n")
    assert r.status == 3
    assert "benötigter Platz 0kB" in r.stdout


# Whatever the level, a payload that does not read ends the run before the system is prepared:
# nothing is changed but the log.
@pytest.mark.parametrize("args, stdin, shown", [
    ([], b"n\ny\n", True),
    (["-s"], b"", True),
    (["-q"], b"", False),
], ids=["interactive", "silent", "quiet"])
def test_missing_payload_ends_the_run_before_any_change(sandbox, args, stdin, shown):
    sb = sandbox
    pkg = sb.package(data_zip=None, catalogs=())
    r = sb.run([pkg + "/setup", *args], env=GERMAN, stdin=stdin)
    assert r.status == 5
    if shown:
        assert r.stdout.splitlines()[-1].endswith(REFUSED), r.stdout
    else:
        assert r.stdout == ""
    assert PREPARING not in r.stdout and progress_names(r.stdout) == []
    assert copy_failures(sb.log()) == ["Couldn't read payload /pkg/data.zip"]
    assert sb.changed() == [SETUP_LOG]
