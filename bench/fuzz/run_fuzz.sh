#!/usr/bin/env bash
# Fuzzes every target registered with hv_add_fuzz_target (tests/fuzz/) under
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, each for
# SECONDS (default 600) on one core, PARALLEL targets at a time (default 4),
# then prints per target the runs, executions, corpus growth and findings
# (crashes, leaks, hangs, out-of-memory), and exits 1 when any target found one.
#
#   bench/fuzz/run_fuzz.sh [TARGET...]   (default: every registered target)
#   SECONDS_PER_TARGET=600 PARALLEL=4 BUILD=build/fuzz bench/fuzz/run_fuzz.sh
#
# Needs clang (installed here when missing: clang-14 and its runtime
# libraries). The new inputs libFuzzer keeps go to BUILD/corpus/<name>/ (the
# seeds in tests/fuzz/corpus/<name>/ are only read), findings to
# BUILD/findings/<name>/ and each run's log to BUILD/logs/<name>.log.
# A finding replays with: BUILD/tests/fuzz/fuzz_<name> BUILD/findings/<name>/FILE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
build=$(mkdir -p "${BUILD:-build/fuzz}" && cd "${BUILD:-build/fuzz}" && pwd)
seconds=${SECONDS_PER_TARGET:-600}
parallel=${PARALLEL:-4}
jobs=${JOBS:-4}

for p in clang-14 libclang-rt-14-dev; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" != "install ok installed" ]; then
    echo "installing clang-14 and libclang-rt-14-dev"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq --no-install-recommends clang-14 libclang-rt-14-dev >/dev/null
    break
  fi
done
tools/setup/install_packages.sh
# A worktree's build/mruby may be a link to the VM build of another tree,
# which that tree builds: rebuilding it from here would rewrite it (and its
# include link) under this tree's path.
if [ -L build/mruby ]; then
  [ -f build/mruby/stamp ] || { echo "no VM build behind build/mruby (tools/mruby/build_mruby.sh)"; exit 1; }
else
  tools/mruby/build_mruby.sh build/mruby
fi
# The VM instrumented too, so that Ruby run by a target (the save-state
# reader) is fuzzed by the paths it takes through the VM; its mrbc, which
# compiles the engine library, must not fail the build over what it leaves
# allocated at exit.
JOBS=$jobs tools/mruby/build_mruby_variant.sh tools/mruby/fuzz_config.rb build/mruby-fuzz build/mruby
export ASAN_OPTIONS=detect_leaks=0

# Everything the targets link is instrumented for coverage and the
# sanitizers; only the targets themselves link libFuzzer's main.
flags="-g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" -DHALVANE_FUZZ=ON \
  -DHALVANE_MRUBY_DIR="$root/build/mruby-fuzz" >"$build/configure.log" 2>&1 \
  || { tail -n 30 "$build/configure.log"; exit 1; }

mapfile -t registered < "$build/fuzz_targets.txt"
declare -A corpus_of
names=()
for line in "${registered[@]}"; do
  name=${line%% *}
  corpus_of[$name]=${line#* }
  names+=("$name")
done
if [ $# -gt 0 ]; then
  for name in "$@"; do
    [ -n "${corpus_of[$name]:-}" ] || { echo "no fuzz target named $name (registered: ${names[*]})"; exit 2; }
  done
  names=("$@")
fi
cmake --build "$build" -j"$jobs" --target $(printf 'fuzz_%s ' "${names[@]}") >"$build/build.log" 2>&1 \
  || { grep -E 'error|Error' "$build/build.log" | head -n 30; exit 1; }

mkdir -p "$build/logs"
run_one() {
  local name=$1 corpus=$2
  local work="$build/corpus/$name" findings="$build/findings/$name"
  mkdir -p "$work" "$findings"
  local dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  # A hang is an input that takes over 10 s; memory is capped at 2 GiB.
  ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
  SDL_AUDIODRIVER=dummy \
    "$build/tests/fuzz/fuzz_$name" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$corpus" >"$build/logs/$name.log" 2>&1 || true
}

echo "fuzzing ${names[*]} for ${seconds} s each, ${parallel} at a time"
running=0
for name in "${names[@]}"; do
  run_one "$name" "${corpus_of[$name]}" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-16s %10s %12s %8s %8s  %s\n' target runs exec/s corpus seconds findings
for name in "${names[@]}"; do
  log="$build/logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  units=$(sed -n 's/^stat::new_units_added: *//p' "$log" | tail -n 1)
  took=$(grep -o 'Done [0-9]* runs in [0-9]* second' "$log" | awk '{print $5}' | tail -n 1 || true)
  found=$(ls "$build/findings/$name" 2>/dev/null | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | tr '\n' ' ' || true)
  report=""
  if grep -q 'ERROR: AddressSanitizer' "$log"; then report+="asan "; fi
  if grep -q 'ERROR: LeakSanitizer' "$log"; then report+="leak "; fi
  if grep -q 'runtime error:' "$log"; then report+="ubsan "; fi
  if grep -q -E 'ALARM: working on the last Unit|libFuzzer: timeout' "$log"; then report+="hang "; fi
  if grep -q 'out-of-memory' "$log"; then report+="oom "; fi
  if grep -q 'deadly signal' "$log"; then report+="crash "; fi
  summary="${report:-none}"
  if [ -n "$found" ]; then summary+=" ($found)"; fi
  printf '%-16s %10s %12s %8s %8s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "${units:-?}" "${took:-?}" "$summary"
  if [ -n "$report$found" ] || [ -z "$runs" ]; then status=1; fi
done
exit $status
