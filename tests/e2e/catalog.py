"""The texts a run shows, looked up in the build's compiled catalogs as the installer looks them up."""

import gettext
import os

from sandbox import build_dir


def catalog(lang: str) -> gettext.GNUTranslations:
    """The translations of de/setup.mo or en/setup.mo; an identifier it lacks stays as it is."""
    with open(os.path.join(build_dir(), lang, "setup.mo"), "rb") as mo:
        return gettext.GNUTranslations(mo)
