# The setup log seen from outside: where it goes, how runs add to it, and that a link, a second
# name of another file or another user's file planted at its name is never written.
import os
import pwd
import re

import pytest

from payload_zip import GERMAN, log_messages
from test_kill import started_at_enable

POSIX_TIME = r"[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4}"
GERMAN_TIME = r"[A-Z][a-z] \d\d [A-Z][a-zä]{2} \d{4} \d\d:\d\d:\d\d \w+"


def start_line(time_pattern):
    return r"--- Installer started on " + time_pattern + "\n"


def run_as_nobody(sb, pkg, env=None):
    # Without administrator rights a run ends at that check, after the prerequisite checks.
    result = sb.run([pkg + "/setup"], user="nobody", env=env or {})
    assert result.status == 1, result.stdout + result.stderr
    return result


def run_as_root_until_first_question(sb, pkg, env=None):
    # Interactive with no input: every question is answered no, so the run ends before it
    # changes anything.
    return sb.run([pkg + "/setup"], user="root", env=env or {}, stdin=None)


def outcome(result):
    """Status and console text of a run; the free space moves with the disk, so it is masked."""
    return result.status, re.sub(r"Available space [^,]*,", "Available space X,", result.stdout)


def test_two_runs_append_their_start_lines_in_order(sandbox):
    pkg = sandbox.package()
    run_as_nobody(sandbox, pkg, env={"LANG": "de_DE.UTF-8"})
    run_as_nobody(sandbox, pkg, env={"LANG": "POSIX"})
    log = sandbox.read_text("/home/nobody/setup.log")
    assert re.fullmatch(start_line(GERMAN_TIME) + start_line(POSIX_TIME), log), log


def test_run_without_rights_that_passes_the_checks_leaves_its_start_line(sandbox):
    pkg = sandbox.package()
    run_as_nobody(sandbox, pkg, env={"LANG": "C"})
    assert re.fullmatch(start_line(POSIX_TIME), sandbox.read_text("/home/nobody/setup.log"))


# A root run in the silent level goes through the phases, which write entries and the output
# of the commands they run.
def test_entries_in_the_posix_locale(sandbox):
    pkg = sandbox.package()
    sandbox.run([pkg + "/setup", "-s", "-f"], user="root", env={"LANG": "POSIX"})
    lines = sandbox.read_text("/root/setup.log").splitlines(keepends=True)
    assert re.fullmatch(start_line(POSIX_TIME), lines[0]), lines
    entries = [line for line in lines[1:] if not line.startswith("   ")]
    assert entries, lines
    for line in entries:
        assert re.fullmatch(POSIX_TIME + r": \S.*\n", line), line


# The account database is never asked (the packaged installer is static): without HOME the log
# goes to the root directory, not to the home of the account USER names.
def test_without_home_the_log_goes_to_the_root_directory_whatever_user_names(sandbox):
    home = pwd.getpwnam("nobody").pw_dir
    sandbox.mkdir(home)
    pkg = sandbox.package()
    run_as_root_until_first_question(sandbox, pkg,
                                     env={"HOME": None, "USER": "nobody", "LOGNAME": None})
    assert re.match(start_line(POSIX_TIME), sandbox.read_text("/setup.log"))
    assert not sandbox.exists(home + "/setup.log")
    assert not sandbox.exists("/root/setup.log")


def test_missing_home_means_no_log_and_an_unchanged_run(sandbox):
    pkg = sandbox.package()
    without = run_as_root_until_first_question(sandbox, pkg, env={"HOME": "/home/missing"})
    assert not sandbox.exists("/home/missing")
    assert not [path for path in sandbox.changed() if path.endswith("setup.log")]
    normal = run_as_root_until_first_question(sandbox, pkg)
    assert sandbox.exists("/root/setup.log")
    assert outcome(without) == outcome(normal)


def test_link_at_the_log_name_is_not_followed(sandbox):
    pkg = sandbox.package()
    sandbox.write("/etc/victim.conf", "keep\n", mode=0o644)
    sandbox.mkdir("/home/user")
    sandbox.symlink("/home/user/setup.log", "/etc/victim.conf")
    sandbox.mkdir("/home/other")
    sandbox.symlink("/home/other/setup.log", "/etc/created.conf")
    normal = run_as_root_until_first_question(sandbox, pkg)
    for home in ("/home/user", "/home/other"):
        result = run_as_root_until_first_question(sandbox, pkg, env={"HOME": home})
        assert outcome(result) == outcome(normal)
        assert sandbox.is_link(home + "/setup.log")
    assert sandbox.read_text("/etc/victim.conf") == "keep\n"
    assert not sandbox.exists("/etc/created.conf")


LOG_NOT_USED = " is not used as the log: it is a link, has further names or belongs to another user"


def plant_second_name(sandbox, log):
    os.link(sandbox.host("/etc/victim.conf"), sandbox.host(log))


def plant_link(sandbox, log):
    sandbox.symlink(log, "/etc/victim.conf")


def plant_foreign_file(sandbox, log):
    sandbox.write(log, "keep\n")
    sandbox.chown(log, 65534, 65534)


# (row, home owned by nobody, preparation of HOME/setup.log, whether the run logs there)
LOG_FILES = [
    ("hard link", False, plant_second_name, False),
    ("symbolic link", False, plant_link, False),
    ("another user's file", False, plant_foreign_file, False),
    ("the home's owner's file, HOME kept by sudo", True, plant_foreign_file, True),
]


@pytest.mark.parametrize("nobodys_home,plant,logged", [r[1:] for r in LOG_FILES],
                         ids=[r[0] for r in LOG_FILES])
def test_log_only_in_a_file_of_the_user_or_of_the_homes_owner(sandbox, nobodys_home, plant, logged):
    pkg = sandbox.package()
    sandbox.write("/etc/victim.conf", "keep\n", mode=0o644)
    home = "/home/user"
    sandbox.mkdir(home)
    if nobodys_home:
        sandbox.chown(home, 65534, 65534)
    log = home + "/setup.log"
    plant(sandbox, log)
    result = run_as_root_until_first_question(sandbox, pkg, env={"HOME": home})
    assert sandbox.read_text("/etc/victim.conf") == "keep\n"
    assert (log + LOG_NOT_USED in result.stderr) != logged, result.stderr
    if logged:
        assert re.fullmatch("keep\n" + start_line(POSIX_TIME) + ".*", sandbox.read_text(log),
                            re.S)
    elif not sandbox.is_link(log):
        assert sandbox.read_text(log) == "keep\n"


# Two runs at once write one log: an installation held while systemctl enables the service, after
# a command whose output fills several of the C library's buffers, and a second run that ends in
# that time (it answers no at its end of input). Each run's lines reach the file whole, wherever
# the other run's end falls.
def test_two_runs_at_once_leave_each_others_lines_whole(sandbox):
    sb = sandbox
    output = ["udevcontrol: line %02d %s" % (n, "." * 980) for n in range(12)]
    sb.fake("udevcontrol", stdout="".join(line + "\n" for line in output))
    first = started_at_enable(sb)
    try:
        second = sb.run([sb.package_dirs[-1] + "/setup"], env=GERMAN, stdin=None)
    finally:
        sb.write("/go-on", b"")
        status = sb.wait(first)
        first.stdout.close()
        first.stderr.close()
    assert (status, second.status) == (0, 3)

    log = sb.read_text("/root/setup.log")
    lines = log.splitlines()
    assert [line for line in lines if line.startswith("--- Installer started on ")] == \
        [line for line in lines if "--- Installer started on " in line], log
    assert log.count("--- Installer started on ") == 2, log
    assert [line for line in lines if "udevcontrol: line" in line] == \
        ["   " + line for line in output], log
    assert "Exec(systemctl enable telvar) returned 0:" in log_messages(log)


# While a run waits for a command (here systemctl, held until the test says so), the log on disk
# already names the command and holds whole lines: a run that hangs there and is killed still
# leaves the record of what it was doing.
def test_the_log_names_the_command_a_run_waits_for(sandbox):
    sb = sandbox
    run = started_at_enable(sb)
    try:
        log = sb.read_text("/root/setup.log")
    finally:
        sb.write("/go-on", b"")
        status = sb.wait(run)
        run.stdout.close()
        run.stderr.close()
    assert status == 0
    assert log.endswith("\n") and log_messages(log)[-1] == "Exec(systemctl enable telvar)", log
