#!/usr/bin/env bash
# What screenshots cost a running game: runs bench/screenshot under Xvfb
# without screenshots and with one 1280 x 720 screenshot a second, and prints
# the lowest and mean simulation and render frame rates, the longest gap
# between two ticks and the longest text measurement of each run (and of
# its ticks after the first screenshot), with the machine's load. The runs alternate, --runs times each.
#
#   run_screenshot_bench.sh DIST_DIR [--seconds S] [--runs N] [EVERY...]
#
# DIST_DIR is an install folder (build/<dir>/dist). EVERY is the number of
# ticks between two screenshots (0: none); the default is 0 and 60.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd); shift
seconds=8
runs=1
everies=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) everies+=("$1"); shift ;;
  esac
done
[ ${#everies[@]} -gt 0 ] || everies=(0 60)

work=$(mktemp -d /tmp/screenshotbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -a "$dist" "$work/dist"
cp -a "$here" "$work/game"
rm -f "$work/game/run_screenshot_bench.sh"

value() { awk -v k="$1" '$1 == k { print $2 }'; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
printf "%6s %6s %8s %9s %10s %11s %11s %15s %16s %6s\n" every shots sim_min sim_mean render_min render_mean max_gap_ms \
  max_measure_ms later_measure_ms load
for ((r = 0; r < runs; r++)); do
  for every in "${everies[@]}"; do
    rm -rf "$work/game/screenshot_bench.txt" "$work/game/shots"
    (cd "$work/dist" && SDL_AUDIODRIVER=dummy timeout --kill-after=5 $((seconds + 60)) \
      xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" \
      ./halvane "$work/game" --seconds "$seconds" --every "$every" --set renderer.background_sleep 0 \
      > "$work/log.txt" 2>&1) || true
    if [ ! -f "$work/game/screenshot_bench.txt" ]; then
      printf "%6s  (the run did not finish; the end of its log:)\n" "$every"
      tail -n 5 "$work/log.txt"
      continue
    fi
    f=$(cat "$work/game/screenshot_bench.txt")
    written=$(find "$work/game" -path '*/shots/*.png' | wc -l)
    printf "%6s %6s %8s %9s %10s %11s %11s %15s %16s %6s\n" "$every" "$(echo "$f" | value screenshots)/$written" \
      "$(echo "$f" | value simulation_fps_min)" "$(echo "$f" | value simulation_fps_mean)" \
      "$(echo "$f" | value render_fps_min)" "$(echo "$f" | value render_fps_mean)" \
      "$(echo "$f" | value max_tick_gap_ms)" "$(echo "$f" | value max_calcstringbox_ms)" \
      "$(echo "$f" | value max_calcstringbox_later_ms)" \
      "$(cut -d' ' -f1 /proc/loadavg)"
  done
done
