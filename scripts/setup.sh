#!/usr/bin/env bash
# Installs the Debian packages a job needs, when missing.
#
#   bash scripts/setup.sh [GROUP...]
#
# GROUP is build (compiler and CMake: the programs alone), test (the test
# suite, its second-opinion disassemblers, the simulators that run the
# linked programs and vim, whose error format reads the -e lines), package
# (manual page and package checks) or fuzz (clang and its fuzzing runtime);
# no GROUP means all.
set -euo pipefail
build=(cmake make g++)
test=(libgtest-dev d52 z80dasm binutils-z80 sdcc-ucsim vim)
package=(groff-base man-db mandoc dpkg-dev lintian)
fuzz=(clang libclang-rt-dev)
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build test package fuzz)
packages=()
for g in "${groups[@]}"; do
  case $g in
    build) packages+=("${build[@]}") ;;
    test) packages+=("${build[@]}" "${test[@]}") ;;
    package) packages+=("${build[@]}" "${package[@]}") ;;
    fuzz) packages+=("${build[@]}" "${fuzz[@]}") ;;
    *) echo "setup: unknown group $g (build, test, package or fuzz)" >&2; exit 2 ;;
  esac
done
missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages (install them as root): ${missing[*]}" >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
