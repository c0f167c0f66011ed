#!/usr/bin/env bash
# Bunnymark: runs the bunnymark game under Xvfb with more and more bunnies and
# reports, for each count, the game's Ruby tick time and the lowest simulation
# and render frame rates over the measured seconds; then the largest count at
# which both loops held 60 frames per second. With --profile, the largest such
# count (else the first count given) runs once more under perf and the CPU
# time per frame is split into the
# Ruby side of the simulation step, the pack (the pass walk), the scene
# execution and the rest of the main thread (polling and presenting).
#
#   run_bunnymark.sh DIST_DIR [--seconds S] [--mix] [--shrunk] [--free-edges] [--fractional] [--profile] [COUNT...]
#
# --mix turns every fourth bunny, tints every third and adds solids, borders
# and labels; --shrunk draws the bunny from a 64 x 64 image; --free-edges lets
# bunnies cross the screen's edges by a few pixels instead of holding them
# inside; --fractional gives them velocities in hundredths of a pixel (see
# app/main.rb).
# DIST_DIR is an install folder (build/<dir>/dist, best from a RelWithDebInfo
# build). Counts default to a doubling series from 250. The render loop's
# background sleep is turned off: under Xvfb without a window manager the
# window never gets keyboard focus.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd); shift
seconds=6
profile=0
mix=0
shrunk=0
free_edges=0
fractional=0
counts=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --profile) profile=1; shift ;;
    --mix) mix=1; shift ;;
    --shrunk) shrunk=1; shift ;;
    --free-edges) free_edges=1; shift ;;
    --fractional) fractional=1; shift ;;
    *) counts+=("$1"); shift ;;
  esac
done
[ ${#counts[@]} -gt 0 ] || counts=(250 500 1000 2000 4000 8000 16000 32000)

work=$(mktemp -d /tmp/bunnymark.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -a "$dist" "$work/dist"
cp -a "$here" "$work/game"
rm -f "$work/game/run_bunnymark.sh"

# Runs one count; prints the game's figures as "key value" lines. The
# program's process id goes to "$work/pid" (for the profiler).
run_count() {
  local count=$1
  rm -f "$work/game/bunnymark.txt" "$work/pid"
  (cd "$work/dist" && SDL_AUDIODRIVER=dummy timeout --kill-after=5 $((seconds + 60)) \
    xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" \
    sh -c 'echo $$ > "$0"; exec ./halvane "$1" --bunnies "$2" --seconds "$3" --mix "$4" --shrunk "$5" \
      --free_edges "$6" --fractional "$7" --set renderer.background_sleep 0' \
    "$work/pid" "$work/game" "$count" "$seconds" "$mix" "$shrunk" "$free_edges" "$fractional" > "$work/log.txt" 2>&1) || true
  if [ -f "$work/game/bunnymark.txt" ]; then cat "$work/game/bunnymark.txt"; else echo "failed 1"; fi
}

value() { awk -v k="$1" '$1 == k { print $2 }'; }

printf "%8s %12s %10s %10s %10s %10s\n" bunnies ruby_tick_ms sim_min sim_mean render_min render_mean
best=0
for count in "${counts[@]}"; do
  figures=$(run_count "$count")
  if echo "$figures" | grep -q '^failed'; then
    printf "%8s  (the run did not finish; the end of its log:)\n" "$count"
    tail -n 5 "$work/log.txt"
    continue
  fi
  sim_min=$(echo "$figures" | value simulation_fps_min)
  render_min=$(echo "$figures" | value render_fps_min)
  printf "%8s %12s %10s %10s %10s %10s\n" "$count" "$(echo "$figures" | value ruby_tick_ms)" "$sim_min" \
    "$(echo "$figures" | value simulation_fps_mean)" "$render_min" "$(echo "$figures" | value render_fps_mean)"
  # 59: a one-second window may catch 59 frames of a loop that keeps 60.
  if [ "$sim_min" -ge 59 ] && [ "$render_min" -ge 59 ]; then best=$count; fi
done
echo "largest count with both loops at 60 fps: ${best}"

# The profile runs at the largest count that held, else at the first count
# given (a comparison asks for the split at a count it has already measured).
target=$best
[ "$target" -gt 0 ] || target=${counts[0]}
if [ "$profile" = 1 ] && command -v perf > /dev/null; then
  # Attach once the game is warm, for a window inside its measured seconds.
  window=$((seconds - 2))
  [ "$window" -ge 1 ] || window=1
  rate=499
  run_count "$target" > /dev/null 2>&1 &
  runner=$!
  sleep 5
  pid=$(cat "$work/pid" 2>/dev/null || true)
  if [ -n "$pid" ]; then
    perf record -q -F "$rate" --call-graph dwarf,32768 -p "$pid" -o "$work/perf.data" -- sleep "$window" \
      > /dev/null 2>&1 || true
  fi
  wait "$runner" 2>/dev/null || true
  if [ -s "$work/perf.data" ]; then
    # Samples per thread name: the total, the simulation thread (whose step the
    # compiler may inline, so it is counted by thread), the main thread (which
    # renders) and the GL rasterizer's worker threads (llvmpipe). The main
    # thread is counted by name too: a stack the unwinder cuts short loses
    # its render iteration, not its thread.
    perf report -i "$work/perf.data" --stdio --sort comm -n -g none 2>/dev/null |
      awk '$1 ~ /%$/ { n += $3; if ($4 ~ /^llvmpipe/) gl += $3; if ($4 == "simulation") sim += $3
                       if ($4 == "halvane") main += $3 }
           END { print n + 0, gl + 0, sim + 0, main + 0 }' > "$work/threads"
    read -r samples gl_samples sim_samples main_samples < "$work/threads"
    perf report -i "$work/perf.data" --children --sort symbol -g none --percent-limit 0 --stdio 2>/dev/null |
      awk -v rate="$rate" -v frames="$((window * 60))" -v n="$samples" -v gl="$gl_samples" -v best="$target" \
          -v sim="$sim_samples" -v main="$main_samples" '
        BEGIN { step = n > 0 ? 100 * sim / n : 0; render = n > 0 ? 100 * main / n : 0 }
        $3 == "[.]" && $5 == "-" && $4 == "pack_render_passes" { pack = $1 + 0 }
        $3 == "[.]" && $5 == "-" && $4 == "renderstream_execute" { exec = $1 + 0 }
        END {
          # Inclusive percentages of all samples, taken at `rate` per second of CPU time.
          ms = n / rate * 1000 / frames  # CPU ms of the whole process per 1/60 s
          printf "CPU ms per 1/60 s at %s bunnies (perf, %d samples):\n", best, n
          printf "  simulation thread without the pack (Ruby tick, GC, input, wait) %.3f\n", (step - pack) * ms / 100
          printf "  pack (the pass walk)                                            %.3f\n", pack * ms / 100
          printf "  execute (the scene executor)                                    %.3f\n", exec * ms / 100
          printf "  present (and polling events; the rest of the main thread)      %.3f\n", (render - exec) * ms / 100
          printf "  GL rasterizer threads (llvmpipe), all of them                   %.3f\n", gl / rate * 1000 / frames
        }'
  fi
fi
