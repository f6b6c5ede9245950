#!/bin/sh
# Builds one throwaway system in the current (fresh, private) mount namespace and holds it open.
#
# Usage: unshare -m --propagation private sh enter.sh TOP LOCALES [UPPER_SIZE]
# TOP holds the overlay's layers on disk (upper/, work/) and the mount point root/. The whole host
# root is the read-only lower layer, so every write of the system under test lands in TOP/upper.
# LOCALES, when not empty, is a directory of compiled locales mounted on /usr/lib/locale.
# With UPPER_SIZE the layers live instead on a tmpfs of that size (so the free space the system
# reports is known), starting from a copy of TOP/upper; that layer is shown read-only at
# /sandbox/upper.
# Prints "ready" from inside the chroot; the namespace ends once standard input is closed.
set -eu
umask 022
top=$1
locales=$2
upper_size=${3:-}
root=$top/root
layers=$top
if [ -n "$upper_size" ]; then
  layers=$top/layers
  mkdir -p "$layers"
  mount -t tmpfs -o "mode=0755,size=$upper_size" sandbox-layers "$layers"
  mkdir "$layers/work"
  cp -a "$top/upper" "$layers/upper"
fi

# redirect_dir keeps directory renames working as on a real disk; no metacopy, so that every
# file in the upper layer holds its whole content and can be read there directly.
mount -t overlay sandbox \
  -o "lowerdir=/,upperdir=$layers/upper,workdir=$layers/work,redirect_dir=on,index=off,metacopy=off,xino=off" \
  "$root"

# The bare host root file system (no submounts), read-only: what the lower layer really holds.
mkdir -p "$root/sandbox/lower"
mount --bind -o ro / "$root/sandbox/lower"

if [ -n "$upper_size" ]; then
  mkdir -p "$root/sandbox/upper"
  mount --bind -o ro "$layers/upper" "$root/sandbox/upper"
fi

mount --bind /proc "$root/proc"
mount -t tmpfs -o mode=1777 sandbox-tmp "$root/tmp"

mount -t tmpfs -o mode=0755,size=1m sandbox-dev "$root/dev"
mknod -m 0666 "$root/dev/null" c 1 3
mknod -m 0666 "$root/dev/zero" c 1 5
mknod -m 0666 "$root/dev/full" c 1 7
mknod -m 0666 "$root/dev/random" c 1 8
mknod -m 0666 "$root/dev/urandom" c 1 9
mknod -m 0666 "$root/dev/tty" c 5 0
ln -s /proc/self/fd "$root/dev/fd"
ln -s /proc/self/fd/0 "$root/dev/stdin"
ln -s /proc/self/fd/1 "$root/dev/stdout"
ln -s /proc/self/fd/2 "$root/dev/stderr"

if [ -n "$locales" ]; then
  mount --bind -o ro "$locales" "$root/usr/lib/locale"
fi

exec chroot "$root" /bin/sh -c 'echo ready; exec cat >/dev/null'
