#!/usr/bin/env bash
# Builds twice (Release, and with AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs the whole test suite on both builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for kind in release asan; do
  dir="$root/build/$kind"
  if [ "$kind" = asan ]; then flags=(-DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON); else flags=(-DCMAKE_BUILD_TYPE=Release); fi
  cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
done
