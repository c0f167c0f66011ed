#!/usr/bin/env bash
# The longest step around a game's first sound: runs the program on the
# first-sound game (bench/first_sound) with SDL's dummy audio driver under a
# virtual display, RUNS times at rest and RUNS times with every core busy
# (tools/ci/busy.sh), alternated, and prints for each the median and the
# largest of the game's own figures: the longest gap between two tick starts
# around its first sound, and the longest among its other ticks.
#   bench/first_sound/run.sh DIST_DIR [RUNS]     (DIST_DIR: build/default/dist; RUNS: 9)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
dist=$(cd "$1" && pwd)
runs=${2:-9}
work=$(mktemp -d /tmp/first_sound.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -a "$dist" "$work/dist"
cp -a "$here" "$work/game"
mkdir -p "$work/game/sounds"
cp "$root/tests/audio/fixtures/tone_s16_mono.wav" "$work/game/sounds/tone.wav"

one_run() {
  (cd "$work/dist" && SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a "$@" ./halvane "$work/game" 2>&1) |
    awk '/first_sound around_ms/ { for (i = 1; i < NF; i++) { if ($i == "around_ms") a = $(i + 1)
                                                              if ($i == "elsewhere_ms") e = $(i + 1) }
                                   print a, e }' | tail -n 1
}
# The median and the largest of column $1 of a file.
summary() {
  sort -n -k"$1" "$2" | awk -v c="$1" '{ v[NR] = $c } END { if (NR == 0) { print "no runs"; exit }
    printf "median %.1f ms, largest %.1f ms (%d runs)\n", v[int((NR + 1) / 2)], v[NR], NR }'
}
: >"$work/rest"
: >"$work/busy"
for run in $(seq 1 "$runs"); do
  one_run >>"$work/rest"
  one_run "$root/tools/ci/busy.sh" >>"$work/busy"
done
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for load in rest busy; do
  echo "$load: around the first sound: $(summary 1 "$work/$load")"
  echo "$load: other ticks:            $(summary 2 "$work/$load")"
done
