#!/bin/sh
# Builds one throwaway system in the current (fresh, private) mount namespace and holds it open.
#
# Usage: unshare -m --propagation private sh enter.sh TOP [LOCALES]
# TOP holds the overlay's layers on disk (upper/, work/) and the mount point root/. The whole host
# root is the read-only lower layer, so every write of the system under test lands in TOP/upper.
# LOCALES, when given, is a directory of compiled locales mounted on /usr/lib/locale.
# Prints "ready" from inside the chroot; the namespace ends once standard input is closed.
set -eu
top=$1
locales=${2:-}
root=$top/root

# redirect_dir keeps directory renames working as on a real disk; no metacopy, so that every
# file in the upper layer holds its whole content and can be read there directly.
mount -t overlay sandbox \
  -o "lowerdir=/,upperdir=$top/upper,workdir=$top/work,redirect_dir=on,index=off,metacopy=off,xino=off" \
  "$root"

# The bare host root file system (no submounts), read-only: what the lower layer really holds.
mkdir -p "$root/sandbox/lower"
mount --bind -o ro / "$root/sandbox/lower"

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
