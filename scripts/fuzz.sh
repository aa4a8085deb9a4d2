#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with the address and undefined-behaviour
# sanitizers) and runs each for a bounded time, in parallel as far as the
# cores allow. Fails on any finding: a crash, a sanitizer report, a violated
# invariant, a run over one second or memory above the bound.
#
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# SECONDS_PER_TARGET defaults to 120; TARGET is a program name without its
# "vorn" (51, z80, ..., link for vornlink, whose inputs are module files;
# default every program the build lists in programs.txt). VORN_FUZZ_FORK=N runs N worker processes per target that go on
# after a finding, to collect every finding of a long run. The corpus grows in build/fuzz/corpus/<target> from run to run;
# findings are written to build/fuzz/artifacts/<target>/, logs to
# build/fuzz/logs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
shift || true
targets=("$@")
src=${VORN_FUZZ_SOURCE:-$root}
dir=${VORN_FUZZ_DIR:-$root/build/fuzz}
rss_mb=${VORN_FUZZ_RSS_MB:-2048}
max_len=${VORN_FUZZ_MAX_LEN:-16384}
fork=${VORN_FUZZ_FORK:-0}

bash "$root/scripts/setup.sh"
# libFuzzer's runtime comes with clang's runtime libraries.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" 2>/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "fuzz: clang cannot link libFuzzer (install libclang-rt-dev as root)" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libclang-rt-dev
fi

CC=clang CXX=clang++ cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORN_FUZZ=ON -DVORN_TESTS=OFF >/dev/null
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^vorn//p' "$dir/programs.txt")
fi
jobs=$(nproc)
cmake --build "$dir" -j "$jobs" --target "${targets[@]/#/fuzz_vorn}"

# Seeds: every example, test fixture and fuzz seed, once per object form
# (first byte 00 HEX, 01 binary, 02 relocatable, 0C HEX with -v and the
# comparison against a run without listing).
seeds="$dir/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
while IFS= read -r -d '' f; do
  [ "$(stat -c %s "$f")" -lt "$max_len" ] || continue
  name=$(echo "${f#"$root"/}" | tr '/' '_')
  for sel in 00 01 02 0c; do
    { printf "\\x$sel"; cat "$f"; } >"$seeds/$name-$sel"
  done
done < <(find "$root/examples" "$root/tests/fixtures" "$root/fuzz/seeds" -type f -name '*.asm' -print0 2>/dev/null)
# Saved findings (*.fuzz) are inputs as the targets take them, selector
# byte first: each run replays them within the same bounds.
if [ -d "$root/tests/fixtures/hostile" ]; then
  find "$root/tests/fixtures/hostile" -type f -name '*.fuzz' -exec cp {} "$seeds/" \;
fi

mkdir -p "$dir/logs"
fuzz_one() {
  local t=$1
  local corpus="$dir/corpus/$t" art="$dir/artifacts/$t/"
  mkdir -p "$corpus" "$art"
  local status=0 more=() from=$seeds
  [ "$t" != link ] || from=$root/fuzz/seeds/link  # object modules
  [ "$fork" -eq 0 ] || more=(-fork="$fork" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  "$dir/fuzz/fuzz_vorn$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb="$rss_mb" \
    -max_len="$max_len" -artifact_prefix="$art" -print_final_stats=1 "${more[@]}" \
    "$corpus" "$from" >"$dir/logs/$t.log" 2>&1 || status=$?
  local execs
  if [ "$fork" -eq 0 ]; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/$t.log" | tail -1)
  else
    execs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$dir/logs/$t.log" | tail -1)
  fi
  if [ $status -ne 0 ] || [ -n "$(ls -A "$art")" ]; then
    echo "fuzz_vorn$t: FINDING after ${execs:-?} executions (status $status); see $dir/logs/$t.log and $art" >&2
    grep -E 'ERROR|INVARIANT|Test unit written|SUMMARY' "$dir/logs/$t.log" | head -20 >&2 || true
    return 1
  fi
  echo "fuzz_vorn$t: ${execs:-?} executions in ${seconds} s, no finding"
}

# Findings of earlier runs are moved to artifacts/old/<target>.
for t in "${targets[@]}"; do
  art="$dir/artifacts/$t"
  if [ -d "$art" ] && [ -n "$(ls -A "$art")" ]; then
    mkdir -p "$dir/artifacts/old/$t"
    find "$art" -maxdepth 1 -type f -exec mv {} "$dir/artifacts/old/$t/" \;
  fi
  rm -f "$dir/logs/$t.failed"
done

parallel=$jobs
[ "$parallel" -le ${#targets[@]} ] || parallel=${#targets[@]}
[ "$parallel" -ge 1 ] || parallel=1
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  { fuzz_one "$t" || touch "$dir/logs/$t.failed"; } &
done
wait
status=0
for t in "${targets[@]}"; do
  [ ! -e "$dir/logs/$t.failed" ] || status=1
done
[ $status -eq 0 ] && echo "fuzz: no finding in ${#targets[@]} target(s)"
exit $status
