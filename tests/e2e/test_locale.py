# The language of a run: chosen from LC_ALL, LC_MESSAGES and LANG and the catalog directories
# that the package holds, and the umlauts reaching a UTF-8 terminal intact.
import os
import re
import struct

import pytest

import deploy_support
from catalog import catalog, changed_catalog, install_transcript, mo_bytes
from payload_zip import DRIVER_BUILD, make_zip
from sandbox import build_dir

# The administrator message of a run without rights, in its three forms: the German identifier
# itself, its corrected form from de/setup.mo, and the English text from en/setup.mo.
IDENTIFIER = ("Brechen Sie diese Anwendung ab, melden Sie sich als Benutzer mit "
              "Administratorrechten an, und starten Sie die Anwendung neu.")
GERMAN = ("Brechen Sie diese Anwendung ab, melden Sie sich als Benutzer mit "
          "Administratorrechten an und starten Sie die Anwendung neu.")
ENGLISH = ("Please quit this application, log in as a user with administrator rights and "
           "start the application again.")
TEXTS = {"identifier": IDENTIFIER, "german": GERMAN, "english": ENGLISH}

BOTH = ("de", "en")


def shown(result):
    """Which of the three forms the run showed; exactly one must be there."""
    found = [name for name, text in TEXTS.items() if text in result.stdout]
    assert len(found) == 1, result.stdout
    return found[0]


@pytest.mark.parametrize("env, catalogs, expected", [
    ({"LANG": "de_DE.UTF-8"}, BOTH, "german"),
    ({"LANG": "de_DE.UTF-8"}, ("en",), "english"),
    ({"LANG": "en_US.UTF-8"}, BOTH, "english"),
    ({"LANG": "en_GB.UTF-8"}, BOTH, "english"),
    ({"LANG": "fr_FR.UTF-8"}, BOTH, "english"),
    ({"LANG": "en_US.UTF-8", "LC_ALL": "de_DE.UTF-8"}, BOTH, "german"),
    ({"LANG": "en_US.UTF-8", "LC_MESSAGES": "de_DE.UTF-8"}, BOTH, "german"),
    ({"LANG": "de_DE.UTF-8", "LC_ALL": "en_US.UTF-8"}, BOTH, "english"),
    ({"LANG": "C"}, BOTH, "english"),
    ({"LANG": "POSIX"}, BOTH, "english"),
    ({"LANG": None}, BOTH, "english"),
    ({"LANG": "de_DE.UTF-8"}, (), "identifier"),
    ({"LANG": "en_US.UTF-8"}, (), "identifier"),
    ({"LANG": "fr_FR.UTF-8"}, (), "identifier"),
])
def test_language_of_the_run(sandbox, env, catalogs, expected):
    pkg = sandbox.package(catalogs=catalogs)
    result = sandbox.run([pkg + "/setup"], user="nobody", env=env)
    assert result.status == 1
    assert shown(result) == expected


# With a bare -p value the source directory is empty and the catalogs are looked up in the
# working directory; the language test looks there as well.
def test_bare_p_value_takes_the_catalogs_of_the_working_directory(sandbox):
    pkg = sandbox.package(catalogs=BOTH)
    result = sandbox.run([pkg + "/setup", "-p", "setup"], user="nobody",
                         env={"LANG": "de_DE.UTF-8"}, cwd=pkg)
    assert shown(result) == "german"


def test_umlauts_reach_a_utf8_terminal(sandbox):
    pkg = sandbox.package(catalogs=BOTH)
    sandbox.write("/media/oem/oeminfo.dat", "[OEM]\nAppTitle=Gr\u00fc\u00dfe ISDN\n")
    result = sandbox.run([pkg + "/setup", "-r", "/media/oem"], user="nobody",
                         env={"LANG": "de_DE.UTF-8"})
    assert result.stdout_bytes.startswith("Gr\u00fc\u00dfe ISDN ".encode("utf-8"))


# A root run goes on past the administrator check; the silent level with -f shows the messages
# up to the removal phase without asking (the payload must read for the run to get there).
def test_umlauts_of_the_german_catalog_reach_a_utf8_terminal(sandbox):
    pkg = sandbox.package(data_zip=make_zip(DRIVER_BUILD), catalogs=BOTH)
    result = sandbox.run([pkg + "/setup", "-s", "-f"], user="root", env={"LANG": "de_DE.UTF-8"})
    assert "Das System wird f\u00fcr die Installation vorbereitet...\n".encode("utf-8") \
        in result.stdout_bytes, result.stdout


# Whole installations in every setting an administrator starts one from: each byte the run
# prints is the text of the catalog the language rules choose, in the locale's encoding. Where
# the C library has no such locale (de_CH here) it stays in C, and the umlauts are lost.
TITLE = "Acme ISDN"
SHOWN_TITLE = re.escape(TITLE.encode()) + rb" \S+"  # with the version the installer adds
RUN_LANGUAGES = [  # (environment, catalog, encoding of the output)
    ({"LANG": None}, "en", "ascii"),
    ({"LC_ALL": "C", "LANG": None}, "en", "ascii"),
    ({"LC_ALL": "POSIX", "LANG": None}, "en", "ascii"),
    ({"LANG": "C.UTF-8"}, "en", "utf-8"),
    ({"LANG": "en_US.UTF-8"}, "en", "utf-8"),
    ({"LANG": "de_DE.UTF-8"}, "de", "utf-8"),
    ({"LANG": "de_DE"}, "de", "latin-1"),
    ({"LANG": "fr_FR.UTF-8"}, "en", "utf-8"),
    ({"LC_ALL": "C", "LANG": "de_DE.UTF-8"}, "en", "ascii"),
    ({"LANG": "de_CH.UTF-8"}, "de", "ascii"),
]


@pytest.mark.parametrize("interactive", [False, True], ids=["silent", "interactive"])
@pytest.mark.parametrize("env, lang, encoding", RUN_LANGUAGES,
                         ids=[" ".join("%s=%s" % kv for kv in e.items()) for e, _, _ in RUN_LANGUAGES])
def test_every_line_of_an_installation_comes_from_its_catalog(sandbox, env, lang, encoding,
                                                               interactive):
    sb = sandbox
    pkg = deploy_support.prepare(sb, oeminfo="[OEM]\nAppTitle=%s\n" % TITLE)
    names = [f.entry for f in deploy_support.payload()]
    if interactive:
        r = sb.run([pkg + "/setup", "-r", pkg], env=env, stdin=b"y\ny\n")
    else:
        r = sb.run([pkg + "/setup", "-s", "-c", "-r", pkg], env=env)
    assert r.status == 0, r.stdout + r.stderr
    pattern = install_transcript(catalog(lang).gettext, names, interactive, SHOWN_TITLE, encoding)
    assert re.fullmatch(pattern, r.stdout_bytes), r.stdout_bytes


# A catalog from outside the build (an OEM's own wording, a damaged copy) with a translation whose
# conversions are not its identifier's: the toolkit would take it as a format too, so the catalog
# counts as missing, with one warning, and the identifiers are shown.
BANNER = "%s Installer"
FOREIGN_BANNERS = ["%s %s %s %s %s %s Installer", "%s%n Installer", "%d Installer",
                   "%s Installer %s"]


@pytest.mark.parametrize("banner", FOREIGN_BANNERS)
def test_a_translation_with_other_conversions_makes_the_catalog_unusable(sandbox, banner):
    pkg = sandbox.package(catalogs=BOTH)
    sandbox.write(pkg + "/en/setup.mo", changed_catalog("en", {BANNER: banner}))
    result = sandbox.run([pkg + "/setup"], user="nobody", env={"LANG": "en_US.UTF-8"})
    assert result.status == 1, result.stderr
    assert shown(result) == "identifier"
    warnings = [line for line in result.stderr.splitlines() if line]
    assert len(warnings) == 1 and "Couldn't use catalog %s/en/setup.mo" % pkg in warnings[0], \
        result.stderr


# The toolkit's own suffix of every system error it logs is a format from the package's catalog
# too: with /usr/lib read-only the first directory that cannot be made formats it, mid-copy.
def test_the_toolkits_own_formats_never_come_from_a_bad_catalog(sandbox):
    sb = sandbox
    pkg = deploy_support.prepare(sb)
    sb.write(pkg + "/en/setup.mo", changed_catalog("en", {" (error %ld: %s)": " (error %s: %ld)"}))
    r = sb.run([pkg + "/setup", "-s", "-c"], env={"LANG": "en_US.UTF-8"}, read_only=["/usr/lib"])
    assert r.status == 5, r.stdout + r.stderr
    assert "(error 30: Read-only file system)" in r.stderr


# The progress line is formatted once per file, after the earlier installation is taken apart.
def test_a_progress_line_with_other_conversions_shows_the_identifier(sandbox):
    sb = sandbox
    pkg = deploy_support.prepare(sb)
    sb.write(pkg + "/en/setup.mo", changed_catalog("en", {
        "    Kopiere Datei %s": "    Copying file %s %s %s %s %s %s"}))
    r = sb.run([pkg + "/setup", "-s", "-c"], env={"LANG": "en_US.UTF-8"})
    assert r.status == 0, r.stdout + r.stderr
    names = [f.entry for f in deploy_support.payload()]
    assert ["    Kopiere Datei " + name for name in names] == \
        [line for line in r.stdout.splitlines() if line.startswith("    ")]


# LC_PATH would add a directory to the toolkit's search for its own catalog, whose formats it uses
# unchecked; a user's environment kept by su or sudo -E could name one. It is not followed.
def test_the_toolkits_catalog_never_comes_from_lc_path(sandbox):
    sb = sandbox
    pkg = deploy_support.prepare(sb)
    sb.write("/tmp/loc/de_DE/LC_MESSAGES/wxstd-3.2.mo", mo_bytes({
        "": "Content-Type: text/plain; charset=UTF-8\n", " (error %ld: %s)": " (Fehler %s: %s)"}))
    r = sb.run([pkg + "/setup", "-s", "-c"], env={"LANG": "de_DE.UTF-8", "LC_PATH": "/tmp/loc"},
               read_only=["/usr/lib"])
    assert r.status == 5, r.stdout + r.stderr
    assert "(error 30: " in r.stderr


def damaged(change):
    """The build's English catalog, damaged."""
    def make():
        data = bytearray(catalog_bytes("en"))
        change(data)
        return bytes(data)
    return make


def catalog_bytes(lang):
    with open(os.path.join(build_dir(), lang, "setup.mo"), "rb") as mo:
        return mo.read()


def first_translation_offset_beyond_the_end(data):
    translations = struct.unpack_from("<I", data, 16)[0]
    struct.pack_into("<I", data, translations + 4, len(data) + 1000)


# (case, the catalog's bytes): each is taken for missing, with one warning naming it.
DAMAGED = [
    ("cut-to-half", lambda: catalog_bytes("en")[:len(catalog_bytes("en")) // 2]),
    ("translation-offset-beyond-the-end", damaged(first_translation_offset_beyond_the_end)),
    ("shorter-than-its-header", lambda: catalog_bytes("en")[:20]),
    ("another-magic-number", damaged(lambda data: data.__setitem__(slice(0, 4), b"\0\0\0\0"))),
]


@pytest.mark.parametrize("case, make", DAMAGED, ids=[row[0] for row in DAMAGED])
def test_a_damaged_catalog_counts_as_missing(sandbox, case, make):
    pkg = sandbox.package(catalogs=("de",))
    sandbox.write(pkg + "/en/setup.mo", make())
    result = sandbox.run([pkg + "/setup"], user="nobody", env={"LANG": "en_US.UTF-8"})
    assert result.status == 1, result.stderr
    assert shown(result) == "identifier"
    warnings = [line for line in result.stderr.splitlines() if line]
    assert len(warnings) == 1, result.stderr
    assert "Couldn't use catalog %s/en/setup.mo" % pkg in warnings[0]
