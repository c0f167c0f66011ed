#!/usr/bin/env bash
# The console's cost: runs bench/console under Xvfb with the console open over
# a full log while the game prints N lines a tick, and prints the console's
# own time per tick (its step: drawing and input; and taking in the log
# lines) with the lowest and mean simulation and render frame rates.
#
#   run_console_bench.sh DIST_DIR [--seconds S] [LINES_PER_TICK...]
#
# DIST_DIR is an install folder (build/<dir>/dist, best from a RelWithDebInfo
# build). Lines per tick default to 0 and 50. Each count runs with the
# console open, then closed, then closed while the game draws as much text
# as a full console page itself: what the text alone costs the renderer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd); shift
seconds=6
counts=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    *) counts+=("$1"); shift ;;
  esac
done
[ ${#counts[@]} -gt 0 ] || counts=(0 50)

work=$(mktemp -d /tmp/consolebench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -a "$dist" "$work/dist"
cp -a "$here" "$work/game"
rm -f "$work/game/run_console_bench.sh"

value() { awk -v k="$1" '$1 == k { print $2 }'; }

printf "%6s %8s %10s %14s %12s %8s %9s %10s %11s\n" lines console log_lines console_step_ms add_text_ms sim_min \
  sim_mean render_min render_mean
for run in "${counts[@]/%/:1}" "${counts[@]/%/:0}" "${counts[@]/%/:text}"; do
  lines=${run%:*}
  open=${run#*:}
  labels=0
  if [ "$open" = text ]; then open=0; labels=1; fi
  rm -f "$work/game/console_bench.txt"
  (cd "$work/dist" && SDL_AUDIODRIVER=dummy timeout --kill-after=5 $((seconds + 60)) \
    xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" \
    ./halvane "$work/game" --seconds "$seconds" --lines "$lines" --console "$open" --labels "$labels" --set renderer.background_sleep 0 \
    > "$work/log.txt" 2>&1) || true
  if [ ! -f "$work/game/console_bench.txt" ]; then
    printf "%6s  (the run did not finish; the end of its log:)\n" "$lines"
    tail -n 5 "$work/log.txt"
    continue
  fi
  f=$(cat "$work/game/console_bench.txt")
  printf "%6s %8s %10s %14s %12s %8s %9s %10s %11s\n" "$lines" "$([ "$open" = 1 ] && echo open || { [ "$labels" = 1 ] && echo game_txt || echo closed; })" \
    "$(echo "$f" | value log_lines)" \
    "$(echo "$f" | value console_step_ms)" "$(echo "$f" | value add_text_ms_per_tick)" \
    "$(echo "$f" | value simulation_fps_min)" "$(echo "$f" | value simulation_fps_mean)" \
    "$(echo "$f" | value render_fps_min)" "$(echo "$f" | value render_fps_mean)"
done
