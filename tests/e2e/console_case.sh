#!/usr/bin/env bash
# The console over a running game, driven with real X input: the backtick
# opens it, a typed line is evaluated, the backtick closes it. Checks what
# was logged, what the game saw, the history file and two screenshots the
# game took of itself (console open, console closed).
#   console_case.sh DIST_DIR PROBE
# Prints PASS, or FAIL with the program's output, and exits 0 or 1.
set -uo pipefail
dist=$1; probe=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/hvconsole.XXXXXX)
trap '[ -n "${HV_KEEP:-}" ] || rm -rf "$work"' EXIT
copy=$work/copy
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$work/err" "$copy/halvane.out" "$copy/halvane.err"; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 80 "$f"; }
  done
  exit 1
}

HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" 120 "$here/console_driver.sh" "$here/games/console_keys" \
  >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
out=$copy/halvane.out

grep -qF -- '-> $state.answer = 6 * 7' "$out" || fail "the typed line was not echoed"
grep -qF -- '=> 42' "$out" || fail "no => 42"
grep -qF -- 'game sees answer 42' "$out" || fail "the game did not see the answer"
# The only key the game may see is the Escape that quits it (a loaded
# machine may poll its press and release together: then only the release).
seen=$(grep -E 'game (key_down|key_held|key_up|text) ' "$out" | sed 's/.*\] //' | grep -vxE 'game key_(down|held|up) escape' |
  sort -u | tr '\n' ';')
[ -z "$seen" ] || fail "the game saw console keys: $seen"
grep -qF 'game key_up escape' "$out" || fail "the game did not see the Escape that quits it"

history=$copy/logs/console_history.txt
[ -f "$history" ] || fail "no history file"
[ "$(tail -n 1 "$history")" = '$state.answer = 6 * 7' ] || fail "the history's newest line: $(tail -n 1 "$history")"

# The console's black panel over the game's white screen, away from text
# (a screenshot keys out black, the default key colour, to transparent).
open=$copy/game/shots/open.png
closed=$copy/game/shots/closed.png
[ -f "$open" ] && [ -f "$closed" ] || fail "screenshots missing"
black_open=$("$probe" count "$open" 700 250 1100 550 0 0 0 0 | sed -n 's/^count //p')
black_closed=$("$probe" count "$closed" 700 250 1100 550 0 0 0 0 | sed -n 's/^count //p')
[ "${black_open:-0}" -ge 100000 ] || fail "console not on screen while open: ${black_open:-0} black pixels"
[ "${black_closed:-1}" -eq 0 ] || fail "console still on screen after closing: $black_closed black pixels"
echo "PASS (black pixels open $black_open, closed $black_closed)"
