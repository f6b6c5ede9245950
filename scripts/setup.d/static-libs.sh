#!/usr/bin/env bash
# Builds the static toolkit base library and the fast inflater for the installer that packages
# get, for x86_64 and i386, from Debian's own source packages of the installed versions.
# Quiet when the cache already holds them; a second run never rebuilds.
set -euo pipefail

cache=${TELVAR_STATIC_CACHE:-/var/cache/telvar-setup/static}
jobs=${TELVAR_STATIC_JOBS:-2}
read -r -a arches <<<"${TELVAR_STATIC_ARCHES:-x86_64 i386}"

installed_version() { dpkg-query -W -f='${Version}' "$1"; }
wx_version=$(installed_version wx3.2-headers)
isal_version=$(installed_version libisal-dev)

# What a prefix is named: source, version and architecture, so a new Debian version builds anew.
prefix_of() { echo "$cache/$1-${2//[:~]/_}-$3"; }

# The inflater's hand-written code does not assemble for i386 (nasm refuses its 32-bit dispatch
# code); the i386 installer inflates with zlib.
wants_isal() { [ "$1" = x86_64 ]; }

all_built() {
  local arch
  for arch in "${arches[@]}"; do
    [ -e "$(prefix_of wxwidgets3.2 "$wx_version" "$arch")/.complete" ] || return 1
    wants_isal "$arch" || continue
    [ -e "$(prefix_of libisal "$isal_version" "$arch")/.complete" ] || return 1
  done
}
all_built && exit 0

# The machine may list only binary archives: derive source entries from its own Debian entries.
has_source_entries() {
  grep -rqsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' \
    /etc/apt/sources.list /etc/apt/sources.list.d/
}
add_source_entries() {
  local derived=/etc/apt/sources.list.d/telvar-setup-src
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -e "$file" ] || continue
    grep -qi 'debian' "$file" || continue
    # deb822 stanzas: the ones whose Types hold "deb" become source stanzas.
    awk 'BEGIN { RS = ""; ORS = "\n\n" }
         /(^|\n)Types:[^\n]*deb/ && /debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      "$file" >>"$derived.sources"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$file" ] || continue
    sed -n -E 's/^[[:space:]]*deb([[:space:]].*debian.*)$/deb-src\1/p' "$file" >>"$derived.list"
  done
  [ -s "$derived.list" ] || rm -f "$derived.list"
  [ -s "$derived.sources" ] || rm -f "$derived.sources"
}
if ! has_source_entries; then
  echo "Adding Debian source entries derived from the machine's own"
  add_source_entries
fi

work=$(mktemp -d /var/tmp/telvar-static.XXXXXX)
chmod 755 "$work" # apt fetches as its own unprivileged user
trap 'rm -rf "$work"' EXIT
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq

fetch_source() { # source package name, version
  local dir="$work/src-$1"
  if [ ! -d "$dir/tree" ]; then
    mkdir -p "$dir"
    (cd "$dir" && apt-get source -qq --download-only "$1=$2" >/dev/null 2>&1 &&
      dpkg-source -x ./*.dsc tree >/dev/null 2>&1)
  fi
  echo "$dir/tree"
}

# Section-per-function objects let the installer's link drop what it never calls.
SECTIONS="-O2 -ffunction-sections -fdata-sections"

cross_flags() { # architecture -> configure arguments for it
  if [ "$1" = i386 ]; then
    echo "--host=i686-pc-linux-gnu --build=x86_64-pc-linux-gnu"
  fi
}
bits() { [ "$1" = i386 ] && echo "-m32" || echo "-m64"; }

build_wx() { # architecture
  local arch=$1 prefix
  prefix=$(prefix_of wxwidgets3.2 "$wx_version" "$arch")
  [ -e "$prefix/.complete" ] && return 0
  echo "Building the static toolkit base library $wx_version for $arch"
  local src build
  src=$(fetch_source wxwidgets3.2 "$wx_version")
  build="$work/wx-$arch"
  mkdir -p "$build"
  rm -rf "$prefix.partial"
  # No dynamic loading and no network name lookups: a static program cannot do either safely.
  (cd "$build" && "$src/configure" $(cross_flags "$arch") \
    CC="gcc $(bits "$arch")" CXX="g++ $(bits "$arch")" \
    CFLAGS="$SECTIONS" CXXFLAGS="$SECTIONS" \
    --prefix="$prefix.partial" --disable-gui --disable-shared --enable-unicode \
    --without-expat --without-libcurl --without-liblzma --with-zlib=sys --with-regex=builtin \
    --disable-dynlib --disable-dynamicloader --disable-sockets --disable-protocol \
    --disable-url --disable-fs_inet --disable-ipc \
    >"$build/configure.log" 2>&1 &&
    make -j"$jobs" >"$build/make.log" 2>&1 && make install >/dev/null 2>&1) || {
    tail -n 30 "$build"/*.log >&2
    return 1
  }
  touch "$prefix.partial/.complete"
  mv "$prefix.partial" "$prefix"
}

build_isal() { # architecture
  local arch=$1 prefix
  prefix=$(prefix_of libisal "$isal_version" "$arch")
  [ -e "$prefix/.complete" ] && return 0
  echo "Building the static inflater library $isal_version for $arch"
  local src build
  src=$(fetch_source libisal "$isal_version")
  build="$work/isal-$arch"
  cp -a "$src" "$build"
  rm -rf "$prefix.partial"
  (cd "$build" && ./autogen.sh >"$build/autogen.log" 2>&1 &&
    ./configure $(cross_flags "$arch") CC="gcc $(bits "$arch")" CFLAGS="$SECTIONS" \
      --prefix="$prefix.partial" --disable-shared --enable-static \
      >"$build/configure.log" 2>&1 &&
    make -j"$jobs" >"$build/make.log" 2>&1 && make install >/dev/null 2>&1) || {
    tail -n 30 "$build"/*.log >&2
    return 1
  }
  touch "$prefix.partial/.complete"
  mv "$prefix.partial" "$prefix"
}

mkdir -p "$cache"
for arch in "${arches[@]}"; do
  if wants_isal "$arch"; then build_isal "$arch"; fi
  build_wx "$arch"
done
