#!/usr/bin/env bash
# End-to-end cases of rendering, each run with the real program in a fresh
# copy of the install folder on a fixture game under games/; what the
# program wrote is read back with render_probe.
#   render_cases.sh CASE DIST_DIR PROBE
# Prints PASS, or FAIL with the program's output, and exits 0 or 1.
set -uo pipefail
case_name=$1; dist=$2; probe=$3
here=$(cd "$(dirname "$0")" && pwd)
games=$here/games
work=$(mktemp -d /tmp/hvrender.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/copy
# Only the sanitizer build reads this.
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$work/err" "$work/probe"; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 60 "$f"; }
  done
  exit 1
}

# Runs ARGS... (a command line run inside the copy) through run_e2e.sh; sets $status.
run() {
  local seconds=$1
  shift
  HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" "$seconds" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }
expect_probe() { grep -qxF -- "$1" "$work/probe" || fail "render_probe did not report: $1"; }

# The scene of a ready game that draws nothing, after its time stamp: kind 1;
# passes (8): one pass, no screenshot; header: background 230, 230, 230, 255,
# no target, 1280 x 720, not transient, cleared; end of pass (9).
empty_scene=01000000080000000100000000000000e6000000e6000000e6000000ff000000ffffffff00050000d00200000000000001000000
empty_scene=${empty_scene}09000000

case $case_name in
  renderstream_records)
    run 480 ./halvane --set renderstream.filename capture.hvr "$games/quit_after_120"
    expect_status 0
    "$probe" stream "$copy/capture.hvr" >"$work/probe" || fail "no render stream written"
    expect_probe "end exact"
    grep -qE '^records [0-9]{3,} scenes' "$work/probe" || fail "too few records for 120 ticks"
    expect_probe "last scene $empty_scene"
    ;;
  renderstream_off)
    run 480 ./halvane "$games/quit_after_120"
    expect_status 0
    [ -z "$(find "$copy" -name '*.hvr')" ] || fail "a render stream was written without a file name"
    ;;
  screenshot_scene)
    # The screenshot is written below the game directory: run a copy of the game.
    run 480 sh -c "cp -r '$games/screenshot_scene' game && exec ./halvane game"
    expect_status 0
    shot=$copy/game/shots/scene.png
    [ -f "$shot" ] || fail "no screenshot written"
    "$probe" png "$shot" 10 10 200 570 450 560 405 615 625 545 675 545 625 595 >"$work/probe" || fail "unreadable PNG"
    "$probe" count "$shot" 540 100 740 200 255 255 255 255 >>"$work/probe"
    expect_probe "size 1280 720"
    expect_probe "pixel 10 10 0 0 255 0"           # the background, keyed out
    expect_probe "pixel 200 570 255 0 0 255"       # the red solid
    expect_probe "pixel 450 560 0 255 0 255"       # the render target's background
    expect_probe "pixel 405 615 255 255 0 255"     # its solid, at its bottom-left
    expect_probe "pixel 625 545 255 255 255 255"   # the pixel array's first pixel, top-left
    expect_probe "pixel 675 545 0 0 0 255"
    expect_probe "pixel 625 595 0 0 0 255"
    white=$(sed -n 's/^count //p' "$work/probe")
    [ "${white:-0}" -ge 100 ] || fail "the label left only ${white:-0} white pixels"
    # An entry without a key colour keeps every pixel as drawn, black too.
    "$probe" png "$copy/game/shots/checker.png" 10 10 60 10 >"$work/probe" || fail "no plain screenshot"
    expect_probe "size 100 100"
    expect_probe "pixel 10 10 255 255 255 255"
    expect_probe "pixel 60 10 0 0 0 255"
    ;;
  unloadable_images)
    # The game writes sprites/late.png below its folder: run a copy of it.
    run 480 sh -c "cp -r '$games/unloadable_images' game && exec ./halvane game"
    expect_status 0
    log=$copy/logs/unloadable_images.log
    [ -f "$log" ] || fail "no log file at logs/unloadable_images.log"
    ! grep -qF "gave up waiting for the screenshots" "$log" || fail "the game's screenshots never appeared"
    told_about() { grep -nF -- "Image '$1' can't be loaded: " "$log"; }
    line_of() { grep -nF -- "$1" "$log" | cut -d: -f1; }
    # Drawn every tick, each told once: the missing file as such, the other
    # with the decoder's reason.
    [ "$(told_about sprites/missing.png | wc -l)" -eq 1 ] &&
      told_about sprites/missing.png | grep -qF "can't be loaded: no such file." ||
      fail "sprites/missing.png was not told once as missing"
    [ "$(told_about sprites/broken.png | wc -l)" -eq 1 ] || fail "sprites/broken.png was not told once"
    ! told_about sprites/broken.png | grep -qF "no such file" || fail "sprites/broken.png was told missing"
    # In the words of the renderer's own decoder, the patched one: a program
    # that took the image decoder from a shared library says "unknown image type".
    told_about sprites/broken.png | grep -qF "can't be loaded: Image not of any known type, or corrupt." ||
      fail "sprites/broken.png was not told by the renderer's own decoder: $(told_about sprites/broken.png)"
    # sprites/late.png: told missing before it was written, then told again
    # once it had loaded and was damaged, and no more.
    for line in "late.png written" "late.png damaged"; do
      [ "$(grep -cF -- "$line" "$log")" -eq 1 ] || fail "not logged exactly once: $line"
    done
    late=$(told_about sprites/late.png)
    [ "$(echo "$late" | wc -l)" -eq 2 ] || fail "sprites/late.png was not told twice: $late"
    first=$(echo "$late" | head -n 1); second=$(echo "$late" | tail -n 1)
    case $first in *"no such file.") ;; *) fail "sprites/late.png was not first told missing: $first" ;; esac
    case $second in *"no such file.") fail "sprites/late.png damaged was told missing: $second" ;; esac
    [ "${first%%:*}" -lt "$(line_of "late.png written")" ] && [ "${second%%:*}" -gt "$(line_of "late.png damaged")" ] ||
      fail "sprites/late.png was told out of order: $late"
    # Nothing else: not the good image, the render target, the pixel array,
    # nor what the game only measured or loaded itself.
    told=$(grep -c "can't be loaded" "$log")
    [ "$told" -eq 4 ] || fail "$told images told, expected 4"
    # The fallback picture stands in for the missing sprite; late.png drew its own pixels.
    "$probe" png "$copy/game/shots/missing.png" 0 0 255 255 20 20 20 5 5 20 >"$work/probe" || fail "no screenshot"
    "$probe" png "$copy/game/shots/late.png" 10 10 >>"$work/probe" || fail "no screenshot of late.png"
    for pixel in "0 0 255 0 0 255" "255 255 255 0 0 255" "20 20 0 0 0 255" "20 5 255 255 255 255" \
                 "5 20 255 255 255 255" "10 10 0 200 0 255"; do
      expect_probe "pixel $pixel"
    done
    ;;
  *)
    echo "FAIL: unknown case $case_name"
    exit 1
    ;;
esac
echo "PASS"
