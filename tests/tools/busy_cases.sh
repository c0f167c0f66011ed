#!/usr/bin/env bash
# tools/ci/busy.sh: the command gets the busy processes beside it and its own
# exit status back, and no busy process outlives the script, however it ends.
#   busy_cases.sh BUSY_SH
# Prints PASS, or FAIL with the reason, and exits 0 or 1.
set -uo pipefail
busy=$1
work=$(mktemp -d /tmp/hvbusy.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

running() {
  local p
  for p in "$@"; do kill -0 "$p" 2>/dev/null && return 0; done
  return 1
}

# Waits (at most a minute) until FILE has been written by the command.
written() {
  local waited=0
  until [ -s "$1" ]; do
    [ "$waited" -ge 600 ] && fail "the command never wrote $1"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# The command that reports what it sees: the busy processes and itself, then
# waits to be ended.
report='echo "$BUSY_PIDS" >"$1.tmp" && mv "$1.tmp" "$1"; echo $$ >"$2.tmp" && mv "$2.tmp" "$2"'

# Ends by itself: its status comes back, and the busy processes, which ran
# while it did, are gone once the script returns.
BUSY_CORES=3 "$busy" sh -c "$report"'; for p in $BUSY_PIDS; do kill -0 $p || exit 9; done; exit 7' \
  sh "$work/pids" "$work/command" 2>"$work/err"
status=$?
[ "$status" -eq 7 ] || fail "exit status $status, not the command's 7 ($(cat "$work/err"))"
read -r -a pids <"$work/pids"
[ "${#pids[@]}" -eq 3 ] || fail "BUSY_CORES=3 gave ${#pids[@]} busy processes"
running "${pids[@]}" && fail "busy processes still run after the command ended: ${pids[*]}"

# Interrupted (Ctrl+C) or terminated while the command runs: the command is
# ended too, and the script says how it ended. Job control keeps the
# interrupt from being ignored, as it would be for a background job.
set -m
for signal in INT:130 TERM:143; do
  rm -f "$work/pids" "$work/command"
  BUSY_CORES=2 "$busy" sh -c "$report; exec sleep 300" sh "$work/pids" "$work/command" 2>/dev/null &
  script=$!
  written "$work/pids"
  written "$work/command"
  kill -s "${signal%:*}" "$script"
  wait "$script"
  status=$?
  [ "$status" -eq "${signal#*:}" ] || fail "after $signal the exit status is $status"
  read -r -a pids <"$work/pids"
  running "${pids[@]}" && fail "busy processes still run after ${signal%:*}: ${pids[*]}"
  running "$(cat "$work/command")" && fail "the command still runs after ${signal%:*}"
done

# Killed outright, the script runs no trap: the busy processes notice that it
# is gone and end by themselves.
set +m
rm -f "$work/pids" "$work/command"
BUSY_CORES=2 "$busy" sh -c "$report; exec sleep 300" sh "$work/pids" "$work/command" 2>/dev/null &
script=$!
written "$work/pids"
written "$work/command"
{
  kill -KILL "$script"
  wait "$script"
} 2>/dev/null
read -r -a pids <"$work/pids"
waited=0
while running "${pids[@]}"; do
  [ "$waited" -ge 600 ] && fail "busy processes outlived the killed script: ${pids[*]}"
  sleep 0.1
  waited=$((waited + 1))
done
kill "$(cat "$work/command")" 2>/dev/null

# Nothing to run, or a count that is no number: the usage, and no process.
"$busy" 2>"$work/err"
[ $? -eq 2 ] && grep -q usage "$work/err" || fail "without a command: $(cat "$work/err")"
BUSY_CORES=many "$busy" true 2>"$work/err"
[ $? -eq 2 ] && grep -q BUSY_CORES "$work/err" || fail "with BUSY_CORES=many: $(cat "$work/err")"
echo PASS
