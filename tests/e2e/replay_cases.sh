#!/usr/bin/env bash
# Recording real input and replaying it:
#   replay_cases.sh record_replay DIST_DIR
# The game's per-tick log of the recorded run must reappear line for line in
# the replay and in the replay at --speed 3. Prints PASS, or FAIL with what
# differs, and exits 0 or 1.
set -uo pipefail
case_name=$1; dist=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/hvreplay.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/copy
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$copy/record.out" "$copy/replay1.out" "$copy/replay3.out" "$copy/game/rec.txt"; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 40 "$f"; }
  done
  exit 1
}

# The game's per-tick lines up to the tick that saw Escape, after which it quits
# (a run at triple speed may log a tick or two more in its last step).
ticklog() { grep -o 'TICKLOG .*' "$1" | sed '/up=escape/q'; }

case $case_name in
  record_replay)
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 180 "$here/replay_driver.sh" "$here/games/replay_log" \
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
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "$result"
