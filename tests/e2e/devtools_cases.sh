#!/usr/bin/env bash
# End-to-end cases of the developer tools, each with the real program in a
# fresh copy of the install folder on a fixture game under games/.
#   devtools_cases.sh CASE DIST_DIR PROBE
# Prints PASS, or FAIL with the program's output, and exits 0 or 1.
set -uo pipefail
case_name=$1; dist=$2; probe=$3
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

# Runs ARGS... through run_e2e.sh; sets $status.
run() {
  local seconds=$1
  shift
  HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" "$seconds" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

# Each fixed text must appear in FILE on a later line than the one before.
in_order() {
  local file=$1 from=0 line text
  shift
  for text in "$@"; do
    line=$(tail -n +$((from + 1)) "$file" | grep -n -F -m 1 -- "$text" | cut -d: -f1)
    [ -n "$line" ] || fail "missing (after line $from of $(basename "$file")): $text"
    from=$((from + line))
  done
}

note=""
case $case_name in
  console_keys)
    # The backtick opens the console over the running game, a typed line is
    # evaluated, the backtick closes it: what was logged, what the game saw,
    # the history file, and two screenshots the game took of itself.
    run 480 "$here/console_driver.sh" "$here/games/console_keys"
    [ "$status" -eq 0 ] || fail "exit status $status"
    out=$copy/halvane.out
    in_order "$out" 'open shot taken' '-> $state.answer = 6 * 7' '=> 42' 'game sees answer 42' 'closed shot taken'
    # The only key the game may see is the Escape that quits it (a loaded
    # machine may poll its press and release together: then only the release).
    seen=$(grep -E 'game (key_down|key_held|key_up|text) ' "$out" | sed 's/.*\] //' |
      grep -vxE 'game key_(down|held|up) escape' | sort -u | tr '\n' ';')
    [ -z "$seen" ] || fail "the game saw console keys: $seen"
    grep -qF 'game key_up escape' "$out" || fail "the game did not see the Escape that quits it"

    history=$copy/logs/console_history.txt
    [ -f "$history" ] || fail "no history file"
    [ "$(tail -n 1 "$history")" = '$state.answer = 6 * 7' ] || fail "the history's newest line: $(tail -n 1 "$history")"

    # The console's black panel over the game's white screen, away from text
    # (the screenshots name no key colour, so black stays opaque).
    open=$copy/game/shots/open.png
    closed=$copy/game/shots/closed.png
    [ -f "$open" ] && [ -f "$closed" ] || fail "screenshots missing"
    black_open=$("$probe" count "$open" 700 250 1100 550 0 0 0 255 | sed -n 's/^count //p')
    black_closed=$("$probe" count "$closed" 700 250 1100 550 0 0 0 255 | sed -n 's/^count //p')
    [ "${black_open:-0}" -ge 100000 ] || fail "console not on screen while open: ${black_open:-0} black pixels"
    [ "${black_closed:-1}" -eq 0 ] || fail "console still on screen after closing: $black_closed black pixels"
    note="(black pixels with the console open: $black_open, closed: $black_closed)"
    ;;
  paused_by_error_line)
    # After an exception in tick, and after a syntax error found on reload,
    # a line over the paused game names the file while the console is off
    # screen; it goes once the fix loads. Read from the recorded scenes:
    # one letter per scene, repeats squeezed, scenes without any left out.
    run 480 "$here/halvane_driver.sh" error_line "$here/games/paused_by_error" "$probe"
    [ "$status" -eq 0 ] || fail "exit status $status"
    "$probe" texts "$copy/capture.hvr" "Paused by an error in app/step.rb" "Paused by an error in app/main.rb" \
      "Press CTRL+g or ESCAPE to clear the prompt." "game ticking" >"$work/scenes" || fail "no render stream"
    # s: the line naming step.rb, m: naming main.rb, g: the game drawing,
    # !: the line together with the console or the game.
    seen=$(awk '{
        s = substr($0, 1, 1) == "1"; m = substr($0, 2, 1) == "1"
        c = substr($0, 3, 1) == "1"; g = substr($0, 4, 1) == "1"
        if ((s || m) && (c || g || (s && m))) print "!"
        else if (s) print "s"
        else if (m) print "m"
        else if (g) print "g"
      }' "$work/scenes" | tr -d '\n' | tr -s 'smg!')
    [ "$seen" = "gsmg" ] || fail "scenes in order: $seen (expected gsmg)"
    grep -qF "Paused by an error in app/step.rb: save the fix to go on, or press \` (backtick) to see the error." \
      "$copy/capture.hvr" || fail "the line's text differs"
    note="($(wc -l <"$work/scenes") scenes)"
    ;;
  test_runner_mixed)
    run 480 ./halvane "$here/games/test_runner" --test app/tests_mixed.rb
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    out=$work/out
    in_order "$out" '* TEST: tarvik.test.start has been invoked.' \
      '** Running: test_forgot_the_assert' 'I found a test method called :test_forgot_the_assert. But it needs to have' \
      '** Running: test_makes_no_assertion' 'Inconclusive.' \
      '** Running: test_score_counts_hits' 'Passed.' \
      '** Running: test_score_is_wrong_on_purpose' 'Failed.' \
      '** Summary' '*** Passed' '1 test(s) passed.' '**** :test_score_counts_hits' \
      '*** Inconclusive' '1 test(s) inconclusive.' '**** :test_makes_no_assertion' \
      '*** Failed' '1 test(s) failed.' '**** Test name: :test_score_is_wrong_on_purpose' 'actual:' '20' \
      'did not equal' 'expected:' '25' 'two hits' 'Quit requested'
    ;;
  test_runner_passing)
    run 480 ./halvane "$here/games/test_runner" --test app/tests_passing.rb
    [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
    in_order "$work/out" '2 test(s) passed.' '0 test(s) inconclusive.' '0 test(s) failed.' 'Quit requested'
    ;;
  *)
    echo "FAIL: unknown case $case_name"
    exit 1
    ;;
esac
echo "PASS ${note:-}"
