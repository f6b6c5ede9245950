"""What the deployment's end-to-end tests share: a small payload, the run, the log and the calls."""

import os

from payload_zip import PRODUCT, Entry, make_zip

EXPECTED_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "expected")

BUILD = PRODUCT + "/build"
KERNEL_RELEASE = "6.1.0-sandbox"

# Target directory numbers and component bits of the payload's entry names.
DIR_PRODUCT, DIR_DE, DIR_EN, DIR_BUILD = 1, 2, 3, 4
ALL_COMPONENTS, DRIVER, CONSOLE_TOOLS = 7, 1, 2

LOG = "/root/setup.log"
# The failure report as the English catalog has it (the default language of a run).
FAILURE_REPORT = ("An error occurred while installing the CAPI driver.\n"
                  "For more information, see the file %s.\n" % LOG)

LIBRARIES = ("libcapi20.so.2", "libcapi20.so.3", "libcapi20_64.so.2", "libcapi20_64.so.3")
HEADERS = ("capi20.h", "capiutil.h")
TOOLS = ("telconf", "telwatch")


class PayloadFile:
    def __init__(self, directory, components, name, data, mode=0o644):
        self.directory, self.components, self.name = directory, components, name
        self.data, self.mode = data, mode

    @property
    def entry(self):
        return "%x/%x/0/%s" % (self.directory, self.components, self.name)


def payload(tools=TOOLS, extra=()):
    """The package's files: libraries, the driver's build directory with the CAPI headers, the
    tools that are asked for, and a file in each catalog directory."""
    files = [PayloadFile(DIR_PRODUCT, ALL_COMPONENTS, name, ("library %s\n" % name).encode(), 0o755)
             for name in LIBRARIES]
    files += [PayloadFile(DIR_BUILD, DRIVER, "linux.c", b"/* driver */\n"),
              PayloadFile(DIR_BUILD, DRIVER, "linux.h", b"/* driver header */\n"),
              PayloadFile(DIR_BUILD, DRIVER, "telmodbase.o", b"\x7fELF prebuilt\n")]
    files += [PayloadFile(DIR_BUILD, DRIVER, name, ("/* package %s */\n" % name).encode())
              for name in HEADERS]
    files += [PayloadFile(DIR_PRODUCT, CONSOLE_TOOLS, name, b"#!/bin/sh\n", 0o755) for name in tools]
    files += [PayloadFile(DIR_DE, ALL_COMPONENTS, "liesmich.txt", b"de\n"),
              PayloadFile(DIR_EN, ALL_COMPONENTS, "readme.txt", b"en\n")]
    return files + list(extra)


def prepare(sb, tools=TOOLS, extra=(), oeminfo=None):
    """Builds the package directory with the payload in its data.zip; returns the directory."""
    archive = make_zip(Entry(f.entry, f.data, f.mode) for f in payload(tools, extra))
    return sb.package(data_zip=archive, oeminfo=oeminfo)


def install(sb, pkg, *options, level="-s", **run_options):
    """An unattended installation, silent unless another level is given."""
    return sb.run([pkg + "/setup", level] + list(options), **run_options)


def log_entries(text):
    """The messages of the log's entries, without their time stamps and raw output lines."""
    return [line.split(": ", 1)[1] for line in text.splitlines()
            if not line.startswith("   ") and not line.startswith("---") and ": " in line]


def calls(sb, prog=None):
    """The fake calls, as command lines ("systemctl enable telvar"), optionally of one program."""
    return [c.command for c in sb.journal() if prog is None or c.prog == prog]


def exec_results(text):
    """Every command the installer ran, with its result: [("make", 0), ...]."""
    results = []
    for message in log_entries(text):
        if message.startswith("Exec(") and message.endswith(":") and ") returned " in message:
            command, result = message[len("Exec("):-1].rsplit(") returned ", 1)
            results.append((command, int(result)))
    return results


def expected_text(name):
    """A generated file's text as the unit tests also expect it, filled in for the product."""
    with open(os.path.join(EXPECTED_DIR, name), encoding="utf-8", newline="") as f:
        return f.read().replace("##OEMPATH##", PRODUCT)
