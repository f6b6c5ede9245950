#!/usr/bin/env bash
# Unpacks Debian's insserv into a private directory for the end-to-end tests, which copy it into
# the sandbox. It is not installed: its first configuration reorders the host's own rc links.
# Quiet when it is there already.
set -euo pipefail
target=/var/cache/telvar-tests/insserv
[ -x "$target/sbin/insserv" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
chown _apt "$work" 2>/dev/null || true
if ! apt-get download -qq insserv >/dev/null 2>&1; then
  apt-get update -qq
  apt-get download -qq insserv >/dev/null
fi
mkdir -p "$target.new"
dpkg-deb -x insserv_*.deb "$target.new"
rm -rf "$target"
mv "$target.new" "$target"
echo "Unpacked insserv into $target"
