# The product title in the banner: built-in default, the OEM information file of -r, of the
# home directory without -r, environment references, unreadable files, and the reload.
import re

import pytest

SUFFIX = r" \d+\.\d+\.\d+-g[0-9a-f]{8}"


def oem_file(title):
    return "[OEM]\nAppTitle=%s\n" % title


def banner_title(result):
    """The title of the banner "%s Installer" that opens every run that shows messages."""
    first = result.stdout.split("\n", 1)[0]
    match = re.fullmatch(r"(.*) Installer", first)
    assert match, result.stdout
    return match.group(1)


def run_as_nobody(sb, args, env=None, cwd="/"):
    # Without administrator rights the run stops right after the banner, with status 1.
    result = sb.run(args, user="nobody", env=env or {}, cwd=cwd)
    assert result.status == 1, result.stdout + result.stderr
    return result


def test_without_any_file_the_title_is_the_default(sandbox):
    pkg = sandbox.package()
    title = banner_title(run_as_nobody(sandbox, [pkg + "/setup"]))
    assert re.fullmatch("Telvar ISDN" + SUFFIX, title), title


@pytest.mark.parametrize("user", ["nobody", "root"])
def test_title_from_the_r_directory(sandbox, user):
    pkg = sandbox.package()
    sandbox.write("/media/oem/oeminfo.dat", oem_file("Acme ISDN"))
    result = sandbox.run([pkg + "/setup", "-r", "/media/oem"], user=user, stdin=None)
    assert re.fullmatch("Acme ISDN" + SUFFIX, banner_title(result)), result.stdout


def test_without_r_the_home_directory_file_wins_over_the_working_directory(sandbox):
    pkg = sandbox.package(oeminfo=oem_file("Package ISDN"))
    sandbox.write("/home/nobody/oeminfo.dat", oem_file("Home ISDN"), mode=0o644)
    sandbox.write("/work/oeminfo.dat", oem_file("Working ISDN"), mode=0o644)
    title = banner_title(run_as_nobody(sandbox, [pkg + "/setup"], cwd="/work"))
    assert re.fullmatch("Home ISDN" + SUFFIX, title), title


# The checks read the title again from the -r directory (or the home directory), and that
# reading decides, also when it finds no file at all.
@pytest.mark.parametrize("r_dir, home_title, expected", [
    ("/media/oem", None, "Acme ISDN"),
    ("/media/empty", None, "Telvar ISDN"),
    (None, None, "Telvar ISDN"),
    (None, "Home ISDN", "Home ISDN"),
])
def test_reload_overrides_the_package_file(sandbox, r_dir, home_title, expected):
    pkg = sandbox.package(oeminfo=oem_file("Package ISDN"))
    sandbox.write("/media/oem/oeminfo.dat", oem_file("Acme ISDN"))
    sandbox.mkdir("/media/empty")
    if home_title:
        sandbox.write("/home/nobody/oeminfo.dat", oem_file(home_title), mode=0o644)
    args = [pkg + "/setup"] + (["-r", r_dir] if r_dir else [])
    title = banner_title(run_as_nobody(sandbox, args))
    assert re.fullmatch(expected + SUFFIX, title), title


def test_environment_reference_in_the_title_is_expanded(sandbox):
    pkg = sandbox.package()
    sandbox.write("/media/oem/oeminfo.dat", oem_file("$OEM_VENDOR ${OEM_KIND} $UNSET_NAME"))
    result = run_as_nobody(sandbox, [pkg + "/setup", "-r", "/media/oem"],
                           env={"OEM_VENDOR": "Acme", "OEM_KIND": "ISDN", "UNSET_NAME": None})
    assert re.fullmatch(r"Acme ISDN \$UNSET_NAME" + SUFFIX, banner_title(result))


def test_unreadable_file_gives_the_default_and_the_run_goes_on(sandbox):
    pkg = sandbox.package()
    sandbox.write("/media/oem/oeminfo.dat", oem_file("Acme ISDN"), mode=0o000)
    result = run_as_nobody(sandbox, [pkg + "/setup", "-r", "/media/oem"])
    assert re.fullmatch("Telvar ISDN" + SUFFIX, banner_title(result))
    assert "This application requires administrator rights." in result.stdout


def test_title_that_names_itself_ends(sandbox):
    pkg = sandbox.package()
    sandbox.write("/media/oem/oeminfo.dat", oem_file("A<OEMPRODUCT>"))
    result = run_as_nobody(sandbox, [pkg + "/setup", "-r", "/media/oem"])
    title = banner_title(result)
    assert title.startswith("AAAA") and "<OEMPRODUCT>" in title
    assert "This application requires administrator rights." in result.stdout
