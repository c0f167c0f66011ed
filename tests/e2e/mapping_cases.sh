#!/usr/bin/env bash
# The controller-mapping screen as a player sees it:
#   mapping_cases.sh mapping_screen DIST_DIR RENDER_PROBE
# A fixture game announces an unknown joystick; the screenshot taken after the
# fade-in must show the engine's picture of a controller, the white page under
# it and the first question. Prints PASS, or FAIL with the reason.
set -uo pipefail
case_name=$1; dist=$2; probe=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/hvmapping.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/copy
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$work/probe"; do [ -f "$f" ] && { echo "--- $f"; tail -n 40 "$f"; }; done
  exit 1
}
expect_probe() { grep -qxF -- "$1" "$work/probe" || fail "expected: $1"; }

case $case_name in
  mapping_screen)
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 60 \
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
    ;;
  *)
    echo "FAIL: unknown case $case_name"
    exit 1
    ;;
esac
echo "PASS"
