#!/usr/bin/env bash
# The main job: builds the programs and their manual pages, without the test
# suite, in build/programs/, and assembles every shipped example with a
# listing and a symbol file (outputs beside the sources in examples/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rel=build/programs
build=$root/$rel
bash "$root/scripts/setup.sh" build

# The compiler's output is shown when the build fails or warns, else kept in
# the log only.
echo "== build the programs in $rel/"
mkdir -p "$build"
log=$build/build.log
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF &&
       cmake --build "$build" -j "$(nproc)"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "examples: the build failed (log in $rel/build.log)" >&2
  exit 1
fi
if grep -qi warning "$log"; then cat "$log" >&2; fi
programs=()
for f in "$build"/vorn*; do
  [ -f "$f" ] && [ -x "$f" ] && programs+=("$(basename "$f")")
done

status=0
done_list=()
for src in "$root"/examples/*.asm; do
  [ -e "$src" ] || continue
  name=$(basename "$src" .asm)
  # The processor is the first word of the file name: 8085-, z80-, 8051-, 8048-.
  cpu=${name%%-*}
  prog=vorn${cpu#80}
  if [ ! -x "$build/$prog" ]; then echo "examples: no assembler for $name" >&2; status=1; continue; fi
  echo "== $rel/$prog -l -s examples/$name"
  if (cd "$root" && "$build/$prog" -l -s "examples/$name"); then done_list+=("$name"); else status=1; fi
done

echo "== done"
echo "Built:     ${programs[*]} in $rel/"
echo "           (to run them by name: export PATH=\"$build:\$PATH\";"
echo "           to install them: cmake --install $rel --prefix /usr/local)"
echo "Assembled: ${done_list[*]}"
echo "           (.hex, .lst and .sym beside each source in examples/)"
[ $status -eq 0 ] || echo "examples: some examples failed (see above)" >&2
exit $status
