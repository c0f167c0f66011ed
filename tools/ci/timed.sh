#!/usr/bin/env bash
# Runs one step of `make test` and notes how long it took.
#   timed.sh TIMES_FILE LABEL COMMAND...   run COMMAND, print and note its time
#   timed.sh TIMES_FILE --reset            forget the noted times
#   timed.sh TIMES_FILE --summary          print every noted time and the total
# A failing COMMAND still has its time printed; its exit status is kept.
set -uo pipefail
times=$1; shift
case ${1:-} in
  --reset)
    mkdir -p "$(dirname "$times")"
    : >"$times"
    exit 0
    ;;
  --summary)
    echo "== times"
    total=0
    while IFS=$'\t' read -r seconds label; do
      printf '   %-24s %5d s\n' "$label" "$seconds"
      total=$((total + seconds))
    done <"$times"
    printf '   %-24s %5d s\n' "total" "$total"
    exit 0
    ;;
esac
label=$1; shift
start=$(date +%s)
status=0
"$@" || status=$?
seconds=$(( $(date +%s) - start ))
mkdir -p "$(dirname "$times")"
printf '%s\t%s\n' "$seconds" "$label" >>"$times"
if [ "$status" -eq 0 ]; then
  echo "== $label: $seconds s"
else
  echo "== $label: FAILED (status $status) after $seconds s"
fi
exit $status
