#!/usr/bin/env bash
# Takes away what `make install` put under DESTDIR and PREFIX: the program,
# tvtag(1) and the documentation directory, and in the configuration
# directory (PREFIX/etc/tvtag, /etc/tvtag for PREFIX /usr) the sample
# taglines and filters that are still as installed. A file the sysop
# changed stays, and so does the directory holding it: like dpkg's remove,
# which keeps a package's configuration.
# Usage: packaging/uninstall.sh DESTDIR PREFIX   (from `make uninstall`)
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 DESTDIR PREFIX" >&2
  exit 2
fi
samples="$(cd "$(dirname "$0")/../demo/door" && pwd)"
destdir="$1"
prefix="${2%/}"
root="$destdir$prefix"
if [ "$prefix" = /usr ]; then conf="$destdir/etc/tvtag"; else conf="$root/etc/tvtag"; fi

# remove FILE: takes it away and says so; nothing when it is not there.
remove() {
  if [ -e "$1" ] || [ -L "$1" ]; then
    rm -f "$1"
    echo "-- Removed: $1"
  fi
}

remove "$root/bin/tvtag"
remove "$root/share/man/man1/tvtag.1"
for f in TAGLINES.TXT FFILTER.TXT PFILTER.TXT README.md; do
  remove "$root/share/doc/tvtag/$f"
done
rmdir "$root/share/doc/tvtag" 2>/dev/null || true

for f in TAGLINES.TXT FFILTER.TXT PFILTER.TXT; do
  if [ -f "$conf/$f" ]; then
    if cmp -s "$samples/$f" "$conf/$f"; then
      remove "$conf/$f"
    else
      echo "-- Kept: $conf/$f (changed since it was installed)"
    fi
  fi
done
if [ -d "$conf" ]; then
  if rmdir "$conf" 2>/dev/null; then
    echo "-- Removed: $conf"
  else
    echo "-- Kept: $conf (it holds your files; remove it yourself when you no longer want them)"
  fi
fi
