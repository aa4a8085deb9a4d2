#!/usr/bin/env bash
# Builds the four assemblers and assembles every shipped example with a
# listing and a symbol file (outputs beside the sources in examples/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" -j "$(nproc)"
status=0
for src in "$root"/examples/*.asm; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .asm)
  # The processor is the first word of the file name: 8085-, z80-, 8051-, 8048-.
  cpu=${name%%-*}
  prog="$root/build/release/vorn${cpu#80}"
  if [ ! -x "$prog" ]; then echo "examples: no assembler for $name" >&2; status=1; continue; fi
  echo "== $prog -l -s examples/$name"
  (cd "$root" && "$prog" -l -s "examples/$name") || status=1
done
exit $status
