#!/usr/bin/env bash
# End-to-end cases of the replay and the controller-mapping screen:
#   input_cases.sh record_replay DIST_DIR
#     The game's per-tick log of a run recorded with real input must reappear
#     line for line in its replay and in the replay at --speed 3.
#   input_cases.sh mapping_screen DIST_DIR RENDER_PROBE
#     A fixture game announces an unknown joystick; the screenshot taken after
#     the fade-in must show the engine's picture of a controller, the white
#     page under it and the first question.
# Prints PASS, or FAIL with the reason, and exits 0 or 1.
set -uo pipefail
case_name=$1; dist=$2; probe=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/hvinput.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/copy
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$work/probe" "$copy/record.out" "$copy/replay1.out" "$copy/replay3.out" "$copy/game/rec.txt"; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 40 "$f"; }
  done
  exit 1
}

expect_probe() { grep -qxF -- "$1" "$work/probe" || fail "expected: $1"; }

# The game's per-tick lines up to the tick that saw Escape, after which it quits
# (a run at triple speed may log a tick or two more in its last step).
ticklog() { grep -o 'TICKLOG .*' "$1" | sed '/up=escape/q'; }

case $case_name in
  record_replay)
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 1500 "$here/replay_driver.sh" "$here/games/replay_log" \
      >"$work/out" 2>&1
    [ -f "$copy/game/rec.txt" ] || fail "no recording was saved"
    head -n 1 "$copy/game/rec.txt" | grep -qx 'replay_version 2.0' || fail "rec.txt is not a replay file"
    ticklog "$copy/record.out" >"$work/record.log"
    ticklog "$copy/replay1.out" >"$work/replay1.log"
    ticklog "$copy/replay3.out" >"$work/replay3.log"
    # The recorded run must hold what a person did, or the comparison proves nothing.
    for seen in 'down=a ' 'down=b held=shift' 'held=left' 'click=' 'wheel=0,1' 'wheel=0,-1' 'up=escape'; do
      grep -q -- "$seen" "$work/record.log" || fail "the recorded run never saw: $seen"
    done
    grep -q 'click=[0-9]' "$work/record.log" || fail "the recorded run saw no click"
    lines=$(wc -l <"$work/record.log")
    [ "$lines" -ge 60 ] || fail "only $lines ticks logged while recording"
    diff "$work/record.log" "$work/replay1.log" >"$work/diff1" || fail "the replay differs: $(head -n 20 "$work/diff1")"
    diff "$work/record.log" "$work/replay3.log" >"$work/diff3" || fail "the replay at speed 3 differs: $(head -n 20 "$work/diff3")"
    result="PASS: $lines ticks identical in the recording, the replay and the replay at speed 3"
    ;;
  mapping_screen)
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 480 \
      sh -c "cp -r '$here/games/mapping_screen' game && exec ./halvane game" >"$work/out" 2>&1 || fail "exit status $?"
    shot=$copy/game/shots/mapping.png
    [ -f "$shot" ] || fail "no screenshot of the mapping screen"
    # Picture points (rows from the top): the page, the body, the A (green) and
    # Y (yellow) buttons, a stick cap.
    "$probe" png "$shot" 20 20 640 420 939 417 939 334 486 453 >"$work/probe" || fail "unreadable PNG"
    # "Please press the A button." above the controller: the page there is not all white.
    "$probe" count "$shot" 440 140 840 170 255 255 255 255 >>"$work/probe"
    expect_probe "pixel 20 20 255 255 255 255"
    expect_probe "pixel 640 420 196 198 206 255"
    expect_probe "pixel 939 417 70 160 80 255"
    expect_probe "pixel 939 334 220 190 50 255"
    expect_probe "pixel 486 453 88 90 100 255"
    white=$(sed -n 's/^count //p' "$work/probe")
    [ "${white:-12000}" -le 11500 ] || fail "no question over the picture (${white:-?} of 12000 pixels white)"
    result=PASS
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "$result"
