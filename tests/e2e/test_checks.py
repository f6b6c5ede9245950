"""The prerequisite checks, the toolkit probe and the space line, seen through the dialogue, the
setup log and the payload entries that get copied."""

import re
import signal
import subprocess

import pytest

from payload_zip import (DRIVER_BUILD, GERMAN, PRODUCT, Entry, format_size, log_messages,
                         make_zip)

NO_RELEASE = "Linux Kernel Version konnte nicht ermittelt werden"
NO_HEADERS = "Die Kernelsourcecodes sind nicht vollständig installiert, 'uname -r' meldet %s"
NO_CPU = "CPU Typ konnte nicht ermittelt werden"
BAD_CPU = "Es werden nur i?86 und x86_64 CPUs unterstützt, 'uname -m' meldet %s"
CHECK_PREFIXES = (NO_RELEASE, NO_HEADERS.split("%")[0], NO_CPU, BAD_CPU.split("%")[0])

# One probe file per property: the driver entry needs ComponentDriver, each tool entry (console
# tools) one platform bit.
PROBES = [
    Entry("1/1/0/driver.o", b"driver"),
    Entry("1/2/0/tool", b"tool"),
    Entry("1/2/1/tool-i386", b"i386"),
    Entry("1/2/2/tool-x86_64", b"x86_64"),
    Entry("1/2/4/tool-gtk1", b"gtk1"),
    Entry("1/2/8/tool-gtk2", b"gtk2"),
] + DRIVER_BUILD
GTK_NAMES = ("libgtk-x11-2.0.so.0", "libgtk-1.2.so.0")
LIBRARY_DIRS = ("/usr/lib/x86_64-linux-gnu", "/usr/lib", "/usr/local/lib")


def check_entries(log):
    return [m for m in log_messages(log) if m.startswith(CHECK_PREFIXES)]


def copied(sb):
    return sb.listdir(PRODUCT) if sb.is_dir(PRODUCT) else []


def probe_files(sb):
    names = {e.name.split("/")[3] for e in PROBES}
    return sorted(n for n in copied(sb) if n in names)


def hide_real_toolkits(sb):
    for directory in LIBRARY_DIRS:
        for name in GTK_NAMES:
            if sb.exists(directory + "/" + name):
                sb.remove(directory + "/" + name)


@pytest.fixture
def probe_package(sandbox):
    hide_real_toolkits(sandbox)
    return sandbox.package(data_zip=make_zip(PROBES), catalogs=())


@pytest.mark.parametrize("machine, processor_file", [
    ("i686", "tool-i386"),
    ("i586", "tool-i386"),
    ("i386", "tool-i386"),
    ("i86", None),
    ("i8686", None),
    ("x86_64", "tool-x86_64"),
    ("amd64", None),
    ("armv7l", None),
])
def test_processor_patterns(sandbox, probe_package, machine, processor_file):
    sb = sandbox
    sb.fake("uname", args=["-m"], stdout=machine + "\n")
    # Without the force switch: the run goes on only while KernelSourcesFound is 1.
    r = sb.run([probe_package + "/setup", "-s", "-c"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    expected_log = [] if processor_file else [BAD_CPU % machine]
    assert check_entries(sb.log()) == expected_log
    expected = ["tool"] + ([processor_file, "driver.o"] if processor_file else [])
    assert probe_files(sb) == sorted(expected)


@pytest.mark.parametrize("case, uname_r, expected_log", [
    ("release command fails", dict(exit=1, stdout="6.1.0-sandbox\n"), [NO_RELEASE]),
    ("release command prints nothing", dict(stdout=""), [NO_RELEASE]),
    ("headers missing", dict(stdout="6.1.0-noheaders\n"), [NO_HEADERS % "6.1.0-noheaders"]),
])
def test_kernel_checks_failing(sandbox, probe_package, case, uname_r, expected_log):
    sb = sandbox
    sb.fake("uname", args=["-r"], **uname_r)
    # KernelSourcesFound is 0: without the force switch the run ends at the kernel check.
    r = sb.run([probe_package + "/setup", "-s", "-c"], env=GERMAN)
    assert r.status == 2
    assert "Installation abgebrochen" in r.stdout
    assert not sb.exists(PRODUCT)
    assert check_entries(sb.log()) == expected_log
    # With it the processor bit is still there, only the driver is left out.
    r = sb.run([probe_package + "/setup", "-s", "-c", "-f"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert check_entries(sb.log()) == expected_log * 2
    assert probe_files(sb) == ["tool", "tool-x86_64"]


# A release the module build can never keep a module for (its characters are not a release's)
# is no kernel the driver can be installed for, whatever directory its name reaches: the check
# says so before anything is installed, instead of the build failing after make has run.
@pytest.mark.parametrize("release", ["6.1.0:custom", "6.1.0 custom"])
def test_release_that_is_no_kernel_release(sandbox, probe_package, release):
    sb = sandbox
    sb.fake("uname", args=["-r"], stdout=release + "\n")
    sb.makedirs("/lib/modules/%s/build/include" % release)

    r = sb.run([probe_package + "/setup", "-s", "-c"], env=GERMAN)

    assert r.status == 2, r.stdout + r.stderr
    assert "Installation abgebrochen" in r.stdout
    assert not sb.exists(PRODUCT)
    entries = check_entries(sb.log())
    assert len(entries) == 1 and release in entries[0], entries
    r = sb.run([probe_package + "/setup", "-s", "-c", "-f"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert probe_files(sb) == ["tool", "tool-x86_64"]
    assert [c for c in sb.journal() if c.prog == "make"] == []


def test_kernel_warning_in_the_dialogue(sandbox, probe_package):
    sb = sandbox
    sb.fake("uname", args=["-r"], stdout="6.1.0-noheaders\n")
    r = sb.run([probe_package + "/setup"], env=GERMAN, stdin=b"n\n")
    assert r.status == 2
    assert "Der CAPI Treiber kann auf diesem System nicht installiert werden." in r.stdout
    assert "Genauere Informationen finden Sie in der Datei /root/setup.log." in r.stdout
    assert check_entries(sb.log()) == [NO_HEADERS % "6.1.0-noheaders"]


def test_headers_through_a_linked_build_directory(sandbox, probe_package):
    sb = sandbox
    sb.remove("/lib/modules/6.1.0-sandbox/build")
    sb.mkdir("/usr/src/linux-headers-sandbox/include")
    sb.symlink("/lib/modules/6.1.0-sandbox/build", "/usr/src/linux-headers-sandbox")
    r = sb.run([probe_package + "/setup", "-s", "-c"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert check_entries(sb.log()) == []
    assert probe_files(sb) == ["driver.o", "tool", "tool-x86_64"]


def test_headers_directory_missing_under_the_build_link(sandbox, probe_package):
    sb = sandbox
    sb.remove("/lib/modules/6.1.0-sandbox/build")
    sb.mkdir("/usr/src/linux-headers-sandbox")
    sb.symlink("/lib/modules/6.1.0-sandbox/build", "/usr/src/linux-headers-sandbox")
    r = sb.run([probe_package + "/setup", "-s", "-c", "-f"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert check_entries(sb.log()) == [NO_HEADERS % "6.1.0-sandbox"]


@pytest.mark.parametrize("uname_m", [dict(exit=1, stdout="x86_64\n"), dict(stdout="")],
                         ids=["fails", "prints nothing"])
def test_machine_type_unknown(sandbox, probe_package, uname_m):
    sb = sandbox
    sb.fake("uname", args=["-m"], **uname_m)
    # The headers are there, so no kernel warning: the run goes on without the driver.
    r = sb.run([probe_package + "/setup", "-s", "-c"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert check_entries(sb.log()) == [NO_CPU]
    assert probe_files(sb) == ["tool"]


def test_every_check_failing_logs_in_order(sandbox, probe_package):
    sb = sandbox
    sb.fake("uname", args=["-r"], exit=1)
    sb.fake("uname", args=["-m"], stdout="sparc64\n")
    r = sb.run([probe_package + "/setup", "-s", "-c", "-f"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert check_entries(sb.log()) == [NO_RELEASE, BAD_CPU % "sparc64"]
    assert probe_files(sb) == ["tool"]


def test_commands_stay_out_of_the_log(sandbox, probe_package):
    sb = sandbox
    sb.fake("uname", args=["-r"], stdout="6.1.0-sandbox\n", stderr="uname-r-diagnostic\n")
    r = sb.run([probe_package + "/setup", "-s", "-c"], env=GERMAN)
    assert r.status == 0, r.stdout + r.stderr
    assert [c.argv for c in sb.journal() if c.prog == "uname"][:2] == [["-r"], ["-m"]]
    log = sb.log()
    # The service control script asks uname again at the driver's start, and its output is the
    # script's, logged with it; the checks' part of the log ends where the removal starts.
    checks = log.split("PreInstall started")[0]
    assert "PreInstall started" in log
    assert "uname" not in checks and "uname-r-diagnostic" not in checks
    assert check_entries(log) == []


@pytest.mark.parametrize("argument", ["-r", "-m"])
def test_signal_while_uname_runs(sandbox, probe_package, argument):
    sb = sandbox
    answer = "6.1.0-sandbox\n" if argument == "-r" else "x86_64\n"
    sb.fake("uname", args=[argument], stdout=answer, signal_parent=signal.SIGINT)
    r = sb.run([probe_package + "/setup", "-s", "-c"], env=GERMAN)
    assert r.status == 8
    assert "Installation abgebrochen" in r.stdout
    calls = [c.argv for c in sb.journal() if c.prog == "uname"]
    assert calls[-1] == [argument]
    if argument == "-r":
        assert ["-m"] not in calls
    assert not sb.exists(PRODUCT)
    assert " Installer" not in r.stdout  # ended before the banner


# --- the toolkit probe, with stand-in libraries ---

@pytest.fixture(scope="module")
def stand_in_libraries(tmp_path_factory):
    """Tiny shared objects under the toolkit libraries' names."""
    directory = tmp_path_factory.mktemp("gtk")
    source = directory / "stub.c"
    source.write_text("int toolkit_stand_in = 1;\n")
    built = {}
    for name in GTK_NAMES:
        subprocess.run(["gcc", "-shared", "-fPIC", "-o", str(directory / name), str(source)],
                       check=True)
        built[name] = (directory / name).read_bytes()
    return built


@pytest.mark.parametrize("present, expected", [
    ((), []),
    (("libgtk-1.2.so.0",), ["tool-gtk1"]),
    (("libgtk-x11-2.0.so.0",), ["tool-gtk2"]),
    (("libgtk-1.2.so.0", "libgtk-x11-2.0.so.0"), ["tool-gtk2"]),
], ids=["neither", "1.2 only", "2.0 only", "both"])
def test_toolkit_probe(sandbox, probe_package, stand_in_libraries, present, expected):
    sb = sandbox
    for name in present:
        sb.write("/opt/toolkit/" + name, stand_in_libraries[name], mode=0o755)
    r = sb.run([probe_package + "/setup", "-s", "-c"],
               env=dict(GERMAN, LD_LIBRARY_PATH="/opt/toolkit"))
    assert r.status == 0, r.stdout + r.stderr
    gtk = [n for n in probe_files(sb) if n.startswith("tool-gtk")]
    assert gtk == expected


# --- the space line ---

SPACE_LINE = re.compile(r"Verfügbarer Platz (\S+), benötigter Platz (\S+)")


def test_space_line_for_a_first_installation(make_sandbox):
    # The upper layer on a tmpfs of known size: the free space of /usr/lib is that tmpfs's.
    sb = make_sandbox(upper_size="64m")
    entries = [Entry("1/1/0/driver.o", b"d" * 700000), Entry("1/2/0/telwatch", b"t" * 400000),
               Entry("1/4/0/gui", b"g" * 5000000), Entry("1/1/1/i386", b"i" * 5000000),
               Entry("4/1/0/telmod.c", b"c" * 100000)]
    pkg = sb.package(data_zip=make_zip(entries), catalogs=())
    # Console tools yes, then decline the installation.
    r = sb.run([pkg + "/setup"], env=GERMAN, stdin=b"y\nn\n")
    assert r.status == 3
    line = SPACE_LINE.search(r.stdout)
    assert line, r.stdout
    # The product directory does not exist yet: the figure is that of /usr/lib's file system.
    assert not sb.exists(PRODUCT)
    assert line.group(1) == format_size(sb.free_space("/usr/lib"))
    assert sb.free_space("/usr/lib") < 64 * 2**20
    assert line.group(2) == format_size(1200000)  # driver and console tool only


def test_space_line_measures_an_existing_product_directory(sandbox):
    sb = sandbox
    pkg = sb.package(data_zip=make_zip([Entry("1/1/0/driver.o", b"d" * 1025)]), catalogs=())
    r = sb.run([pkg + "/setup"], env=GERMAN, stdin=b"n\nn\n", tmpfs={PRODUCT: "1m"})
    assert r.status == 3
    # 1 MiB free is 1024 kB, shown upward to the next tenth of a (decimal) megabyte.
    assert SPACE_LINE.search(r.stdout).groups() == ("1.1MB", "2kB")
