"""End-to-end tests of the installer shell: levels, dialogue, answers, signals, exit statuses.

The package carries no catalogs, so every message is its German identifier. The phases behind the
dialogue are looked at only as far as the shell shows them (phase messages, exit status).
"""

import os
import re
import signal

import pytest

from sandbox import build_dir

from payload_zip import make_zip

ADMIN = ("Diese Anwendung erfordert Administratorrechte.\n\nBrechen Sie diese Anwendung ab, melden "
         "Sie sich als Benutzer mit Administratorrechten an, und starten Sie die Anwendung neu.\n")
ABORTED = "Installation abgebrochen\n"
KERNEL_WARNING = ("Der CAPI Treiber kann auf diesem System nicht installiert werden.\n\n"
                  "Genauere Informationen finden Sie in der Datei /root/setup.log.\n\n")
ASK_KERNEL = "Wollen Sie mit der Installation dennoch fortfahren? [Y/n] "
ASK_CONSOLE = "Konsolentools installieren? [Y/n] "
ASK_CONFIRM = "Soll die Installation durchgeführt werden [Y/n] "
PREPARING = "System wird für die Installation vorbereitet...\n"
SPACE_LINE = re.compile(r"Verfügbarer Platz [^,\n]+, benötigter Platz [^\n]+\n\n")
REMOVED = " wurde vollständig von Ihrem System entfernt\n"
BANNER = re.compile(r"(.+) Installer\n\n")
HEADERS = "/lib/modules/6.1.0-sandbox/build/include"


# A payload that reads, with nothing in it: the run gets past the check of the payload.
@pytest.fixture
def pkg(sandbox):
    return sandbox.package(data_zip=make_zip([]), catalogs=())


def split_banner(stdout):
    """The product title and the rest of the output after the banner and its empty line."""
    match = BANNER.match(stdout)
    assert match, "no banner in %r" % stdout
    return match.group(1), stdout[match.end():]


def after_banner(stdout):
    return split_banner(stdout)[1]


def without_space_line(text):
    return SPACE_LINE.sub("", text, count=1)


def require_checks(sandbox):
    """Skips when the prerequisite checks are not built yet: they are what runs "uname -r"."""
    if not any(c.prog == "uname" and c.argv == ["-r"] for c in sandbox.journal()):
        pytest.skip("the prerequisite checks are not built yet (no 'uname -r' call)")


def nothing_but_the_log_changed(sandbox):
    logs = ("/root/setup.log", "/home/nobody/setup.log")
    return [p for p in sandbox.changed() if p not in logs] == []


@pytest.mark.parametrize("name, args, shown", [
    ("setup", [], True),
    ("setup", ["-s"], True),
    ("setup", ["-q"], False),
    ("setup", ["-s", "-q", "-f", "-c"], False),
    ("uninstall", [], True),
    ("uninstall", ["--quiet"], False),
])
def test_not_root_ends_with_status_1(sandbox, pkg, name, args, shown):
    program = pkg + "/" + name
    sandbox.copy_in(os.path.join(build_dir(), "setup"), program, 0o755)

    result = sandbox.run([program] + args, user="nobody")

    assert result.status == 1
    if shown:
        assert after_banner(result.stdout) == ADMIN
    else:
        assert result.stdout == ""
    assert result.stderr == ""
    assert nothing_but_the_log_changed(sandbox)


@pytest.mark.parametrize("stdin, before, question, sig", [
    (b"", "", ASK_CONSOLE, signal.SIGINT),
    (b"\n", ASK_CONSOLE, ASK_CONFIRM, signal.SIGTERM),
    (b"", "", ASK_CONSOLE, signal.SIGHUP),  # the terminal went away
])
def test_signal_at_a_question_aborts_with_status_8(sandbox, pkg, stdin, before, question, sig):
    result = sandbox.run([pkg + "/setup"], stdin=stdin, signal_on=(question, sig), timeout=30)

    assert result.signal_sent and result.status == 8
    assert without_space_line(after_banner(result.stdout)) == before + question + "\n\n" + ABORTED
    assert nothing_but_the_log_changed(sandbox)
    assert {c.prog for c in sandbox.journal()} <= {"uname"}


@pytest.mark.parametrize("args, expected", [
    (["-q"], ""),
    (["-s"], "\n\n" + ABORTED),
])
def test_signal_during_the_checks_aborts_with_status_8(sandbox, pkg, args, expected):
    sandbox.fake("uname", args=["-r"], stdout="6.1.0-sandbox\n", signal_parent=signal.SIGTERM)

    result = sandbox.run([pkg + "/setup"] + args, timeout=30)

    require_checks(sandbox)
    assert (result.status, result.stdout) == (8, expected)
    assert nothing_but_the_log_changed(sandbox)


@pytest.mark.parametrize("args, stdin, status, expected", [
    ([], b"n\n", 2, KERNEL_WARNING + ASK_KERNEL + ABORTED),
    (["-f"], b"n\n", 2, KERNEL_WARNING + ASK_KERNEL + ABORTED),   # no force in the dialogue
    (["-s"], None, 2, ABORTED),
    (["-q"], None, 2, None),
])
def test_missing_kernel_headers_stop_the_run(sandbox, pkg, args, stdin, status, expected):
    sandbox.remove(HEADERS)

    result = sandbox.run([pkg + "/setup"] + args, stdin=stdin)

    require_checks(sandbox)
    assert result.status == status
    if expected is None:
        assert result.stdout == ""
    else:
        assert after_banner(result.stdout) == expected
    assert nothing_but_the_log_changed(sandbox)


def test_missing_kernel_headers_answer_yes_goes_on_to_the_console_tools(sandbox, pkg):
    sandbox.remove(HEADERS)

    result = sandbox.run([pkg + "/setup"], stdin=b"y\nn\nn\n")

    require_checks(sandbox)
    assert result.status == 3
    assert without_space_line(after_banner(result.stdout)) == (
        KERNEL_WARNING + ASK_KERNEL + ASK_CONSOLE + ASK_CONFIRM + ABORTED)


@pytest.mark.parametrize("args", [["-s", "-f"], ["-q", "--force"]])
def test_missing_kernel_headers_with_force_install_without_warning(sandbox, pkg, args):
    sandbox.remove(HEADERS)

    result = sandbox.run([pkg + "/setup"] + args)

    require_checks(sandbox)
    assert result.status != 2
    if "-q" in args:
        assert result.stdout == ""
    else:
        assert after_banner(result.stdout).startswith(PREPARING)


@pytest.mark.parametrize("answer, asked, yes", [
    (b"\n", 1, True),
    (b"y\n", 1, True),
    (b"Y\n", 1, True),
    (b"yes\n", 1, True),
    (b"n\n", 1, False),
    (b"N\n", 1, False),
    (b"nein\n", 1, False),
    (b"j\ny\n", 2, True),
    (b"ja\nn\n", 2, False),
    (b" y\nx\n\n", 3, True),
    (b"", 1, False),   # end of input: no, and no endless asking
])
def test_answers_to_the_confirmation(sandbox, pkg, answer, asked, yes):
    result = sandbox.run([pkg + "/setup"], stdin=b"\n" + answer, timeout=30)

    dialogue = without_space_line(after_banner(result.stdout))
    assert dialogue.startswith(ASK_CONSOLE + ASK_CONFIRM * asked)
    rest = dialogue[len(ASK_CONSOLE + ASK_CONFIRM * asked):]
    if yes:
        assert rest.startswith(PREPARING) and result.status != 3
    else:
        # At the end of input the installer ends the open question line itself.
        assert rest == ("\n" if answer == b"" else "") + ABORTED and result.status == 3
        assert nothing_but_the_log_changed(sandbox)


def test_a_long_answer_line_feeds_the_next_question(sandbox, pkg):
    # The first 511 bytes answer the first question (yes); the rest, "j", is the next answer,
    # so the confirmation comes twice before the "n" of the following line.
    long_line = b"y" + b"x" * 510 + b"j\n"

    result = sandbox.run([pkg + "/setup"], stdin=long_line + b"n\n")

    assert result.status == 3
    assert without_space_line(after_banner(result.stdout)) == (
        ASK_CONSOLE + ASK_CONFIRM + ASK_CONFIRM + ABORTED)


@pytest.mark.parametrize("args", [["-x"], ["-q", "-x"], ["-s", "-r"], ["--help"]])
def test_bad_command_line_shows_usage_and_runs_interactive(sandbox, pkg, args):
    result = sandbox.run([pkg + "/setup"] + args)

    assert "usage" in result.stderr.lower()
    assert result.status == 3
    # No input: each question's line is ended by the installer and answered no.
    assert without_space_line(after_banner(result.stdout)) == (
        ASK_CONSOLE + "\n" + ASK_CONFIRM + "\n" + ABORTED)


@pytest.mark.parametrize("program", ["/tmp/setup.Ab12Cd/uninstall", "/pkg/uninstall"])
def test_uninstall_mode_by_program_name(sandbox, program):
    sandbox.copy_in(os.path.join(build_dir(), "setup"), program, 0o755)

    result = sandbox.run([program], stdin=b"y\ny\n")

    title, rest = split_banner(result.stdout)
    assert (result.status, rest) == (0, title + REMOVED)
    assert "[Y/n]" not in result.stdout


# The match is case-sensitive, and a directory's name does not count.
@pytest.mark.parametrize("name", ["UNINSTALL", "uninstall-test/setup"])
def test_other_names_are_install_mode(sandbox, pkg, name):
    sandbox.copy_in(os.path.join(build_dir(), "setup"), pkg + "/" + name, 0o755)

    result = sandbox.run([pkg + "/" + name])

    assert result.status == 3
    assert after_banner(result.stdout).startswith(ASK_CONSOLE)
