#!/usr/bin/env bash
# Builds the static toolkit base library and the fast inflater for the installer that packages
# get, for x86_64 and i386, from Debian's own source packages of the installed versions.
# Quiet when the cache already holds them; a second run never rebuilds.
set -euo pipefail

cache=${TELVAR_STATIC_CACHE:-/var/cache/telvar-setup/static}
jobs=${TELVAR_STATIC_JOBS:-2}
read -r -a arches <<<"${TELVAR_STATIC_ARCHES:-x86_64 i386}"

installed_version() { dpkg-query -W -f='${Version}' "$1"; }
version_of() { # source package -> the version of its installed Debian build
  case $1 in
  wxwidgets3.2) installed_version wx3.2-headers ;;
  libisal) installed_version libisal-dev ;;
  esac
}

# How each library is configured. The toolkit leaves out what the installer never uses, and is
# optimised for size: the installer's time goes to the inflater and the file system, not to it.
# Section-per-function objects let the installer's link drop what it never calls.
WX_FLAGS="-Os -ffunction-sections -fdata-sections"
# No dynamic loading and no network name lookups: a static program cannot do either safely.
# No standard streams (they bring every locale facet of the C++ library), no backtraces (they
# bring the demangler), no wxAny or wxVariant, and none of the services a console installer has
# no use for.
WX_OPTIONS=(--disable-gui --disable-shared --enable-unicode
  --without-expat --without-libcurl --without-liblzma --with-zlib=sys --with-regex=builtin
  --disable-dynlib --disable-dynamicloader --disable-sockets --disable-protocol
  --disable-url --disable-fs_inet --disable-ipc
  --disable-std_iostreams --disable-backtrace --disable-catch_segvs --disable-debugreport
  --disable-any --disable-variant --disable-fswatcher --disable-mimetype --disable-snglinst
  --disable-sound --disable-dialupman --disable-tarstream)
ISAL_FLAGS="-O2 -ffunction-sections -fdata-sections"
ISAL_OPTIONS=(--disable-shared --enable-static)

options_of() { # source package -> its flags and configure options, as one line
  case $1 in
  wxwidgets3.2) echo "$WX_FLAGS ${WX_OPTIONS[*]}" ;;
  libisal) echo "$ISAL_FLAGS ${ISAL_OPTIONS[*]}" ;;
  esac
}

# What a prefix is named: source, version, architecture and a short hash of the options, so that
# a new Debian version or a change of configuration builds anew beside the old build.
prefix_of() { # source package, architecture
  local version key
  version=$(version_of "$1")
  key=$(options_of "$1" | sha256sum | cut -c1-8)
  echo "$cache/$1-${version//[:~]/_}-$2-$key"
}

# The build of the static installer asks here where its libraries are.
if [ "${1:-}" = --prefix ]; then
  prefix_of "$2" "$3"
  exit 0
fi

# The inflater's hand-written code does not assemble for i386 (nasm refuses its 32-bit dispatch
# code); the i386 installer inflates with zlib.
wants_isal() { [ "$1" = x86_64 ]; }

all_built() {
  local arch
  for arch in "${arches[@]}"; do
    [ -e "$(prefix_of wxwidgets3.2 "$arch")/.complete" ] || return 1
    wants_isal "$arch" || continue
    [ -e "$(prefix_of libisal "$arch")/.complete" ] || return 1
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

cross_flags() { # architecture -> configure arguments for it
  if [ "$1" = i386 ]; then
    echo "--host=i686-pc-linux-gnu --build=x86_64-pc-linux-gnu"
  fi
}
bits() { [ "$1" = i386 ] && echo "-m32" || echo "-m64"; }

configure_wx() { # architecture, prefix; in a copy of the source tree
  ./configure $(cross_flags "$1") CC="gcc $(bits "$1")" CXX="g++ $(bits "$1")" \
    CFLAGS="$WX_FLAGS" CXXFLAGS="$WX_FLAGS" --prefix="$2" "${WX_OPTIONS[@]}" >configure.log 2>&1
}

configure_isal() { # architecture, prefix; in a copy of the source tree
  ./autogen.sh >autogen.log 2>&1 &&
    ./configure $(cross_flags "$1") CC="gcc $(bits "$1")" CFLAGS="$ISAL_FLAGS" \
      --prefix="$2" "${ISAL_OPTIONS[@]}" >configure.log 2>&1
}

# Builds a library into its prefix in the cache; the prefix appears only once it is complete.
build_into_cache() { # source package, architecture, configure function
  local source=$1 arch=$2 configure=$3 prefix version build
  prefix=$(prefix_of "$source" "$arch")
  [ -e "$prefix/.complete" ] && return 0
  version=$(version_of "$source")
  echo "Building the static $source $version for $arch"
  build="$work/$source-$arch"
  cp -a "$(fetch_source "$source" "$version")" "$build"
  rm -rf "$prefix.partial"
  (cd "$build" && "$configure" "$arch" "$prefix.partial" &&
    make -j"$jobs" >make.log 2>&1 && make install >/dev/null 2>&1) || {
    tail -n 30 "$build"/*.log >&2
    return 1
  }
  touch "$prefix.partial/.complete"
  mv "$prefix.partial" "$prefix"
}

mkdir -p "$cache"
for arch in "${arches[@]}"; do
  if wants_isal "$arch"; then build_into_cache libisal "$arch" configure_isal; fi
  build_into_cache wxwidgets3.2 "$arch" configure_wx
done
