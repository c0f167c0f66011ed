#!/usr/bin/env bash
# What screenshots cost a running game: runs bench/screenshot under Xvfb
# without screenshots and with one 1280 x 720 screenshot a second, and prints
# for each run the simulation and render frame rates (lowest and median of
# the one-second readings), the longest render frame, the longest gap between
# two ticks, the longest text measurement (of all measured ticks, and of
# those after the first screenshot's second), the longest and the first
# pixel read-back, and the machine's load. The runs alternate, --runs times each.
#
#   run_screenshot_bench.sh DIST_DIR [--seconds S] [--runs N] [--clock LIB] [EVERY...]
#
# DIST_DIR is an install folder (build/<dir>/dist). EVERY is the number of
# ticks between two screenshots (0: none); the default is 0 and 60. The
# render frames are timed by the preloaded bench library libhv_frame_clock.so
# (built beside the benchmarks, DIST_DIR/../bench; --clock names another).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd); shift
seconds=8
runs=1
clock=$dist/../bench/libhv_frame_clock.so
everies=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --clock) clock=$2; shift 2 ;;
    *) everies+=("$1"); shift ;;
  esac
done
[ ${#everies[@]} -gt 0 ] || everies=(0 60)
if [ ! -f "$clock" ]; then
  echo "no frame clock at $clock: build the target hv_frame_clock, or name it with --clock" >&2
  exit 2
fi
clock=$(cd "$(dirname "$clock")" && pwd)/$(basename "$clock")

work=$(mktemp -d /tmp/screenshotbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -a "$dist" "$work/dist"
cp -a "$here" "$work/game"
rm -f "$work/game/run_screenshot_bench.sh" "$work/game/frame_clock.cpp"

value() { awk -v k="$1" '$1 == k { print $2 }'; }

# The render thread's figures between the game's measure_start and
# measure_end: the longest frame (present to present), the longest read-back
# and the first one, in milliseconds.
clock_figures() {
  awk -v from="$1" -v to="$2" '
    $1 == "present" {
      end = $2 + $3 / 1000
      if (last != "" && end >= from && end <= to && (end - last) * 1000 > frame) frame = (end - last) * 1000
      last = end
    }
    $1 == "readback" && $2 >= from && $2 <= to {
      if (first == "") first = $3
      if ($3 > readback) readback = $3
    }
    END { printf "%.1f %.1f %.1f\n", frame, readback, first == "" ? 0 : first }' "$3"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
format="%6s %6s %7s %10s %10s %13s %12s %10s %14s %16s %15s %17s %6s\n"
printf "$format" every shots sim_min sim_median render_min render_median max_frame_ms max_gap_ms \
  max_measure_ms later_measure_ms max_readback_ms first_readback_ms load
for ((r = 0; r < runs; r++)); do
  for every in "${everies[@]}"; do
    rm -rf "$work/game/screenshot_bench.txt" "$work/game/shots" "$work/clock.txt"
    (cd "$work/dist" && SDL_AUDIODRIVER=dummy HV_FRAME_CLOCK_FILE="$work/clock.txt" timeout --kill-after=5 \
      $((seconds + 60)) xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" \
      env LD_PRELOAD="$clock" ./halvane "$work/game" --seconds "$seconds" --every "$every" \
      --set renderer.background_sleep 0 > "$work/log.txt" 2>&1) || true
    if [ ! -f "$work/game/screenshot_bench.txt" ] || [ ! -f "$work/clock.txt" ]; then
      printf "%6s  (the run did not finish; the end of its log:)\n" "$every"
      tail -n 5 "$work/log.txt"
      continue
    fi
    f=$(cat "$work/game/screenshot_bench.txt")
    read -r frame readback first < <(clock_figures "$(echo "$f" | value measure_start)" \
      "$(echo "$f" | value measure_end)" "$work/clock.txt")
    written=$(find "$work/game" -path '*/shots/*.png' | wc -l)
    printf "$format" "$every" "$(echo "$f" | value screenshots)/$written" \
      "$(echo "$f" | value simulation_fps_min)" "$(echo "$f" | value simulation_fps_median)" \
      "$(echo "$f" | value render_fps_min)" "$(echo "$f" | value render_fps_median)" "$frame" \
      "$(echo "$f" | value max_tick_gap_ms)" "$(echo "$f" | value max_calcstringbox_ms)" \
      "$(echo "$f" | value max_calcstringbox_later_ms)" "$readback" "$first" \
      "$(cut -d' ' -f1 /proc/loadavg)"
  done
done
