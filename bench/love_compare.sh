#!/usr/bin/env bash
# Halvane against LÖVE (a Lua engine on the same SDL2 stack, Debian's `love`),
# side by side in one run, both under Xvfb with the same software OpenGL:
#
# 1. Sprites: for each program the largest count of 32 x 32 bouncing sprites
#    it draws at 60 frames per second, in three scenes, found by searches
#    that alternate run by run between all the scenes and both programs.
#    Ours is bench/bunnymark (Hash sprites moved in Ruby, free to cross the
#    screen's edges, at fractional velocities; it holds when the median of
#    its one-second samples is at least 59 in both the simulation and the
#    render loop); LÖVE's is the yardstick game love-bunnymark (vsync off;
#    it holds when its mean rate over 240 frames is at least 59). The scenes:
#    plain (ours one to one from a 32 x 32 image; LÖVE's best of its three
#    ways: a 48 x 48 image shrunk per draw, a 32 x 32 image one to one
#    (ONE2ONE=1) and a SpriteBatch (BATCH=1)); shrunk (ours from a 64 x 64
#    image; LÖVE's best of the shrunk 48 x 48 image drawn alone and through
#    the SpriteBatch); mix (a quarter turned, a third tinted and see-through,
#    per 20 a solid, per 100 a border and a label; LÖVE's MIX=1). Repeated for
#    each round with the machine's load; the medians and ratios are printed.
# 2. The split of one frame at our count (bench/bunnymark/run_bunnymark.sh
#    --profile: Ruby, pack, execute, present, GL threads).
# 3. Start-up: our program on a game that quits at its first tick, as a
#    developer runs it and as a player does (--production), against LÖVE's
#    love-startup (quits at its first frame), alternated, each timed from its
#    start to its exit with its peak resident memory; medians and ratios.
#
#   love_compare.sh DIST_DIR [--yardsticks DIR] [--rounds R] [--startup-runs N] [--seconds S] [--startup-only]
#
# --startup-only runs section 3 alone.
# DIST_DIR is our install folder (build/default/dist). The yardstick games are
# looked up in DIR (default: ../shared/bench beside the repository, or
# $HV_LOVE_YARDSTICKS). The machine's load moves every figure: compare the two
# programs only within one run, and read the ratios rather than the counts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "$1" && pwd); shift
yardsticks=${HV_LOVE_YARDSTICKS:-$(cd "$here/../.." && pwd)/shared/bench}
rounds=3
startup_runs=9
seconds=5
startup_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --yardsticks) yardsticks=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --startup-runs) startup_runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --startup-only) startup_only=1; shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
# The programs run from other folders: a relative DIR would not be found there.
[ -d "$yardsticks" ] && yardsticks=$(cd "$yardsticks" && pwd)
[ -f "$yardsticks/love-startup/main.lua" ] && { [ "$startup_only" -eq 1 ] || [ -f "$yardsticks/love-bunnymark/main.lua" ]; } \
  || { echo "no yardstick games in $yardsticks" >&2; exit 2; }
"$here/install_bench_packages.sh"

work=$(mktemp -d /tmp/love_compare.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -a "$dist" "$work/dist"
cp -a "$here/bunnymark" "$work/bunnymark"
cp -a "$here/startup" "$work/startup"
xvfb=(xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp")
export SDL_AUDIODRIVER=dummy

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print 0; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Whether our bunnymark holds 60 fps with $1 bunnies in scene $2 (plain,
# shrunk or mix).
ours_holds() {
  rm -f "$work/bunnymark/bunnymark.txt"
  local mix=0 shrunk=0
  [ "$2" = mix ] && mix=1
  [ "$2" = shrunk ] && shrunk=1
  (cd "$work/dist" && timeout --kill-after=5 $((seconds + 60)) "${xvfb[@]}" ./halvane "$work/bunnymark" \
    --bunnies "$1" --seconds "$seconds" --mix "$mix" --shrunk "$shrunk" --free_edges 1 --fractional 1 \
    --set renderer.background_sleep 0 > "$work/ours.log" 2>&1) || true
  [ -f "$work/bunnymark/bunnymark.txt" ] || return 1
  local sim render
  sim=$(awk '$1 == "simulation_fps_seconds" { gsub(",", "\n", $2); print $2 }' "$work/bunnymark/bunnymark.txt" | median)
  render=$(awk '$1 == "render_fps_seconds" { gsub(",", "\n", $2); print $2 }' "$work/bunnymark/bunnymark.txt" | median)
  echo "    ours $2 $1: simulation $sim, render $render fps (medians)" >&2
  awk -v s="$sim" -v r="$render" 'BEGIN { exit !(s >= 59 && r >= 59) }'
}

# Whether LÖVE's bunnymark holds 60 fps with $1 sprites drawn its way $2
# (default, one2one, batch or mix).
love_holds() {
  local fps one2one=0 batch=0 mix=0
  [ "$2" = one2one ] && one2one=1
  [ "$2" = batch ] && batch=1
  [ "$2" = mix ] && mix=1
  fps=$(BUNNIES=$1 FRAMES=240 ONE2ONE=$one2one BATCH=$batch MIX=$mix timeout --kill-after=5 120 "${xvfb[@]}" \
        love "$yardsticks/love-bunnymark" 2>/dev/null | sed -n 's/.*fps=\([0-9.]*\).*/\1/p' | tail -n 1)
  echo "    love $2 $1: ${fps:-none} fps" >&2
  [ -n "$fps" ] && awk -v f="$fps" 'BEGIN { exit !(f >= 59) }'
}

# A search for the largest count that holds, one step per call so that two
# searches can be interleaved: doubling from the start until a count fails,
# then halving the gap until it is within 5 %. State in $work/search.NAME:
# "lo hi next" (hi 0 while no count has failed).
search_init() { echo "0 0 $2" > "$work/search.$1"; }
search_done() {
  local lo hi next
  read -r lo hi next < "$work/search.$1"
  [ "$hi" -gt 0 ] && [ $((hi - lo)) -le $((lo / 20 + 50)) ]
}
search_step() {
  local name=$1 holds=$2 lo hi next
  read -r lo hi next < "$work/search.$name"
  if "$holds" "$next" "$3"; then lo=$next; else hi=$next; fi
  if [ "$hi" -eq 0 ]; then next=$((lo * 2)); else next=$(((lo + hi) / 2)); fi
  [ "$next" -gt 0 ] || next=250
  echo "$lo $hi $next" > "$work/search.$name"
}
search_result() { awk '{ print $1 }' "$work/search.$1"; }

date -u +"started %Y-%m-%d %H:%M UTC"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $(love --version 2>/dev/null | head -n 1)"
if [ "$startup_only" -eq 0 ]; then
echo
echo "== Sprites at 60 fps (rounds: $rounds)"
# Each search is "program scene way": ours draws each scene its one way,
# LÖVE each of its ways; all of them advance by one run in turn.
searches="ours:plain:plain ours:shrunk:shrunk ours:mix:mix love:plain:default love:plain:one2one love:plain:batch love:mix:mix"
for search in $searches; do : > "$work/counts.$search"; done
for round in $(seq 1 "$rounds"); do
  for search in $searches; do
    IFS=: read -r program scene way <<< "$search"
    search_init "$search" $([ "$program" = ours ] && echo 8000 || echo 4000)
  done
  pending=1
  while [ "$pending" = 1 ]; do
    pending=0
    for search in $searches; do
      search_done "$search" && continue
      IFS=: read -r program scene way <<< "$search"
      search_step "$search" "${program}_holds" "$way"
      pending=1
    done
  done
  line="  round $round (load average $(cut -d' ' -f1-3 /proc/loadavg)):"
  for search in $searches; do
    search_result "$search" >> "$work/counts.$search"
    line="$line ${search//:/ } $(search_result "$search");"
  done
  echo "$line"
done
# A scene's LÖVE figure is the best of its ways, round by round, then the median.
love_best() {
  paste "$@" | awk '{ m = $1; for (i = 2; i <= NF; i++) if ($i > m) m = $i; print m }' | median
}
ours=$(median < "$work/counts.ours:plain:plain")
ours_shrunk=$(median < "$work/counts.ours:shrunk:shrunk")
ours_mix=$(median < "$work/counts.ours:mix:mix")
love_plain=$(love_best "$work/counts.love:plain:default" "$work/counts.love:plain:one2one" "$work/counts.love:plain:batch")
love_shrunk=$(love_best "$work/counts.love:plain:default" "$work/counts.love:plain:batch")
love_mix=$(median < "$work/counts.love:mix:mix")
for way in default one2one batch; do
  echo "LÖVE's $way way, median: $(median < "$work/counts.love:plain:$way")"
done
echo "sprites at 60 fps, median, plain (ours 32 x 32 one to one; LÖVE's best way): ours $ours, LÖVE $love_plain, ratio $(ratio "$ours" "$love_plain")"
echo "shrunk (ours from 64 x 64; LÖVE's 48 x 48 drawn alone or batched): ours $ours_shrunk, LÖVE $love_shrunk, ratio $(ratio "$ours_shrunk" "$love_shrunk")"
echo "mix (a quarter turned, a third tinted, solids, borders, labels): ours $ours_mix, LÖVE $love_mix, ratio $(ratio "$ours_mix" "$love_mix")"

echo
echo "== One frame at $ours bunnies"
"$here/bunnymark/run_bunnymark.sh" "$dist" --seconds 6 --free-edges --fractional --profile "$ours" | sed 's/^/  /'
fi

echo
echo "== Start-up to the first tick (ours) or frame (LÖVE) and an orderly quit ($startup_runs runs each, alternated)"
# Timed inside the X session to the millisecond, so the server's own start is
# not counted: wall seconds and peak resident KiB of one run.
timed_run() {
  (cd "$1" && shift && timeout 60 "${xvfb[@]}" bash -c '
    out=$1; shift
    start=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$out.kib" "$@" > "$out.log" 2>&1
    status=$?
    end=$EPOCHREALTIME
    if [ "$status" -eq 0 ] && [ -s "$out.kib" ]; then
      echo "$(awk -v a="$start" -v b="$end" "BEGIN { printf \"%.3f\", b - a }") $(tail -n 1 "$out.kib")" >> "$out"
    else
      { echo "exit status $status:"; tail -n 5 "$out.log"; } > "$out.failure"
    fi
    rm -f "$out.kib" "$out.log"' timed "$@") || true
}
: > "$work/ours_startup"
: > "$work/ours_production_startup"
: > "$work/love_startup"
for run in $(seq 1 "$startup_runs"); do
  timed_run "$work/dist" "$work/ours_startup" ./halvane "$work/startup"
  timed_run "$work/dist" "$work/ours_production_startup" ./halvane "$work/startup" --production
  timed_run "$work" "$work/love_startup" love "$yardsticks/love-startup"
done
# A run that could not start or finish leaves no line; say so rather than
# let a median of fewer runs pass unremarked.
for file in ours_startup ours_production_startup love_startup; do
  done_runs=$(wc -l < "$work/$file")
  if [ "$done_runs" -ne "$startup_runs" ]; then
    echo "  $file: $((startup_runs - done_runs)) of $startup_runs runs failed; the last failure's output:"
    sed 's/^/    /' "$work/$file.failure" 2>/dev/null || echo "    (none: the run was stopped at its time limit)"
  fi
done
love_s=$(awk '{ print $1 }' "$work/love_startup" | median)
love_kib=$(awk '{ print $2 }' "$work/love_startup" | median)
# A developer's run draws the console button, whose first textured draw makes
# a software GL compile its first shader; a player's (--production) does not.
for mode in ours ours_production; do
  label=$([ "$mode" = ours ] && echo "ours (development)" || echo "ours (--production)")
  ours_s=$(awk '{ print $1 }' "$work/${mode}_startup" | median)
  ours_kib=$(awk '{ print $2 }' "$work/${mode}_startup" | median)
  printf "wall, median: %s %.3f s, LÖVE %.3f s, ratio %s\n" "$label" "$ours_s" "$love_s" "$(ratio "$ours_s" "$love_s")"
  printf "peak memory, median: %s %.1f MiB, LÖVE %.1f MiB, ratio %s\n" "$label" \
    "$(awk -v k="$ours_kib" 'BEGIN { print k / 1024 }')" "$(awk -v k="$love_kib" 'BEGIN { print k / 1024 }')" \
    "$(ratio "$ours_kib" "$love_kib")"
done
date -u +"finished %H:%M UTC, load average $(cut -d' ' -f1-3 /proc/loadavg)"
