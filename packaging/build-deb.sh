#!/usr/bin/env bash
# Builds the door's Debian package from a built build directory (one linked
# against Debian's shared libraries: make deb's): what `make install` puts
# there, under /usr, with the man page compressed, every file owned by root,
# the sample TAGLINES.TXT and filters in /etc/tvtag as conffiles (dpkg keeps
# a sysop's edits, and a file the sysop removed stays removed), the shared
# libraries the program links as its dependencies, and the changelog,
# copyright and lintian overrides of packaging/. Offline: only
# dpkg-parsechangelog, dpkg-shlibdeps and dpkg-deb.
# Usage: packaging/build-deb.sh BUILD_DIR OUT_DIR
#   writes OUT_DIR/tvtag_<version>_<architecture>.deb and prints its path.
# The version is packaging/changelog's latest, whose upstream part must be
# the door's own. The maintainer is $DEB_MAINTAINER, else DEBFULLNAME
# <DEBEMAIL>, else the git author, else the changelog's latest signature.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT_DIR" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"
work="$out/work"
pkg="$work/debian/tvtag"  # dpkg-shlibdeps looks for the package's files here
trap 'rm -rf "$work"' EXIT

rm -rf "$work"
mkdir -p "$pkg/DEBIAN"  # also how dpkg-shlibdeps tells the package's root
DESTDIR="$pkg" cmake --install "$build" --prefix /usr --strip >/dev/null
# What Debian strips besides the symbols: the compilers' notes.
strip --remove-section=.comment --remove-section=.note "$pkg/usr/bin/tvtag"
gzip -9n "$pkg/usr/share/man/man1/tvtag.1"
doc="$pkg/usr/share/doc/tvtag"
gzip -9nc "$here/changelog" >"$doc/changelog.Debian.gz"
cp "$here/copyright" "$doc/copyright"
mkdir -p "$pkg/usr/share/lintian/overrides"
cp "$here/lintian-overrides" "$pkg/usr/share/lintian/overrides/tvtag"

upstream="$("$pkg/usr/bin/tvtag" --version | sed -n '1s/^Tessaravolin Tag v\([0-9][0-9.]*\)$/\1/p')"
if [ -z "$upstream" ]; then
  echo "$0: no version from $pkg/usr/bin/tvtag --version" >&2
  exit 1
fi
version="$(dpkg-parsechangelog -l "$here/changelog" -S Version)"
if [ "${version%-*}" != "$upstream" ]; then
  echo "$0: packaging/changelog is at $version, the door at $upstream: add an entry" >&2
  exit 1
fi
arch="$(dpkg --print-architecture)"

# The libraries the program links, as package dependencies with the least
# versions their symbols need (dpkg-shlibdeps wants a control file to read).
printf 'Source: tvtag\n\nPackage: tvtag\nArchitecture: any\n' >"$work/debian/control"
depends="$(cd "$work" && dpkg-shlibdeps -O -e"$pkg/usr/bin/tvtag" |
  sed -n 's/^shlibs:Depends=//p')"
if [ -z "$depends" ]; then
  echo "$0: dpkg-shlibdeps found no dependencies" >&2
  exit 1
fi

maintainer="${DEB_MAINTAINER:-}"
if [ -z "$maintainer" ] && [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
  maintainer="$DEBFULLNAME <$DEBEMAIL>"
fi
if [ -z "$maintainer" ]; then
  name="$(git config user.name 2>/dev/null || true)"
  mail="$(git config user.email 2>/dev/null || true)"
  if [ -n "$name" ] && [ -n "$mail" ]; then maintainer="$name <$mail>"; fi
fi
[ -n "$maintainer" ] || maintainer="$(dpkg-parsechangelog -l "$here/changelog" -S Maintainer)"

find "$pkg" -type d -exec chmod 0755 {} +
find "$pkg" -type f -exec chmod 0644 {} +
chmod 0755 "$pkg/usr/bin/tvtag"

# The conffiles' sums are dpkg's own business: md5sums holds the rest.
(cd "$pkg" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"
(cd "$pkg" && find etc -type f | sort | sed 's|^|/|') >"$pkg/DEBIAN/conffiles"
if [ ! -s "$pkg/DEBIAN/conffiles" ]; then
  echo "$0: the install put no files under /etc/tvtag" >&2
  exit 1
fi
size="$(du -sk --exclude=DEBIAN "$pkg" | cut -f1)"
cat >"$pkg/DEBIAN/control" <<CONTROL
Package: tvtag
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: comm
Priority: optional
Description: tagline door for BBSes
 Tessaravolin Tag is a door that a BBS starts right after a caller has
 written a message: it offers taglines at random from the sysop's
 TAGLINES.TXT, lets the caller pick one, search the file or type a personal
 one, masks the sysop's filtered words and appends the line to the message.
 .
 It reads DORINFO1.DEF, DOOR32.SYS or DOOR.SYS, takes the caller on an
 inherited socket, standard input and output or a serial line, and shows
 the sysop the call with a status bar. Its taglines and word filters are
 in /etc/tvtag; tvtag --check tells what a run in a node directory would
 do. See tvtag(1).
CONTROL
chmod 0644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums" "$pkg/DEBIAN/conffiles"

deb="$out/tvtag_${version}_${arch}.deb"
dpkg-deb --root-owner-group --build "$pkg" "$deb" >/dev/null
echo "$deb"
