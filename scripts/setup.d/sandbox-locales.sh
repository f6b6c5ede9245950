#!/usr/bin/env bash
# Compiles the locales the end-to-end sandbox mounts on its /usr/lib/locale (the host's own locale
# set stays as it is); quiet and quick when they are there already.
set -euo pipefail
cd "$(dirname "$0")/../../tests/sandbox"
/usr/bin/python3 -c '
import locales, sys
if not locales.complete(locales.CACHE):
    locales.build(locales.CACHE)
sys.exit(0 if locales.complete(locales.CACHE) else 1)
'
