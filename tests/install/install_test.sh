#!/usr/bin/env bash
# `make install` into a scratch DESTDIR (default PREFIX and another one) and
# `make deb`, then what they made: the files and their modes, a stripped
# program that runs, samples equal to demo/door, a man page that renders with
# `man -l` without a warning and has its sections, and a package with the
# same files owned by root, its version and architecture, and a dependency
# for every shared library the program links.
# Usage: tests/install/install_test.sh   (from `make install-check`)
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_mode FILE MODE: FILE exists as a regular file with that mode.
expect_mode() {
  if [ ! -f "$1" ]; then
    fail "$1 missing"
  elif [ "$(stat -c %a "$1")" != "$2" ]; then
    fail "$1 has mode $(stat -c %a "$1"), not $2"
  fi
}

# expect_program FILE: stripped, and it answers --version.
expect_program() {
  if readelf -S "$1" | grep -qE '\.symtab|\.debug_'; then
    fail "$1 is not stripped"
  fi
  local v
  v="$("$1" --version | head -n 1)"
  [ "$v" = "Tessaravolin Tag v1.01" ] || fail "$1 --version says '$v'"
}

# expect_man_page FILE: renders without a warning, with every section.
expect_man_page() {
  local text
  if ! text="$(MANWIDTH=80 man --warnings=all -l "$1" 2>"$tmp/man.err" | col -b)"; then
    fail "man -l $1 failed"
  fi
  [ -s "$tmp/man.err" ] && fail "man -l $1 warns: $(cat "$tmp/man.err")"
  local section
  for section in NAME SYNOPSIS OPTIONS "DROP FILES" "THE CALLER'S CONNECTION" \
    "SYSOP KEYS" ENVIRONMENT "EXIT STATUS" FILES DIAGNOSTICS EXAMPLES; do
    grep -qx "$section" <<<"$text" || fail "man page $1 has no section $section"
  done
}

# owner_of LIBRARY: the installed package that holds the shared library (its
# path as ldconfig knows it, or with /usr merged or not, or the real file).
owner_of() {
  local path p
  path="$(ldconfig -p | awk -v l="$1" '$1 == l { print $NF; exit }')"
  [ -n "$path" ] || return 1
  for p in "$path" "/usr$path" "${path#/usr}" "$(realpath "$path")"; do
    if dpkg -S "$p" >"$tmp/owner" 2>/dev/null; then
      head -n 1 "$tmp/owner" | cut -d: -f1
      return 0
    fi
  done
  return 1
}

run_make() {
  make -C "$src" --no-print-directory "$@" >"$tmp/make.log" 2>&1 || {
    cat "$tmp/make.log" >&2
    fail "make $*"
    return 1
  }
}

# --- make install, default PREFIX ---------------------------------------
run_make install DESTDIR="$tmp/root"
prefix="$tmp/root/usr/local"
expected="bin/tvtag
share/doc/tvtag/FFILTER.TXT
share/doc/tvtag/PFILTER.TXT
share/doc/tvtag/README.md
share/doc/tvtag/TAGLINES.TXT
share/man/man1/tvtag.1"
found="$(cd "$tmp/root" && find . -type f | sed 's|^\./usr/local/||' | sort)"
[ "$found" = "$expected" ] || fail "make install put other files: $(echo $found)"
expect_mode "$prefix/bin/tvtag" 755
for f in share/man/man1/tvtag.1 share/doc/tvtag/{TAGLINES.TXT,FFILTER.TXT,PFILTER.TXT,README.md}; do
  expect_mode "$prefix/$f" 644
done
bad_dirs="$(find "$tmp/root" -mindepth 1 -type d ! -perm 755)"
[ -z "$bad_dirs" ] || fail "directories without mode 755: $bad_dirs"
expect_program "$prefix/bin/tvtag"
for f in TAGLINES.TXT FFILTER.TXT PFILTER.TXT; do
  cmp -s "$src/demo/door/$f" "$prefix/share/doc/tvtag/$f" || fail "$f differs from demo/door"
done
expect_man_page "$prefix/share/man/man1/tvtag.1"
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$src/build-release/CMakeCache.txt" ||
  fail "the installed program is not from the Release build"

# --- make install, another PREFIX ---------------------------------------
run_make install DESTDIR="$tmp/opt" PREFIX=/opt/tvtag
expect_mode "$tmp/opt/opt/tvtag/bin/tvtag" 755
expect_mode "$tmp/opt/opt/tvtag/share/man/man1/tvtag.1" 644

# --- make deb ------------------------------------------------------------
arch="$(dpkg --print-architecture)"
deb="$tmp/deb/tvtag_1.01_${arch}.deb"
run_make deb DEB_DIR="$tmp/deb"
if [ ! -f "$deb" ]; then
  fail "make deb made no $deb"
else
  info="$(dpkg-deb -I "$deb")"
  field() { sed -n "s/^ $1: //p" <<<"$info"; }
  [ "$(field Package)" = tvtag ] || fail "Package: $(field Package)"
  [ "$(field Version)" = 1.01 ] || fail "Version: $(field Version)"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"
  # A dependency on the package of each shared library the program links.
  depends="$(field Depends)"
  # One package name a line, versions and alternatives' bars dropped.
  depends_names="$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")"
  for lib in $(readelf -d "$prefix/bin/tvtag" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    if ! owner="$(owner_of "$lib")"; then
      fail "no package holds $lib"
      continue
    fi
    grep -qxF "$owner" <<<"$depends_names" || fail "Depends lacks $owner ($lib): $depends"
  done
  for needed in libtelnet2 libtermkey1 libtinfo6; do
    grep -qxF "$needed" <<<"$depends_names" || fail "Depends lacks $needed: $depends"
  done

  listing="$(dpkg-deb -c "$deb")"
  for entry in "-rwxr-xr-x root/root ./usr/bin/tvtag" \
    "-rw-r--r-- root/root ./usr/share/man/man1/tvtag.1.gz" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/TAGLINES.TXT" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/FFILTER.TXT" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/PFILTER.TXT" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/README.md"; do
    read -r mode owner path <<<"$entry"
    awk -v m="$mode" -v o="$owner" -v p="$path" '$1 == m && $2 == o && $6 == p { f = 1 } END { exit !f }' \
      <<<"$listing" || fail "package lacks $entry"
  done
  files="$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | wc -l)"
  [ "$files" = 6 ] || fail "package holds $files files, not 6"
  others="$(awk '$2 != "root/root"' <<<"$listing")"
  [ -z "$others" ] || fail "package entries not owned by root: $others"

  dpkg-deb -x "$deb" "$tmp/x"
  dpkg-deb -e "$deb" "$tmp/x/DEBIAN"
  expect_program "$tmp/x/usr/bin/tvtag"
  expect_man_page "$tmp/x/usr/share/man/man1/tvtag.1.gz"
  (cd "$tmp/x" && md5sum --quiet -c DEBIAN/md5sums) || fail "md5sums do not match the files"
fi

if [ "$failures" -ne 0 ]; then
  echo "install_test: $failures failure(s)" >&2
  exit 1
fi
echo "install_test: make install and make deb as expected"
