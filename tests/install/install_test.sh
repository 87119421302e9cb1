#!/usr/bin/env bash
# `make install` into a scratch DESTDIR (default PREFIX and another one),
# `make uninstall` and `make deb`, then what they made: the files and their
# modes, a stripped and hardened program that runs, samples equal to
# demo/door (also in the configuration directory, where a second install
# keeps what the sysop changed), a man page that renders with `man -l`
# without a warning and has its sections, the installed program's --check
# from the DESTDIR tree finding its files there and changing nothing, an
# uninstall that leaves only the samples the sysop changed, and a package
# with the same files owned by root, its changelog, copyright and lintian
# overrides, the configuration files as conffiles, its version and
# architecture, a dependency for every shared library the program links,
# and nothing lintian reports.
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

# expect_hardened FILE: a position-independent program, its relocations
# read-only after start-up and bound at once, with checked functions.
expect_hardened() {
  local header segments dynamic symbols
  header="$(readelf -h "$1")" segments="$(readelf -l "$1")" dynamic="$(readelf -d "$1")"
  symbols="$(readelf --dyn-syms -W "$1")"
  grep -qE 'Type: +DYN' <<<"$header" || fail "$1 is not position independent"
  grep -q GNU_RELRO <<<"$segments" || fail "$1 has no read-only relocations (RELRO)"
  grep -qE '\((FLAGS|FLAGS_1)\).*\bNOW\b' <<<"$dynamic" || fail "$1 is not bound at once (BIND_NOW)"
  [ "$(grep -E '__[a-z]+_chk@' <<<"$symbols" | grep -vc __stack_chk_fail)" -gt 0 ] ||
    fail "$1 has no checked functions (FORTIFY)"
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

# snapshot DIR: every entry under DIR with its mode, size, time and sum.
snapshot() {
  (cd "$1" && find . -printf '%p %m %s %T@\n' | sort && find . -type f -exec md5sum {} + | sort)
}

# expect_check PROGRAM DIR CODE TEXT [ENV...]: PROGRAM --check in DIR ends
# with CODE, says TEXT, and changes nothing under DIR or the program's tree.
expect_check() {
  local program="$1" dir="$2" code="$3" text="$4" tree rc=0 out
  shift 4
  tree="$(dirname "$(dirname "$program")")"
  local before after
  before="$(snapshot "$dir"; snapshot "$tree")"
  out="$(cd "$dir" && env -i PATH=/usr/bin:/bin "$@" "$program" --check </dev/null 2>&1)" || rc=$?
  after="$(snapshot "$dir"; snapshot "$tree")"
  [ "$rc" = "$code" ] || fail "$program --check in $dir ended with $rc, not $code: $out"
  grep -qF -- "$text" <<<"$out" || fail "$program --check in $dir does not say '$text': $out"
  [ "$before" = "$after" ] || fail "$program --check in $dir changed files"
}

run_make() {
  make -C "$src" --no-print-directory "$@" >"$tmp/make.log" 2>&1 || {
    cat "$tmp/make.log" >&2
    fail "make $*"
    return 1
  }
}

# --- what plain make and make demo would install and build ----------------
# Plain make installs what building the door and its tests needs, not the
# test tools; make demo builds the door alone, without the tests.
plan_all="$(make -C "$src" -n --no-print-directory all)"
plan_demo="$(make -C "$src" -n --no-print-directory demo)"
for tool in tmux luit telnet clang-format lintian man-db python3-pyte; do
  grep -qw -- "$tool" <<<"$plan_all" && fail "plain make would install $tool"
  grep -qw -- "$tool" <<<"$plan_demo" && fail "make demo would install $tool"
done
grep -qw libgtest-dev <<<"$plan_demo" && fail "make demo would install GoogleTest"
grep -q 'cmake --build build ' <<<"$plan_demo" && fail "make demo would build build/ with its tests"

# --- make install, default PREFIX ---------------------------------------
run_make install DESTDIR="$tmp/root"
prefix="$tmp/root/usr/local"
expected="bin/tvtag
etc/tvtag/FFILTER.TXT
etc/tvtag/PFILTER.TXT
etc/tvtag/TAGLINES.TXT
share/doc/tvtag/FFILTER.TXT
share/doc/tvtag/PFILTER.TXT
share/doc/tvtag/README.md
share/doc/tvtag/TAGLINES.TXT
share/man/man1/tvtag.1"
found="$(cd "$tmp/root" && find . -type f | sed 's|^\./usr/local/||' | sort)"
[ "$found" = "$expected" ] || fail "make install put other files: $(echo $found)"
expect_mode "$prefix/bin/tvtag" 755
for f in share/man/man1/tvtag.1 share/doc/tvtag/{TAGLINES.TXT,FFILTER.TXT,PFILTER.TXT,README.md} \
  etc/tvtag/{TAGLINES.TXT,FFILTER.TXT,PFILTER.TXT}; do
  expect_mode "$prefix/$f" 644
done
bad_dirs="$(find "$tmp/root" -mindepth 1 -type d ! -perm 755)"
[ -z "$bad_dirs" ] || fail "directories without mode 755: $bad_dirs"
expect_program "$prefix/bin/tvtag"
expect_hardened "$prefix/bin/tvtag"
for f in TAGLINES.TXT FFILTER.TXT PFILTER.TXT; do
  cmp -s "$src/demo/door/$f" "$prefix/share/doc/tvtag/$f" || fail "$f differs from demo/door"
  cmp -s "$src/demo/door/$f" "$prefix/etc/tvtag/$f" || fail "etc/tvtag/$f differs from demo/door"
done
expect_man_page "$prefix/share/man/man1/tvtag.1"
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$src/build-release/CMakeCache.txt" ||
  fail "the installed program is not from the Release build"

# --- the installed program, from the DESTDIR tree -------------------------
# It finds its files in PREFIX/etc/tvtag (no TAGLINES.TXT beside it), or in
# MX_DOOR_DIR; --check says so and changes no file.
mkdir -p "$tmp/empty" "$tmp/node" "$tmp/doorfiles"
printf 'BBS\r\nSYSOP\r\n\r\nCOM0\r\n38400 BAUD,N,8,1\r\n0\r\nJANE\r\nCALLER\r\nTown\r\n1\r\n10\r\n60\r\n' \
  >"$tmp/node/DORINFO1.DEF"
printf 'A message.\r\n' >"$tmp/node/MSGTMP"
printf 'One tagline\r\n' >"$tmp/doorfiles/TAGLINES.TXT"
# The local drop file's call goes to COM1's connection (standard I/O), so
# that the run would go through whether or not the check runs on a terminal
# (a local call without one for the sysop would end at once with 1).
expect_check "$prefix/bin/tvtag" "$tmp/empty" 0 "0 at once: no MSGTMP"
expect_check "$prefix/bin/tvtag" "$tmp/node" 0 "$prefix/etc/tvtag/TAGLINES.TXT: 232 taglines" \
  MX_COM1=stdio
expect_check "$prefix/bin/tvtag" "$tmp/node" 0 "$tmp/doorfiles/TAGLINES.TXT: 1 tagline" \
  MX_DOOR_DIR="$tmp/doorfiles" MX_COM1=stdio
sed -i 's/^COM0/COM1/' "$tmp/node/DORINFO1.DEF"
expect_check "$prefix/bin/tvtag" "$tmp/node" 30 "COM1 has no connection"

# --- make install again: the sysop's files stay --------------------------
printf 'My own tagline\r\n' >"$prefix/etc/tvtag/TAGLINES.TXT"
rm "$prefix/etc/tvtag/PFILTER.TXT"
run_make install DESTDIR="$tmp/root"
[ "$(cat "$prefix/etc/tvtag/TAGLINES.TXT")" = $'My own tagline\r' ] ||
  fail "a second make install changed etc/tvtag/TAGLINES.TXT"
[ ! -e "$prefix/etc/tvtag/PFILTER.TXT" ] || fail "a second make install put PFILTER.TXT back"
cmp -s "$src/demo/door/TAGLINES.TXT" "$prefix/share/doc/tvtag/TAGLINES.TXT" ||
  fail "a second make install left share/doc/tvtag/TAGLINES.TXT changed"

# --- make uninstall: only the sample the sysop changed stays --------------
run_make uninstall DESTDIR="$tmp/root"
left="$(cd "$tmp/root" && find . -type f | sed 's|^\./usr/local/||' | sort)"
[ "$left" = etc/tvtag/TAGLINES.TXT ] || fail "make uninstall left: $(echo $left)"
[ ! -e "$prefix/share/doc/tvtag" ] || fail "make uninstall left share/doc/tvtag"

# --- make install, another PREFIX, and its uninstall ----------------------
run_make install DESTDIR="$tmp/opt" PREFIX=/opt/tvtag
expect_mode "$tmp/opt/opt/tvtag/bin/tvtag" 755
expect_mode "$tmp/opt/opt/tvtag/share/man/man1/tvtag.1" 644
expect_mode "$tmp/opt/opt/tvtag/etc/tvtag/TAGLINES.TXT" 644
run_make uninstall DESTDIR="$tmp/opt" PREFIX=/opt/tvtag
left="$(cd "$tmp/opt" && find . ! -type d)"
[ -z "$left" ] || fail "make uninstall PREFIX=/opt/tvtag left: $(echo $left)"
[ ! -e "$tmp/opt/opt/tvtag/etc/tvtag" ] || fail "make uninstall left an empty etc/tvtag"

# --- make deb ------------------------------------------------------------
arch="$(dpkg --print-architecture)"
deb="$tmp/deb/tvtag_1.01-1_${arch}.deb"
run_make deb DEB_DIR="$tmp/deb"
if [ ! -f "$deb" ]; then
  fail "make deb made no $deb"
else
  info="$(dpkg-deb -I "$deb")"
  field() { sed -n "s/^ $1: //p" <<<"$info"; }
  [ "$(field Package)" = tvtag ] || fail "Package: $(field Package)"
  [ "$(field Version)" = 1.01-1 ] || fail "Version: $(field Version)"
  [ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"
  listing="$(dpkg-deb -c "$deb")"
  for entry in "-rwxr-xr-x root/root ./usr/bin/tvtag" \
    "-rw-r--r-- root/root ./usr/share/man/man1/tvtag.1.gz" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/TAGLINES.TXT" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/FFILTER.TXT" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/PFILTER.TXT" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/README.md" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/changelog.Debian.gz" \
    "-rw-r--r-- root/root ./usr/share/doc/tvtag/copyright" \
    "-rw-r--r-- root/root ./usr/share/lintian/overrides/tvtag" \
    "-rw-r--r-- root/root ./etc/tvtag/TAGLINES.TXT" \
    "-rw-r--r-- root/root ./etc/tvtag/FFILTER.TXT" \
    "-rw-r--r-- root/root ./etc/tvtag/PFILTER.TXT"; do
    read -r mode owner path <<<"$entry"
    awk -v m="$mode" -v o="$owner" -v p="$path" '$1 == m && $2 == o && $6 == p { f = 1 } END { exit !f }' \
      <<<"$listing" || fail "package lacks $entry"
  done
  files="$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | wc -l)"
  [ "$files" = 12 ] || fail "package holds $files files, not 12"
  others="$(awk '$2 != "root/root"' <<<"$listing")"
  [ -z "$others" ] || fail "package entries not owned by root: $others"

  dpkg-deb -x "$deb" "$tmp/x"
  dpkg-deb -e "$deb" "$tmp/x/DEBIAN"
  expect_program "$tmp/x/usr/bin/tvtag"
  expect_hardened "$tmp/x/usr/bin/tvtag"
  # A dependency on the package of each shared library the program links.
  depends="$(field Depends)"
  # One package name a line, versions and alternatives' bars dropped.
  depends_names="$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")"
  for lib in $(readelf -d "$tmp/x/usr/bin/tvtag" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    if ! owner="$(owner_of "$lib")"; then
      fail "no package holds $lib"
      continue
    fi
    grep -qxF "$owner" <<<"$depends_names" || fail "Depends lacks $owner ($lib): $depends"
  done
  # Debian's own checker: no error, warning or information it does not
  # know the reason for (the package's overrides give theirs).
  lint="$(lintian --display-info "$deb" 2>&1 | grep -v '^running with root privileges' || true)"
  [ -z "$lint" ] || fail "lintian reports: $lint"
  expect_man_page "$tmp/x/usr/share/man/man1/tvtag.1.gz"
  (cd "$tmp/x" && md5sum --quiet -c DEBIAN/md5sums) || fail "md5sums do not match the files"
  conffiles="$(cat "$tmp/x/DEBIAN/conffiles")"
  [ "$conffiles" = "/etc/tvtag/FFILTER.TXT
/etc/tvtag/PFILTER.TXT
/etc/tvtag/TAGLINES.TXT" ] || fail "conffiles: $conffiles"
  # Unpacked elsewhere than /, the program finds its files through MX_DOOR_DIR.
  expect_check "$tmp/x/usr/bin/tvtag" "$tmp/node" 30 "$tmp/x/etc/tvtag/TAGLINES.TXT: 232 taglines" \
    MX_DOOR_DIR="$tmp/x/etc/tvtag"
fi

if [ "$failures" -ne 0 ]; then
  echo "install_test: $failures failure(s)" >&2
  exit 1
fi
echo "install_test: make install and make deb as expected"
