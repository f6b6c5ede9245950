"""The sandbox harness's own tests: isolation from the host, inspection, fakes, users, signals."""

import os
import re
import signal

import pytest

from payload_zip import Entry, make_zip
from sandbox import SandboxError

HOST_PRODUCT_PATHS = ("/usr/lib/telvar", "/dev/capi20", "/etc/udev/rules.d/10-telvar.rules")
# Host directories an installation writes into; their product-like entries must stay as they are.
HOST_WATCHED_DIRS = ("/usr/lib", "/usr/lib32", "/usr/lib64", "/usr/include", "/usr/bin", "/usr/local/bin",
                     "/etc/init.d", "/etc/systemd/system", "/etc/udev/rules.d", "/etc")
PRODUCT_NAME = re.compile(r"capi|telvar|telsvc", re.IGNORECASE)


def sh(sb, script, **kwargs):
    return sb.run(["/bin/sh", "-c", script], **kwargs)


def host_watch():
    """The state of the host entries an installation could touch."""
    state = {p: host_state(p) for p in ("/root/setup.log", "/etc/inittab", "/lib/modules")}
    for directory in HOST_WATCHED_DIRS:
        names = os.listdir(directory) if os.path.isdir(directory) else []
        state.update({directory + "/" + n: host_state(directory + "/" + n)
                      for n in names if PRODUCT_NAME.search(n)})
    return state


def payload():
    """A small data.zip: files for the product directory and the build directory."""
    return make_zip([Entry("1/1/0/readme.txt", b"driver notes\n"),
                     Entry("4/1/2/capi.c", b"/* driver source */\n"),
                     Entry("1/2/0/capitool", b"#!/bin/sh\n")])


def host_state(path):
    try:
        st = os.lstat(path)
        return (st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)
    except FileNotFoundError:
        return None


def test_installer_and_writes_inside_never_reach_the_host(sandbox):
    assert not any(os.path.lexists(p) for p in HOST_PRODUCT_PATHS), "host already has the product"
    before = host_watch()
    pkg = sandbox.package(data_zip=payload(), oeminfo="[OEM]\nAppTitle=Leak Test ISDN\n")

    install = sandbox.run([pkg + "/setup", "-s", "-f", "-c"])
    writes = sh(sandbox, "mkdir -p /usr/lib/telvar /etc/udev/rules.d && echo x >/usr/lib/telvar/f"
                " && { [ -c /dev/capi20 ] || mknod /dev/capi20 c 68 0; } && echo r >/etc/udev/rules.d/10-telvar.rules"
                " && echo log >>/root/setup.log")

    assert install.status == 0, install.stdout + install.stderr
    assert writes.status == 0, writes.stderr
    assert sandbox.is_file("/usr/lib/telvar/f") and sandbox.exists("/dev/capi20")
    assert "Installer started" in sandbox.log()
    assert not any(os.path.lexists(p) for p in HOST_PRODUCT_PATHS)
    assert host_watch() == before


def test_inspection_shows_what_the_run_left(sandbox):
    sandbox.write("/etc/prepared.conf", "old\n", mode=0o600)
    sandbox.mkdir("/srv/prepared")
    result = sh(sandbox, "mkdir /opt/new && echo new >/opt/new/f.txt && chmod 640 /opt/new/f.txt"
                " && ln -s /etc/hostname /opt/new/link && mkfifo /opt/new/fifo"
                " && rm /etc/issue && rm -r /etc/apt && mkdir /etc/apt && touch /etc/apt/only")
    assert result.status == 0, result.stderr

    assert sandbox.read("/opt/new/f.txt") == b"new\n" and sandbox.mode("/opt/new/f.txt") == 0o640
    assert sandbox.is_link("/opt/new/link") and sandbox.readlink("/opt/new/link") == "/etc/hostname"
    assert sandbox.is_file("/opt/new/link")  # followed inside the sandbox, not on the host
    assert sandbox.is_fifo("/opt/new/fifo")
    assert not sandbox.exists("/etc/issue")
    assert sandbox.listdir("/etc/apt") == ["only"]
    assert sandbox.walk("/opt/new") == ["/opt/new/f.txt", "/opt/new/fifo", "/opt/new/link"]
    assert os.path.exists("/etc/issue") and os.path.exists("/etc/apt/sources.list.d")

    hidden = {"/etc/apt/" + name for name in os.listdir("/etc/apt")}
    assert set(sandbox.changed()) == {"/opt/new", "/opt/new/f.txt", "/opt/new/link", "/opt/new/fifo",
                                      "/etc/issue", "/etc/apt", "/etc/apt/only"} | hidden


def test_changes_undone_by_a_later_run_are_not_reported(sandbox):
    sh(sandbox, "mkdir -p /usr/lib/telvar && cp /etc/hostname /usr/lib/telvar/"
                " && mv /etc/hostname /etc/hostname.bak && chmod 700 /usr/include"
                " && mv /etc/apt /etc/apt.bak")
    assert sandbox.changed() == ["/etc/apt", "/etc/apt.bak", "/etc/hostname", "/etc/hostname.bak",
                                 "/usr/include", "/usr/lib/telvar", "/usr/lib/telvar/hostname"]

    sh(sandbox, "rm -r /usr/lib/telvar && mv /etc/hostname.bak /etc/hostname && chmod 755 /usr/include"
                " && mv /etc/apt.bak /etc/apt")
    assert sandbox.changed() == []


def test_fake_rules_and_journal(sandbox):
    sandbox.fake("systemctl", exit=3, stdout="line1\n", stderr="err\n")
    sandbox.fake("make", args=["-C", "a b"], stdout="exact\n")
    sandbox.fake("make", args=["-C", "a b"], stdout="replaced\n", exit=4)
    sandbox.mkdir("/work/dir")
    sandbox.chown("/work/dir", 65534, 65534)
    script = ("systemctl start x; echo rc=$?; make -C 'a b'; echo rc=$?; make -C a; echo rc=$?;"
              " uname -r; uname -m; uname -s; /usr/sbin/insmod m.ko; /sbin/rmmod m; echo rc=$?")

    result = sh(sandbox, script, user="nobody", cwd="/work/dir")

    assert result.stdout == ("line1\nrc=3\nreplaced\nrc=4\nrc=0\n6.1.0-sandbox\nx86_64\nLinux\nrc=0\n")
    assert result.stderr == "err\n"
    calls = [(c.prog, c.argv, c.cwd, c.uid) for c in sandbox.journal()]
    assert calls == [("systemctl", ["start", "x"], "/work/dir", 65534),
                     ("make", ["-C", "a b"], "/work/dir", 65534),
                     ("make", ["-C", "a"], "/work/dir", 65534),
                     ("uname", ["-r"], "/work/dir", 65534),
                     ("uname", ["-m"], "/work/dir", 65534),
                     ("uname", ["-s"], "/work/dir", 65534),
                     ("insmod", ["m.ko"], "/work/dir", 65534),
                     ("rmmod", ["m"], "/work/dir", 65534)]
    assert sandbox.is_dir("/lib/modules/6.1.0-sandbox/build/include")


@pytest.mark.parametrize("name", ["insserv", "uname", "insmod"])
def test_missing_command_is_gone_with_its_real_copies(sandbox, name):
    sandbox.missing(name)
    result = sh(sandbox, "command -v %s || echo none; ls /usr/bin/%s /usr/sbin/%s 2>/dev/null; true"
                % (name, name, name))
    assert result.stdout == "none\n"
    assert os.path.exists("/usr/bin/uname")


def test_real_command_instead_of_its_fake(sandbox):
    sandbox.fake("make", stdout="fake\n")
    sandbox.real("make")
    result = sh(sandbox, "make --version | head -n 1; command -v make")
    assert result.stdout.startswith("GNU Make ") and result.stdout.endswith("\n/usr/bin/make\n")
    assert [c.prog for c in sandbox.journal()] == []
    with pytest.raises(ValueError):
        sandbox.real("insmod")


@pytest.mark.parametrize("sig", [signal.SIGINT, signal.SIGTERM])
def test_fake_signals_its_parent(sandbox, sig):
    sandbox.fake("make", signal_parent=sig, stdout="building\n", exit=2)
    name = sig.name[3:]
    # The trap runs once make has returned, before the next command.
    result = sh(sandbox, "trap 'echo got-%s; exit 9' %s; make; echo rc=$?" % (name, name))
    assert (result.status, result.stdout) == (9, "building\ngot-%s\n" % name)


@pytest.mark.parametrize("script, sent, status", [
    ("printf 'Go on? [Y/n] '; read answer; echo got=$answer", True, -signal.SIGTERM),
    ("echo 'Go on? [y/N]'", False, 0),
])
def test_signal_once_the_text_appeared(sandbox, script, sent, status):
    # The input is held open until the signal went out: the first script would wait for ever
    # unless the signal ended it.
    result = sh(sandbox, script, stdin=b"", signal_on=("[Y/n] ", signal.SIGTERM), timeout=20)
    assert (result.signal_sent, result.status) == (sent, status)


def test_users_env_stdin_and_cwd(sandbox):
    script = "umask; id -u; id -g; id -G; echo $HOME $LANG ${LC_ALL-unset} ${USER}; pwd; cat; touch $HOME/x"
    cases = [
        ("root", {}, b"in\n", "0022\n0\n0\n0\n/root C.UTF-8 unset root\n/\nin\n"),
        ("nobody", {"LANG": None, "LC_ALL": "C"}, None,
         "0022\n65534\n65534\n65534\n/home/nobody unset C nobody\n/\n"),
    ]
    for user, env, stdin, expected in cases:
        result = sh(sandbox, script.replace("$LANG", "${LANG-unset}"), user=user, env=env, stdin=stdin)
        assert (result.status, result.stdout) == (0, expected), result.stderr
    assert sandbox.is_file("/home/nobody/x") and sandbox.lstat("/home/nobody/x").st_uid == 65534
    denied = sh(sandbox, "touch /etc/x", user="nobody")
    assert denied.status != 0 and not sandbox.exists("/etc/x")


def test_attached_run_uses_the_callers_streams_session_and_group(sandbox, capfd):
    # Fields 5 and 6 of /proc/<pid>/stat: process group and session. A program in another
    # session would lose the terminal; in another group it would be stopped reading from it.
    script = ('read answer; echo "got $answer"; echo oops >&2; cd /usr/bin && pwd; '
              'cut -d " " -f 5,6 /proc/self/stat; exit 3')
    read_end, write_end = os.pipe()
    os.write(write_end, b"yes\n")
    os.close(write_end)
    saved_stdin = os.dup(0)
    os.dup2(read_end, 0)
    try:
        result = sandbox.run_attached(["/bin/sh", "-c", script], user="nobody")
    finally:
        os.dup2(saved_stdin, 0)
        os.close(saved_stdin)
        os.close(read_end)
    out, err = capfd.readouterr()
    assert result.status == 3
    assert out == "got yes\n/usr/bin\n%d %d\n" % (os.getpgrp(), os.getsid(0))
    assert err == "oops\n"
    assert signal.getsignal(signal.SIGINT) is signal.default_int_handler


def test_log_of_the_user_who_ran(sandbox):
    sh(sandbox, "echo root-log >$HOME/setup.log")
    sh(sandbox, "echo nobody-log >$HOME/setup.log", user="nobody")
    assert sandbox.log() == "nobody-log\n"
    assert sandbox.log("root") == "root-log\n"


def test_tmpfs_limits_a_run_and_vanishes(sandbox):
    result = sh(sandbox, "head -c 200000 /dev/zero >/usr/lib/telvar/big", tmpfs={"/usr/lib/telvar": "64k"})
    assert result.status != 0 and "No space left" in result.stderr
    assert not sandbox.exists("/usr/lib/telvar")
    assert sandbox.changed() == []


def test_timeout_ends_a_hanging_run(sandbox):
    with pytest.raises(SandboxError, match="timed out"):
        sh(sandbox, "echo waiting; exec sleep 60", timeout=1)


def test_programs_start_without_usr_lib64(sandbox):
    sandbox.remove("/usr/lib64")
    result = sh(sandbox, "ls -d /usr/lib64 2>/dev/null; echo started")
    assert result.stdout == "started\n"


def test_package_and_locales(sandbox):
    pkg = sandbox.package(data_zip=b"PK\x05\x06" + bytes(18), oeminfo="[OEM]\nAppTitle=Acme\n",
                          catalogs=("en",), path="/media/cd")
    assert pkg == "/media/cd"
    assert sandbox.walk(pkg) == ["/media/cd/data.zip", "/media/cd/en", "/media/cd/en/setup.mo",
                                 "/media/cd/oeminfo.dat", "/media/cd/setup"]
    assert sandbox.mode(pkg + "/setup") == 0o755
    result = sh(sandbox, "locale -a", env={"LANG": "C"})
    assert {"de_DE.utf8", "en_US.utf8", "en_GB.utf8", "fr_FR.utf8"} <= set(result.stdout.split())
    assert sandbox.changed() == []


def test_sandboxes_are_independent(sandbox, make_sandbox):
    other = make_sandbox()
    sh(other, "echo other >/etc/only-other")
    assert other.exists("/etc/only-other")
    assert not sandbox.exists("/etc/only-other")


WRITER = """
import signal
got = []
signal.signal(signal.SIGTERM, lambda number, frame: got.append(number))
print("copying", flush=True)
with open("/fifo", "wb") as target:
    target.write(b"x" * 200000)
print("copied after", got, flush=True)
"""


def test_signal_while_a_fifo_is_written_then_drained(sandbox):
    sandbox.mkfifo("/fifo")
    result = sandbox.run(["/usr/bin/python3", "-c", WRITER], signal_on=("copying", signal.SIGTERM),
                         drain_fifo="/fifo", timeout=30)
    assert (result.status, result.stdout) == (0, "copying\ncopied after [15]\n")


def test_upper_layer_of_a_known_size(make_sandbox):
    sb = make_sandbox(upper_size="8m")
    free = sb.free_space("/usr/lib")
    assert 6 << 20 < free <= 8 << 20
    result = sh(sb, "df -B1 --output=avail /usr/lib | tail -n 1; echo x >/usr/lib/new")
    assert int(result.stdout) == free
    assert sb.changed() == ["/usr/lib/new"]
    too_big = sh(sb, "head -c 9000000 /dev/zero >/opt/big")
    assert "No space left" in too_big.stderr
