#!/usr/bin/env bash
# Runs a command while every core is busy with other work, as on a CI machine
# shared with other builds:
#   tools/ci/busy.sh COMMAND [ARG...]      e.g. tools/ci/busy.sh make test
# One spinning process per core (BUSY_CORES=N for another count) runs from
# before COMMAND starts until it ends; they are ended by their process ids
# when COMMAND ends, fails, or this script is interrupted (Ctrl+C) or
# terminated. Each one also ends by itself once this script is gone, so not
# even a kill -9 of the script leaves them spinning. COMMAND sees their ids in
# BUSY_PIDS. The exit status is COMMAND's (130 after Ctrl+C, 143 after TERM).
set -u
if [ $# -eq 0 ]; then
  echo "usage: tools/ci/busy.sh COMMAND [ARG...]" >&2
  exit 2
fi
cores=${BUSY_CORES:-$(nproc)}
case $cores in
  '' | *[!0-9]*)
    echo "busy.sh: BUSY_CORES must be a number, not '$cores'" >&2
    exit 2
    ;;
esac

# Job control: COMMAND and each busy process get a process group of their
# own, so that Ctrl+C reaches this script, which hands it to COMMAND's whole
# group (as the terminal would have) after ending the busy processes.
set -m
busy_pids=()
stop_busy() {
  [ ${#busy_pids[@]} -eq 0 ] && return
  kill "${busy_pids[@]}" 2>/dev/null
  wait "${busy_pids[@]}" 2>/dev/null
  busy_pids=()
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

owner=$$
for _ in $(seq "$cores"); do
  # Spins; looks about ten times a second whether this script still runs.
  (
    while kill -0 "$owner" 2>/dev/null; do
      for ((i = 0; i < 20000; i++)); do :; done
    done
  ) &
  busy_pids+=($!)
done
export BUSY_PIDS="${busy_pids[*]}"
echo "busy.sh: $cores busy processes ($BUSY_PIDS) while: $*" >&2

"$@" &
command_pid=$!
forward() {
  stop_busy
  kill -s "$1" -- "-$command_pid" 2>/dev/null
  wait "$command_pid" 2>/dev/null
  exit "$2"
}
trap 'forward INT 130' INT
trap 'forward TERM 143' TERM HUP
wait "$command_pid"
exit $?
