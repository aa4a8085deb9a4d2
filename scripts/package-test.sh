#!/usr/bin/env bash
# Checks the manual pages and the packaging: lints the pages, installs with
# cmake --install into a staging folder, builds the .deb with cpack, checks it
# with lintian (no error and no warning), installs it with dpkg into a scratch
# root, assembles with the installed programs and removes the package again.
# Usage: scripts/package-test.sh [build-dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/package}
page=$root/man/vorn.1
# The assemblers: each one gets its page and assembles the sample below.
programs=(vorn51 vornz80 vorn48 vorn85)

fail() { echo "package-test: $*" >&2; exit 1; }
bash "$root/scripts/setup.sh" package
for tool in cmake cpack groff mandoc man dpkg dpkg-deb dpkg-parsechangelog lintian gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs a lint command; any message it prints is a failure.
lint() {
  local out
  out=$("$@" 2>&1) || true
  [ -z "$out" ] || fail "lint: $*"$'\n'"$out"
}

# Lints one page with groff, mandoc and man as a user runs it.
lint_page() {
  lint groff -man -ww -z "$1"
  lint mandoc -Tlint "$1"
  out=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null) || fail "man -l $1 failed"
  [ -z "$out" ] || fail "man -l $1:"$'\n'"$out"
}

echo "== lint $page"
lint_page "$page"

echo "== build in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF >/dev/null || fail "configure failed"
cmake --build "$build" -j "$(nproc)" >/dev/null || fail "build failed"

echo "== cmake --install"
stage=$scratch/stage
DESTDIR=$stage cmake --install "$build" --prefix /opt/vorn >/dev/null || fail "cmake --install failed"
for p in "${programs[@]}"; do
  [ -x "$stage/opt/vorn/bin/$p" ] || fail "cmake --install: bin/$p missing"
  [ -f "$stage/opt/vorn/share/man/man1/$p.1.gz" ] || fail "cmake --install: share/man/man1/$p.1.gz missing"
done
for f in copyright changelog.gz; do
  [ -f "$stage/opt/vorn/share/doc/vorn/$f" ] || fail "cmake --install: share/doc/vorn/$f missing"
done

echo "== cpack -G DEB"
rm -f "$build"/vorn_*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
debs=("$build"/vorn_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no .deb"
deb=${debs[0]}
contents=$(dpkg-deb -c "$deb")
for p in "${programs[@]}"; do
  grep -q "\./usr/bin/$p\$" <<<"$contents" || fail "$deb lacks usr/bin/$p"
  grep -q "\./usr/share/man/man1/$p\.1\.gz\$" <<<"$contents" || fail "$deb lacks usr/share/man/man1/$p.1.gz"
done
! grep -q "\./usr/share/man/.*\.[0-9]\$" <<<"$contents" || fail "$deb has an uncompressed manual page"

# The changelog's latest entry names the package's version: a new version
# needs a new entry in packaging/changelog.
version=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-parsechangelog -l "$root/packaging/changelog" -S Version)
[ "$version" = "$logged" ] || fail "package version $version, packaging/changelog says $logged"

# Lintian prints a note to stderr when run as root; its tags go to stdout.
echo "== lintian $(basename "$deb")"
if ! tags=$(lintian --fail-on error,warning "$deb" 2>"$scratch/lintian.err") ||
   grep -q '^[EW]: ' <<<"$tags"; then
  cat "$scratch/lintian.err" >&2
  fail "lintian:"$'\n'"$tags"
fi

# The scratch root has an empty package database: the runtime libraries the
# package depends on are those of this machine, so dependencies are checked
# against the real database by a dry run instead.
echo "== dpkg -i into a scratch root"
droot=$scratch/root
mkdir -p "$droot/var/lib/dpkg/info" "$droot/var/lib/dpkg/updates"
touch "$droot/var/lib/dpkg/status" "$droot/var/lib/dpkg/available"
force=(--force-depends)
[ "$(id -u)" -eq 0 ] || force+=(--force-not-root)
dpkg --root="$droot" --log=/dev/null "${force[@]}" -i "$deb" >/dev/null 2>"$scratch/dpkg.err" ||
  { cat "$scratch/dpkg.err" >&2; fail "dpkg -i failed"; }
if [ "$(id -u)" -eq 0 ]; then
  dpkg --dry-run -i "$deb" >/dev/null 2>"$scratch/dry.err" || { cat "$scratch/dry.err" >&2; fail "dependencies not met"; }
  if grep -q "depends on" "$scratch/dry.err"; then cat "$scratch/dry.err" >&2; fail "dependencies not met"; fi
fi

echo "== run the installed programs"
for p in "${programs[@]}"; do
  page1=$scratch/$p.1
  gzip -dc "$droot/usr/share/man/man1/$p.1.gz" >"$page1"
  lint_page "$page1"
  grep -q "$p" "$page1" || fail "the page installed as $p.1.gz does not mention $p"
  MANPATH=$droot/usr/share/man man -w "$p" >/dev/null || fail "man does not find $p"
done
work=$scratch/work
mkdir -p "$work"
printf '        ORG     100H\n        DB      1,2,3\n        END\n' >"$work/t.asm"
expected=$':03010000010203F6\n:00000001FF'
for p in "${programs[@]}"; do
  (cd "$work" && "$droot/usr/bin/$p" t >"$work/out.txt") || fail "$p failed"
  grep -qx "No error(s) found" "$work/out.txt" || fail "$p: unexpected console output"
  [ "$(cat "$work/t.hex")" = "$expected" ] || fail "$p: wrong HEX file"$'\n'"$(cat "$work/t.hex")"
done
# The register definition files are found beside the installed programs.
printf '        INCL    8051.inc\n        MOV     A,P1\n        SETB    ACC.7\n' >"$work/r.asm"
(cd "$work" && "$droot/usr/bin/vorn51" r >"$work/out.txt") || fail "vorn51: INCL 8051.inc not found"
[ "$(head -1 "$work/r.hex")" = ":04000000E590D2E7CE" ] || fail "vorn51: wrong HEX file with 8051.inc"
for f in 8051 8052 8048 8085; do
  [ -f "$stage/opt/vorn/share/vorn/include/$f.inc" ] || fail "cmake --install: share/vorn/include/$f.inc missing"
done
for src in "$droot"/usr/share/doc/vorn/examples/8085-*.asm; do
  [ -e "$src" ] || continue
  cp "$src" "$work/"
  name=$(basename "$src" .asm)
  (cd "$work" && "$droot/usr/bin/vorn85" -l "$name" >"$work/out.txt") || fail "vorn85 $name failed"
  grep -qx "No error(s) found" "$work/out.txt" || fail "vorn85 $name: errors in the shipped example"
done

echo "== dpkg -r"
dpkg --root="$droot" --log=/dev/null "${force[@]}" -r vorn >/dev/null 2>"$scratch/dpkg.err" ||
  { cat "$scratch/dpkg.err" >&2; fail "dpkg -r failed"; }
left=$(find "$droot/usr" -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "files left after dpkg -r:"$'\n'"$left"
echo "package-test: passed ($(basename "$deb"))"
