#!/usr/bin/env bash
# Generates the locales that the localisation tests run under; quiet when they all exist.
set -euo pipefail

wanted=(de_DE.UTF-8 en_GB.UTF-8 en_US.UTF-8 fr_FR.UTF-8)

# "locale -a" lists de_DE.UTF-8 as de_DE.utf8.
have=$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]')
missing=()
for name in "${wanted[@]}"; do
  listed=$(echo "${name%%.*}.utf8" | tr '[:upper:]' '[:lower:]')
  grep -qxF "$listed" <<<"$have" || missing+=("$name")
done
((${#missing[@]})) || exit 0

# locale-gen builds what /etc/locale.gen enables: enable each missing one (uncomment or add).
for name in "${missing[@]}"; do
  line="$name UTF-8"
  if grep -qE "^[[:space:]]*#?[[:space:]]*${line//./\\.}[[:space:]]*$" /etc/locale.gen; then
    sed -i -E "s/^[[:space:]]*#?[[:space:]]*(${line//./\\.})[[:space:]]*$/\1/" /etc/locale.gen
  else
    echo "$line" >>/etc/locale.gen
  fi
done
echo "Generating locales: ${missing[*]}"
locale-gen >/dev/null
