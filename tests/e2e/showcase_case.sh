#!/usr/bin/env bash
# The bundled default game, mygame, as a new user sees it: it draws every
# kind of primitive, takes a screenshot of itself at tick 70 (asked for by
# an --eval file that sets $showcase_screenshot) and quits; the screenshot
# must match the picture kept in expected/showcase.png.
#   showcase_case.sh DIST_DIR PROBE
# Prints PASS, or FAIL with the program's output, and exits 0 or 1. A
# differing screenshot is kept as showcase_actual.png in the working
# directory; with HV_UPDATE_EXPECTED=1 it replaces the expected picture.
set -uo pipefail
dist=$1; probe=$2
here=$(cd "$(dirname "$0")" && pwd)
expected=$here/expected/showcase.png
work=$(mktemp -d /tmp/hvshowcase.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/copy
# Only the sanitizer build reads this.
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# Rendering is deterministic on one machine; the slack only absorbs a
# renderer that rounds an edge differently. A missing primitive changes far
# more pixels than this.
channel_tolerance=8
max_differing_pixels=50

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$work/err" "$work/probe"; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 60 "$f"; }
  done
  exit 1
}

# The game is copied so that the screenshot lands below its own directory.
HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 480 sh -c \
  "cp -r mygame game && echo '\$showcase_screenshot = { tick: 70, path: \"shots/showcase.png\" }' >game/capture.rb \
   && exec ./halvane game --eval capture.rb" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
grep -qF "EXCEPTION" "$work/out" && fail "the game raised"
shot=$copy/game/shots/showcase.png
[ -f "$shot" ] || fail "no screenshot written"

if [ "${HV_UPDATE_EXPECTED:-}" = "1" ]; then
  cp "$shot" "$expected"
  echo "PASS (expected picture updated)"
  exit 0
fi

"$probe" compare "$expected" "$shot" "$channel_tolerance" >"$work/probe" || fail "unreadable PNG"
result=$(cat "$work/probe")
case $result in
  same) ;;
  "differ "[0-9]*)
    count=$(echo "$result" | cut -d' ' -f2)
    if [ "$count" -gt "$max_differing_pixels" ]; then
      cp "$shot" "$PWD/showcase_actual.png"
      fail "$result (the screenshot is kept as $PWD/showcase_actual.png)"
    fi
    ;;
  *)
    cp "$shot" "$PWD/showcase_actual.png"
    fail "$result"
    ;;
esac
echo "PASS"
