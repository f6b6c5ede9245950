"""The texts a run shows, looked up in the build's compiled catalogs as the installer looks them up,
and the whole transcripts of an installation and an uninstallation made of them."""

import gettext
import os
import re
import struct

from sandbox import build_dir

# Stand-ins for what a run fills in, replaced by patterns once the text is escaped.
_TITLE, _SIZE = "\x01", "\x02"
SIZE_PATTERN = rb"\d+(\.\d)?[kMG]B"


def catalog(lang: str) -> gettext.GNUTranslations:
    """The translations of de/setup.mo or en/setup.mo; an identifier it lacks stays as it is."""
    with open(os.path.join(build_dir(), lang, "setup.mo"), "rb") as mo:
        return gettext.GNUTranslations(mo)


class _Transcript:
    def __init__(self, tr, title: bytes, encoding: str):
        self.tr, self.encoding = tr, encoding
        self.filled_in = {re.escape(_TITLE.encode()): title,
                          re.escape(_SIZE.encode()): SIZE_PATTERN}

    def text(self, identifier, *args, end="\n"):
        shown = self.tr(identifier).replace("<OEMPRODUCT>", _TITLE)
        pattern = re.escape(((shown % args if args else shown) + end).encode(self.encoding,
                                                                              "replace"))
        for stand_in, filled_in in self.filled_in.items():
            pattern = pattern.replace(stand_in, filled_in)
        return pattern


def install_transcript(tr, names, interactive: bool, title: bytes, encoding: str = "utf-8",
                       kernel_refused: bool = False, log: str = "/root/setup.log") -> bytes:
    """The whole output of an installation, as a pattern over its bytes: title is the pattern of
    the product title as shown, names the copied entries in order; kernel_refused stands for a
    machine without kernel headers: the interactive question after the failed kernel check, and
    the closing lines of an installation whose driver was not started."""
    t = _Transcript(tr, title, encoding)
    pattern = t.text("%s Installer", _TITLE, end="\n\n")
    if interactive:
        if kernel_refused:
            pattern += t.text("Der CAPI Treiber kann auf diesem System nicht installiert werden.\n")
            pattern += t.text("Genauere Informationen finden Sie in der Datei %s.\n", log)
            pattern += t.text("Wollen Sie mit der Installation dennoch fortfahren?", end=" [Y/n] ")
        pattern += t.text("Konsolentools installieren?", end=" [Y/n] ")
        pattern += t.text("Verfügbarer Platz %s, benötigter Platz %s", _SIZE, _SIZE, end="\n\n")
        pattern += t.text("Soll die Installation durchgeführt werden", end=" [Y/n] ")
    pattern += t.text("System wird für die Installation vorbereitet...")
    pattern += t.text("Dateien werden kopiert...")
    for name in names:
        pattern += t.text("    Kopiere Datei %s", name)
    pattern += t.text("Nacharbeiten werden durchgeführt...")
    if kernel_refused:
        # Without kernel headers there is no driver to start, and the closing lines say so.
        pattern += t.text("<OEMPRODUCT> wurde installiert, aber nicht gestartet.")
        pattern += t.text("Genauere Informationen finden Sie in der Datei %s.\n", log)
    else:
        pattern += t.text("<OEMPRODUCT> wurde vollständig installiert und gestartet")
    return pattern


def uninstall_transcript(tr, title: bytes, encoding: str = "utf-8") -> bytes:
    """The whole output of an uninstallation, as a pattern over its bytes."""
    t = _Transcript(tr, title, encoding)
    return t.text("%s Installer", _TITLE, end="\n\n") + \
        t.text("<OEMPRODUCT> wurde vollständig von Ihrem System entfernt")


def mo_bytes(translations) -> bytes:
    """A compiled catalog (little-endian, as msgfmt writes on this machine) of identifier ->
    text, the header entry ("") included as given."""
    entries = sorted((k.encode(), v.encode()) for k, v in translations.items())
    count = len(entries)
    originals, translated = 28, 28 + 8 * count
    strings = translated + 8 * count
    tables, texts = b"", b""
    for column in (0, 1):
        for entry in entries:
            tables += struct.pack("<II", len(entry[column]), strings + len(texts))
            texts += entry[column] + b"\0"
    return struct.pack("<7I", 0x950412de, 0, count, originals, translated, 0, strings) + \
        tables + texts


def changed_catalog(lang: str, changes) -> bytes:
    """The build's catalog with some translations replaced."""
    translations = dict(catalog(lang)._catalog)
    translations.update(changes)
    return mo_bytes(translations)
