#!/usr/bin/env bash
# End-to-end cases of the native host, each run on a fixture game under
# games/ with the real program in a fresh copy of the install folder.
#   host_cases.sh CASE DIST_DIR
# Prints PASS, or FAIL with the program's output, and exits 0 or 1.
set -uo pipefail
case_name=$1; dist=$2
here=$(cd "$(dirname "$0")" && pwd)
games=$here/games
work=$(mktemp -d /tmp/hvhost.XXXXXX)
trap 'rm -rf "$work"' EXIT
copy=$work/copy
# Only the sanitizer build reads this.
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$work/err" "$copy/halvane.out" "$copy/halvane.err"; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 80 "$f"; }
  done
  exit 1
}

# Runs PROGRAM ARGS... through run_e2e.sh; sets $status.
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

# A run of tests that pass over a game that did not load: the summary says why it fails.
summary_says_not_loaded() {
  in_order "$work/out" "*** Passed" "1 test(s) passed." "*** Failed" "0 test(s) failed." \
    "**** The game did not load: $1"
}

expect_status() { [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"; }

case $case_name in
  quit_after_120)
    run 480 ./halvane "$games/quit_after_120"
    expect_status 0
    in_order "$work/out" "Game ID: quit_after_120" "load_status~ set to ~:ready~" "Quit requested (120)" \
      "Logging shutting down"
    [ "$(tail -n 1 "$work/out" | grep -c 'Logging shutting down')" -eq 1 ] || fail "the log does not end the output"
    # The start-up frame is shown without waiting for vsync; the frames after it wait again.
    fps=$(sed -n 's/.*render fps \([0-9]*\)$/\1/p' "$work/out" | head -n 1)
    [ -n "$fps" ] || fail "the game did not log the render frame rate"
    [ "$fps" -le 80 ] || fail "render frames at $fps per second: vsync is off after the start-up frame"
    ;;
  integer_division)
    run 480 ./halvane "$games/quit_after_120"
    expect_status 0
    grep -qF "1 / 4 is 0.25" "$work/out" || fail "game code did not see 1 / 4 == 0.25"
    ;;
  missing_game_directory)
    # A game directory that is not there, and a file named in place of the folder.
    : >"$work/main.rb"
    for row in "/nonexistent/halvane-game|not found: it does not exist" \
               "$work/main.rb|unsupported: it is a file, not a folder (name the folder that holds app/main.rb)"; do
      game=${row%%|*} reason=${row#*|}
      expected=$(printf '\n\nStartup failure!:\nCouldn'"'"'t mount '"'"'%s'"'"' directory: %s\n\nEND' "$game" "$reason")
      expected=${expected%END}
      # With a display, but told not to wait on anyone.
      run 480 ./halvane --set renderer.start_headless true "$game"
      expect_status 1
      [ "$(cat "$work/err"; printf END)" = "${expected}END" ] || fail "the report differs (headless): $game"
      # No display at all.
      run 480 env -u DISPLAY SDL_VIDEODRIVER=offscreen ./halvane "$game"
      expect_status 1
      [ "$(cat "$work/err"; printf END)" = "${expected}END" ] || fail "the report differs (no display): $game"
    done
    ;;
  command_line_answers)
    # Answered by the program itself, before any window or game.
    run 480 ./halvane --help
    expect_status 0
    grep -qE '^  --record \[--seed N\] ' "$work/out" || fail "--help does not list --record"
    [ ! -s "$work/err" ] || fail "--help wrote to standard error"
    run 480 ./halvane mygame --version
    expect_status 0
    grep -qxE 'halvane [0-9]+\.[0-9]+\.[0-9]+ \(git ([0-9a-f]{40}|unknown)\)' "$work/out" || fail "--version printed: $(cat "$work/out")"
    run 480 ./halvane --hlep mygame
    expect_status 2
    [ ! -s "$work/out" ] || fail "an unknown option wrote to standard output"
    in_order "$work/err" "halvane: unknown option '--hlep'" "Usage: halvane"
    grep -qF "Game ID" "$work/err" && fail "a game started"
    # A script and tests in one run: the tests would never run, and a failing
    # one would end the run with status 0.
    for options in "--eval app/tests_passing.rb --no-tick --test app/tests_mixed.rb" \
                   "--test app/tests_mixed.rb --eval app/tests_passing.rb --no-tick"; do
      run 480 ./halvane "$games/test_runner" $options
      expect_status 2
      [ ! -s "$work/out" ] || fail "$options: wrote to standard output"
      in_order "$work/err" "halvane: --eval and --test cannot be used together" "Usage: halvane"
      grep -qF "Game ID" "$work/err" && fail "$options: a game started"
    done
    ;;
  no_main_rb)
    # A game folder without app/main.rb: the log names the folder the engine looked in.
    run 480 "$here/halvane_driver.sh" until "$games/no_main_rb" "There is no app/main.rb in the game folder"
    expect_status 0
    in_order "$copy/halvane.out" "Game ID: no_main_rb" "* ERROR: There is no app/main.rb in the game folder." \
      "The engine looked for app/main.rb (and app/main.rbc) in $games/no_main_rb."
    ;;
  no_tick)
    run 480 "$here/halvane_driver.sh" until "$games/no_tick" "defines no ~tick~ method"
    expect_status 0
    in_order "$copy/halvane.out" "load_status~ set to ~:ready~" "* ERROR: app/main.rb defines no ~tick~ method." \
      "** Did you mean?" "*** :tik"
    ;;
  unusable_fonts)
    # Made from the default font: a collection, a WOFF, one cut short, one whose outlines are gone.
    cp -r "$games/unusable_fonts" "$work/game"
    mkdir -p "$work/game/fonts"
    font=$dist/font.ttf
    { printf 'ttcf'; cat "$font"; } >"$work/game/fonts/collection.ttc"
    { printf 'wOFF'; tail -c +5 "$font"; } >"$work/game/fonts/web.woff"
    head -c 20000 "$font" >"$work/game/fonts/damaged.ttf"
    python3 -c 'import sys; b = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(b.replace(b"glyf", b"gxyf", 1))' \
      "$font" "$work/game/fonts/no_outlines.ttf"
    run 480 ./halvane "$work/game"
    expect_status 0
    for line in "Font 'fonts/collection.ttc' can't be used: it is a font collection (.ttc)" \
                "Font 'fonts/web.woff' can't be used: it is a WOFF web font; convert it to .ttf or .otf." \
                "Font 'fonts/damaged.ttf' can't be used: it is damaged: its tables do not fit the file." \
                "Font 'fonts/no_outlines.ttf' can't be used: it has no glyph outlines (no glyf or CFF table)."; do
      [ "$(grep -cF "$line" "$work/out")" -eq 1 ] || fail "not logged exactly once: $line"
    done
    grep -qF "The default font stands in." "$work/out" || fail "the log does not say what stands in"
    ;;
  option_file_paths)
    # Absolute, inside the game folder: found and run.
    run 480 ./halvane "$games/test_runner" --test "$games/test_runner/app/tests_passing.rb"
    expect_status 0
    grep -qF "File does not exist" "$work/out" && fail "the absolute path inside the game was not found"
    # From the working directory, inside the game folder: found and run.
    run 480 bash -c "cp -r '$games/test_runner' mine && exec ./halvane mine --test mine/app/tests_passing.rb"
    expect_status 0
    grep -qF "File does not exist" "$work/out" && fail "the path from the working directory was not found"
    # Missing: the message names the folder it looked in.
    for option in --eval --test; do
      run 480 ./halvane "$games/test_runner" $option /nowhere/e.rb --no-tick
      expect_status 1
      grep -qF "File does not exist: /nowhere/e.rb (looked for it in the game folder $games/test_runner;" "$work/out" ||
        fail "$option: the folder looked in is not named"
    done
    run 480 "$here/halvane_driver.sh" until "$games/runs_forever" "File does not exist" --replay none.txt
    expect_status 0
    grep -qF "File does not exist: none.txt (looked for it in the game folder $games/runs_forever;" "$copy/halvane.out" ||
      fail "--replay: the folder looked in is not named"
    ;;
  option_file_size)
    # Sparse files, as large as they say but cheap. A replay of exactly 32 MiB
    # passes the size check (and is then refused for what it holds); one byte
    # more is refused for its size.
    cp -r "$games/runs_forever" "$work/game"
    truncate -s 32M "$work/game/exact.txt"
    truncate -s $((32 * 1024 * 1024 + 1)) "$work/game/over.txt"
    truncate -s 1G "$work/game/huge.txt"
    truncate -s 1G "$work/game/huge.rb"
    run 480 "$here/halvane_driver.sh" until "$work/game" "exact\.txt is not compatible" --replay exact.txt
    grep -qF "The replay file exact.txt is not compatible" "$copy/halvane.out" || fail "exact.txt: no outcome was logged"
    grep -qF "replays of more than" "$copy/halvane.out" && fail "a replay of exactly 32 MiB was refused for its size"
    # Read once: the program's reads in all come to the file and a few MiB more, not twice the file.
    read_bytes=$(sed -n 's/^rchar: //p' "$copy/halvane.io")
    [ -n "$read_bytes" ] || fail "exact.txt: the program's read count was not taken"
    [ "$read_bytes" -ge $((32 * 1024 * 1024)) ] && [ "$read_bytes" -lt $((64 * 1024 * 1024)) ] ||
      fail "exact.txt: the program read $read_bytes bytes"
    run 480 "$here/halvane_driver.sh" until "$work/game" "replays of more than" --replay over.txt
    grep -qF "The replay file over.txt holds 33554433 bytes: replays of more than 33554432 bytes (32 MiB) are refused." \
      "$copy/halvane.out" || fail "over.txt was not refused for its size"
    # Refused before any of it is read: the program reads far less than the file in all.
    for option in --replay --eval; do
      file=huge.txt
      [ "$option" = --eval ] && file=huge.rb
      run 480 "$here/halvane_driver.sh" until "$work/game" "$file holds 1073741824 bytes" $option $file
      grep -qF "$file holds 1073741824 bytes" "$copy/halvane.out" || fail "$option: $file was not refused for its size"
      read_bytes=$(sed -n 's/^rchar: //p' "$copy/halvane.io")
      [ -n "$read_bytes" ] || fail "$option: the program's read count was not taken"
      [ "$read_bytes" -lt $((512 * 1024 * 1024)) ] || fail "$option: the program read $read_bytes bytes"
    done
    # With nothing else to run, the refusal ends the run as a failure.
    run 480 ./halvane "$work/game" --test huge.rb
    expect_status 1
    grep -qF "* ERROR: The file huge.rb holds 1073741824 bytes: files of more than 33554432 bytes (32 MiB) named on the command line are refused." \
      "$work/out" || fail "--test: huge.rb was not refused for its size"
    ;;
  replay_hint)
    # The recording is saved in the game folder: a copy of it here.
    cp -r "$games/quit_after_120" "$work/recorded"
    run 480 ./halvane "$work/recorded" --record
    expect_status 0
    grep -qE "You can run the replay later on startup using: \./halvane $work/recorded --replay replay_[0-9]+\.txt\$" \
      "$work/out" || fail "the hint does not name the recorded game"
    ls "$work/recorded"/replay_*.txt >/dev/null 2>&1 || fail "no recording was saved in the game folder"
    ;;
  sigint)
    # One Ctrl+C quits in order.
    run 480 "$here/halvane_driver.sh" sigint "$games/runs_forever"
    expect_status 0
    in_order "$copy/halvane.out" "running" "Interrupted (Ctrl+C): quitting." "Logging shutting down"
    # A second one while the quit is pending (the tick never returns) ends it at once.
    # The game notes in its own directory that it is stuck: a copy of it here.
    cp -r "$games/stuck_tick" "$work/game"
    run 480 "$here/halvane_driver.sh" sigint_twice "$work/game"
    expect_status 130
    in_order "$copy/halvane.out" "Interrupted (Ctrl+C): quitting. Press Ctrl+C again to end at once." \
      "Interrupted again while quitting: ending at once with exit status 130."
    grep -qF "Logging shutting down" "$copy/halvane.out" && fail "a shutdown in order was claimed"
    ;;
  sigterm)
    run 480 "$here/halvane_driver.sh" sigterm "$games/runs_forever"
    expect_status 0
    in_order "$copy/halvane.out" "Game ID: runs_forever" "running" "Logging shutting down"
    [ "$(tail -n 1 "$copy/halvane.out" | grep -c 'Logging shutting down')" -eq 1 ] || fail "shutdown did not finish the log"
    ;;
  exception_in_tick)
    run 480 "$here/halvane_driver.sh" raise "$games/raise_in_tick"
    expect_status 0
    grep -qF "driver: still running after the exception" "$work/out" || fail "the engine stopped after the exception"
    grep -qF "ticked after the raise" "$copy/halvane.out" && fail "the game was not paused"
    in_order "$copy/halvane.out" "load_status~ set to ~:ready~" \
      "Game state and exception will be written to logs/exceptions/game_state_10.txt and logs/exceptions/current.txt."
    for f in current.txt game_state_10.txt; do
      [ -f "$copy/logs/exceptions/$f" ] || fail "logs/exceptions/$f was not written"
      grep -qF "Game State:" "$copy/logs/exceptions/$f" || fail "$f lacks the game state"
      grep -qF "boom in tick 10" "$copy/logs/exceptions/$f" || fail "$f lacks the exception"
      grep -qF "state before the raise" "$copy/logs/exceptions/$f" || fail "$f lacks the state's values"
    done
    ;;
  hot_reload)
    run 480 "$here/halvane_driver.sh" hot_reload "$games/hot_reload"
    expect_status 0
    edited=$(sed -n 's/^driver: edited after tick //p' "$work/out")
    first=$(sed -n 's/^driver: first v2 at tick //p' "$work/out")
    [ -n "$edited" ] && [ -n "$first" ] || fail "the edit never showed"
    # Two seconds of game time at 60 ticks a second.
    [ $((first - edited)) -le 120 ] || fail "the edit took $((first - edited)) ticks to show"
    grep -qE "v1 tick $((first))\$" "$copy/halvane.out" && fail "both versions ran tick $first"
    ;;
  hot_edits)
    # Edits as a developer makes them while the game runs: each row must end
    # with the edited game running, which its last wait shows.
    edits() {
      run 480 "$here/halvane_driver.sh" edits "$games/hot_edits" "$@"
      expect_status 0
      grep -qF "driver: gave up" "$work/out" && fail "edits $*"
      grep -qF "driver: halvane ended before" "$work/out" && fail "edits $*"
    }
    # A second save within the whole second of the first is a change too,
    # and so is a first save within the second the game was copied in.
    edits start 'wait:main v1 tick' save:app/main.rb=versions/main_v2.rb 'wait:main v2 tick' \
      same_second:app/main.rb=versions/main_v3.rb 'wait:main v3 tick'
    edits start 'wait:main v1 tick' same_second:app/main.rb=versions/main_v2.rb 'wait:main v2 tick'
    # An empty main.rb, there at start or created empty (an editor's New
    # File) and written later: the game starts, and the written file loads.
    edits empty:app/main.rb start 'wait:load_status~ set to ~:ready~' save:app/main.rb=versions/main_v1.rb \
      'wait:main v1 tick'
    edits remove:app/main.rb start 'wait:There is no app/main.rb' empty:app/main.rb \
      'wait:load_status~ set to ~:ready~' save:app/main.rb=versions/main_v1.rb 'wait:main v1 tick'
    # A required file that is missing or does not compile, newly required
    # by a save or at start: saving it fixed goes on, with the main.rb that
    # required it.
    edits start 'wait:main v1 tick' save:app/main.rb=versions/main_part.rb 'wait:app/part.rb does not exist' \
      save:app/part.rb=versions/part_v1.rb 'wait:main part tick [0-9]+: part v1'
    edits start 'wait:main v1 tick' save:app/part.rb=versions/part_broken.rb save:app/main.rb=versions/main_part.rb \
      'wait:Failed to load app/part.rb' save:app/part.rb=versions/part_v1.rb 'wait:main part tick [0-9]+: part v1'
    edits save:app/main.rb=versions/main_part.rb start 'wait:app/part.rb does not exist' \
      save:app/part.rb=versions/part_v1.rb 'wait:main part tick [0-9]+: part v1'
    edits save:app/main.rb=versions/main_part.rb save:app/part.rb=versions/part_broken.rb start \
      'wait:Failed to load app/part.rb' save:app/part.rb=versions/part_v1.rb 'wait:main part tick [0-9]+: part v1'
    # main.rb saved while a file it requires is broken: the fix of that file
    # brings this main.rb, not the one before it.
    edits save:app/main.rb=versions/main_part.rb save:app/part.rb=versions/part_v1.rb start 'wait:main part tick' \
      save:app/part.rb=versions/part_broken.rb 'wait:Failed to reload app/part.rb' \
      save:app/main.rb=versions/main_part2.rb 'wait:Failed to load app/part.rb' \
      save:app/part.rb=versions/part_v2.rb 'wait:main part2 tick [0-9]+: part v2'
    # A newly required file edited right after its first load.
    edits start 'wait:main v1 tick' save:app/part.rb=versions/part_v1.rb save:app/main.rb=versions/main_part.rb \
      'wait:=app/part.rb= reloaded' save:app/part.rb=versions/part_v2.rb 'wait:main part tick [0-9]+: part v2'
    # Two files stop at one broken or missing file they both require: its
    # fix loads them both again, at start and while the game runs (a.rb and
    # c.rb saved while b.rb is broken, below), and the log says where each
    # stopped.
    edits save:app/main.rb=versions/main_ac.rb save:app/a.rb=versions/a_v1.rb save:app/c.rb=versions/c_v1.rb \
      save:app/d.rb=versions/d_v1.rb start 'wait:load_status~ set to ~:ready~' save:app/b.rb=versions/b_v1.rb \
      'wait:main ac tick [0-9]+: a v1 b v1 c v1 d v1'
    for file in a c; do
      [ "$(grep -m 1 -oE "=app/$file.rb= (reloaded|stopped at [^ ]*)" "$copy/halvane.out")" = \
        "=app/$file.rb= stopped at app/$file.rb:1," ] || fail "app/$file.rb is not logged as stopped at its require"
    done
    grep -qF "where requiring app/b.rb failed" "$copy/halvane.out" || fail "the log does not say which require failed"
    # The game runs, b.rb is saved broken, and a.rb saved with new code
    # stops at its require of b.rb.
    a_waits_on_b=(save:app/main.rb=versions/main_ac.rb save:app/a.rb=versions/a_v1.rb save:app/b.rb=versions/b_v1.rb
      save:app/c.rb=versions/c_v1.rb save:app/d.rb=versions/d_v1.rb start 'wait:main ac tick [0-9]+: a v1 b v1 c v1'
      save:app/b.rb=versions/b_broken.rb 'wait:Failed to reload app/b.rb'
      save:app/a.rb=versions/a_v2.rb 'wait:=app/a.rb= queued to load via ~require~. \([0-9]')
    edits "${a_waits_on_b[@]}" save:app/c.rb=versions/c_v2.rb 'wait:=app/c.rb= queued to load via ~require~. \([0-9]' \
      save:app/b.rb=versions/b_v2.rb 'wait:main ac tick [0-9]+: a v2 b v2 c v2 d v1'
    # Then a clean save of d.rb does not let the game run without a.rb's
    # edit, which waits on the broken b.rb.
    edits "${a_waits_on_b[@]}" save:app/d.rb=versions/d_v2.rb 'wait:=app/d.rb= reloaded' \
      save:app/b.rb=versions/b_v2.rb 'wait:main ac tick [0-9]+: a v2 b v2 c v1 d v2'
    grep -E 'main ac tick [0-9]+: a v1 .* d v2' "$copy/halvane.out" &&
      fail "the game ran d.rb's edit without a.rb's, which waits on the broken b.rb"
    # Then b.rb is deleted: nothing loads, the log says so and names a.rb,
    # which waits on it, and saving b.rb back loads a.rb's edit with it.
    edits "${a_waits_on_b[@]}" remove:app/b.rb 'wait:=app/b.rb= is gone: nothing loaded' \
      save:app/b.rb=versions/b_v2.rb 'wait:main ac tick [0-9]+: a v2 b v2 c v1 d v1'
    grep -qF "=app/b.rb= is gone: nothing loaded. Waiting on it, their load stopped at its require: app/a.rb." \
      "$copy/halvane.out" || fail "the log does not name app/a.rb as waiting on the deleted app/b.rb"
    [ "$(grep -cF "=app/b.rb= reloaded" "$copy/halvane.out")" -eq 2 ] ||
      fail "app/b.rb is said to have reloaded other than at start and once saved back"
    # A required file that was missing or broken, created empty or saved
    # blank: it loads as nothing, and the main.rb that waits on it goes on.
    edits save:app/main.rb=versions/main_opt.rb start 'wait:app/part.rb does not exist' empty:app/part.rb \
      'wait:main opt tick'
    edits start 'wait:main v1 tick' save:app/main.rb=versions/main_opt.rb 'wait:app/part.rb does not exist' \
      empty:app/part.rb 'wait:main opt tick'
    edits save:app/main.rb=versions/main_opt.rb save:app/part.rb=versions/part_broken.rb start \
      'wait:Failed to load app/part.rb' save:app/part.rb=versions/part_blank.rb 'wait:main opt tick'
    # Saves made while main.rb loads or while boot runs load once the game
    # ticks: main.rb, or a file it requires.
    edits save:app/main.rb=versions/main_slow_load.rb start wait_file:loading.txt \
      save:app/main.rb=versions/main_v2.rb empty:app/saved.txt 'wait:main v2 tick'
    edits save:app/main.rb=versions/main_slow_boot.rb save:app/part.rb=versions/part_v1.rb start \
      wait_file:booting.txt save:app/part.rb=versions/part_v2.rb empty:app/saved.txt \
      'wait:main slow boot tick [0-9]+: part v2'
    edits save:app/main.rb=versions/main_slow_boot.rb save:app/part.rb=versions/part_v1.rb start \
      wait_file:booting.txt save:app/main.rb=versions/main_v2.rb empty:app/saved.txt 'wait:main v2 tick'
    # Files that begin with a byte order mark.
    edits save:app/main.rb=versions/main_bom.rb save:app/part.rb=versions/part_bom.rb start \
      'wait:main bom tick [0-9]+: part bom'
    ;;
  eval_raises)
    # An --eval file that raises is reported and pauses the game before its
    # first tick; saving the fixed file, or any watched file, lets it tick.
    for saved in app/setup.rb app/main.rb; do
      run 480 "$here/halvane_driver.sh" eval_fix "$games/eval_raises" "$saved"
      expect_status 0
      grep -qxF "driver: ticks logged before the fix: 0" "$work/out" || fail "$saved: the game ticked before the fix"
      # The game may become ready before or after the file loads (the step
      # that makes it ready may run no pipeline); it ticks only after it.
      in_order "$copy/halvane.out" "setup starts" "setup breaks" "game ticks: 0" "game ticks: 5"
      in_order "$copy/halvane.out" "load_status~ set to ~:ready~" "game ticks: 0"
      [ -f "$copy/logs/exceptions/current.txt" ] && grep -qF "setup breaks" "$copy/logs/exceptions/current.txt" ||
        fail "$saved: the exception was not exported"
      if [ "$saved" = app/setup.rb ]; then
        in_order "$copy/halvane.out" "setup breaks" "setup fixed" "game ticks: 0"
      fi
    done
    # One that does not compile is reported and exported the same way, and
    # its saved fix lets the game tick.
    run 480 "$here/halvane_driver.sh" eval_fix "$games/eval_raises" app/setup_syntax.rb app/setup_syntax.rb \
      "Failed to reload app/setup_syntax.rb"
    expect_status 0
    grep -qxF "driver: ticks logged before the fix: 0" "$work/out" || fail "the game ticked before the syntax fix"
    grep -qF "Failed to reload app/setup_syntax.rb" "$copy/logs/exceptions/current.txt" 2>/dev/null ||
      fail "the syntax error was not exported"
    in_order "$copy/halvane.out" "Failed to reload app/setup_syntax.rb" "setup fixed" "game ticks: 0" "game ticks: 5"
    # With --no-tick the program still ends once the file has loaded, and
    # its status says that the file raised or did not compile.
    for eval_file in app/setup.rb app/setup_syntax.rb; do
      run 480 ./halvane "$games/eval_raises" --eval "$eval_file" --no-tick
      expect_status 1
      in_order "$work/out" "--no-tick switch found" "$eval_file" "Quit requested" "Logging shutting down"
      grep -qF "game ticks" "$work/out" && fail "the game ticked with --no-tick"
      if [ "$eval_file" = app/setup_syntax.rb ]; then
        grep -qF "=$eval_file= reloaded" "$work/out" && fail "a file that did not compile is said to have reloaded"
      fi
    done
    ;;
  eval_not_loaded)
    # An --eval file that is there but does not load (bytecode that cannot
    # be read, a file that cannot be read) is an error like one that raises.
    cp -r "$games/eval_raises" "$work/game"
    printf 'RITE0300 is all this file has in common with bytecode' >"$work/game/app/garbage.rbc"
    # Without --no-tick it pauses the game before its first tick; saving a
    # watched file lets it tick.
    run 480 "$here/halvane_driver.sh" eval_fix "$work/game" app/main.rb app/garbage.rbc "Failed to load app/garbage.rbc"
    expect_status 0
    grep -qxF "driver: ticks logged before the fix: 0" "$work/out" || fail "the game ticked before the fix"
    grep -qF "Failed to load app/garbage.rbc: the bytecode is damaged" "$copy/logs/exceptions/current.txt" 2>/dev/null ||
      fail "the failure was not exported"
    # With --no-tick the program ends with status 1 and never says the file reloaded.
    python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/game/app/socket.rb" ||
      fail "could not make the socket"
    for row in "app/garbage.rbc:the bytecode is damaged or cut short." \
               "app/socket.rb:it is not a regular file (a socket, a pipe or a device)."; do
      file=${row%%:*} reason=${row#*:}
      run 480 ./halvane "$work/game" --eval "$file" --no-tick
      expect_status 1
      in_order "$work/out" "--no-tick switch found" "* Failed to load $file: $reason" "Quit requested" \
        "Logging shutting down"
      grep -qF "=$file= reloaded" "$work/out" && fail "$file is said to have reloaded"
      grep -qF "game ticks" "$work/out" && fail "the game ticked with --no-tick"
    done
    ;;
  no_tick_callbacks)
    # A --no-tick script's callbacks run at their ticks, then the program
    # ends by itself. The script writes into the game folder: a copy here.
    cp -r "$games/no_tick_script" "$work/game"
    run 480 ./halvane "$work/game" --eval app/callbacks.rb --no-tick
    expect_status 0
    in_order "$work/out" "--no-tick switch found" "script scheduled its callback" "callback ran at tick 3" \
      "Quit requested" "Logging shutting down"
    [ "$(cat "$work/game/callback.txt" 2>/dev/null)" = "callback at tick 3" ] || fail "callback.txt does not hold the note"
    grep -qF "game ticks" "$work/out" && fail "the game ticked with --no-tick"
    ;;
  broken_main_rb)
    # A script or a test run against a game whose main.rb does not compile
    # fails and names the syntax error, whatever the script schedules.
    for option in "--eval app/script.rb --no-tick" "--eval app/callbacks.rb --no-tick" "--test app/tests.rb"; do
      run 480 ./halvane "$games/broken_main_rb" $option
      expect_status 1
      in_order "$work/out" "* EXCEPTION:" "** Failed to reload app/main.rb." "line 7:0: syntax error" \
        "Quit requested" "Logging shutting down"
      grep -qF "defines no ~tick~ method" "$work/out" && fail "$option: blames a missing tick"
      grep -qF "callback ran" "$work/out" && fail "$option: the callback ran"
      grep -qF "game ticks" "$work/out" && fail "$option: the game ticked"
      case $option in --test*) summary_says_not_loaded "app/main.rb failed" ;; esac
    done
    ;;
  no_main_rb_runs)
    # A test run or a script over a folder without app/main.rb fails: a CI
    # pointed at the wrong folder must not pass.
    for option in "--test app/tests_passing.rb" "--eval app/script.rb --no-tick"; do
      run 480 ./halvane "$games/no_main_rb" $option
      expect_status 1
      in_order "$work/out" "* ERROR: There is no app/main.rb in the game folder." "switch found" "Quit requested" \
        "Logging shutting down"
      case $option in
        --test*) summary_says_not_loaded "there is no app/main.rb in the game folder $games/no_main_rb." ;;
        *) grep -qF "script ran" "$work/out" || fail "$option: the script did not run" ;;
      esac
    done
    ;;
  eval_gone)
    # The file named on the command line is there when the program starts
    # and gone when it is to load (the game's main.rb removes it first):
    # the run fails and says that it did not load.
    for option in "--eval app/gone.rb --no-tick" "--test app/gone.rb"; do
      rm -rf "$work/game"
      cp -r "$games/eval_gone" "$work/game"
      echo '$tarvik.log_info("gone.rb ran")' >"$work/game/app/gone.rb"
      run 480 ./halvane "$work/game" $option
      expect_status 1
      in_order "$work/out" "switch found" "main.rb removed app/gone.rb" \
        "Failed to load app/gone.rb: it is no longer there" "Quit requested" "Logging shutting down"
      grep -qF "=app/gone.rb= reloaded" "$work/out" && fail "$option: app/gone.rb is said to have reloaded"
      grep -qF "gone.rb ran" "$work/out" && fail "$option: the removed file ran"
    done
    ;;
  exit_forms)
    # `exit` in an --eval script ends the run the way a quit does, with the
    # status asked for, with or without --no-tick: the quit's lines in their
    # order, the script's ensure run and nothing of it after the exit, and
    # the game never ticks.
    cp -r "$games/exit_forms" "$work/game"
    for row in "exit:0" "exit true:0" "exit false:1" "exit 3:3" "exit!:1" "exit! true:0" "exit! 3:3"; do
      form=${row%:*} expected=${row##*:}
      sed "s/^  exit\$/  $form/" "$games/exit_forms/app/script.rb" >"$work/game/app/script.rb"
      for no_tick in "" --no-tick; do
        run 480 ./halvane "$work/game" --eval app/script.rb $no_tick
        [ "$status" -eq "$expected" ] || fail "$form $no_tick: exit status $status, expected $expected"
        in_order "$work/out" "--eval switch found" "script starts" "script unwinds" \
          "~${form%% *}~ called in app/script.rb: quitting with exit status $expected." "Quit requested" \
          "=app/script.rb= stopped at app/script.rb:4, where it called ${form%% *}." "Logging shutting down"
        grep -qF "script goes on" "$work/out" && fail "$form $no_tick: the script went on after its exit"
        grep -qF "game ticks" "$work/out" && fail "$form $no_tick: the game ticked"
      done
    done
    ;;
  exit_in_game)
    # `exit` in the game's own code: main.rb as the game starts (the file it
    # requires does not load), a required file, the tick. Each ends the run
    # as a quit does, with its status.
    for row in "main:5" "required:6" "tick:7"; do
      where=${row%:*} expected=${row#*:}
      rm -rf "$work/game"
      cp -r "$games/exit_forms" "$work/game"
      part='$tarvik.log_info("part runs")'
      main=$'require "app/part.rb"\ndef tick args\n  $tarvik.log_info("game ticks: #{args.state.tick_count}")\n'
      case $where in
        main) main=$'$tarvik.log_info("main starts")\n'"$main"$'end\nexit '"$expected" ;;
        required) part=$'$tarvik.log_info("part runs")\nexit '"$expected"; main="$main"$'end' ;;
        tick) main="$main"$'  exit '"$expected"$' if args.state.tick_count == 3\nend' ;;
      esac
      printf '%s\n' "$main" >"$work/game/app/main.rb"
      printf '%s\n' "$part" >"$work/game/app/part.rb"
      run 480 ./halvane "$work/game"
      [ "$status" -eq "$expected" ] || fail "$where: exit status $status, expected $expected"
      case $where in
        main) in_order "$work/out" "main starts" "~exit~ called in app/main.rb: quitting with exit status 5." \
                "Quit requested" "Logging shutting down"
              grep -qF "part runs" "$work/out" && fail "main: the file required before the exit loaded" ;;
        required) in_order "$work/out" "part runs" "~exit~ called in app/part.rb: quitting with exit status 6." \
                    "Quit requested" "Logging shutting down" ;;
        tick) in_order "$work/out" "game ticks: 3" "~exit~ called in app/main.rb: quitting with exit status 7." \
                "Quit requested" "Logging shutting down"
              grep -qF "game ticks: 4" "$work/out" && fail "tick: the game ticked after its exit" ;;
      esac
      [ "$where" = tick ] || ! grep -qF "game ticks" "$work/out" || fail "$where: the game ticked"
    done
    ;;
  install_folder)
    run 480 "$here/halvane_driver.sh" install_folder "$games/install_folder"
    expect_status 0
    in_order "$copy/halvane.out" "Game ID: install_folder" "game directory: $copy" \
      'read back: "hello from the game"'
    grep -qE "game directory: $copy\$" "$copy/halvane.out" || fail "the game directory is not the install folder"
    [ -f "$copy/written_by_game.txt" ] || fail "the file was not written into the install folder"
    ;;
  unreadable_option_file)
    # Nothing would ever load, so the run must end by itself, as a failure.
    run 480 ./halvane "$games/runs_forever" --test no_such_test_file.rb
    expect_status 1
    in_order "$work/out" "--test switch found" "Quit requested" "Logging shutting down"
    run 480 ./halvane "$games/runs_forever" --eval no_such_eval_file.rb --no-tick
    expect_status 1
    in_order "$work/out" "--eval switch found" "Quit requested" "Logging shutting down"
    ;;
  require_second)
    run 480 ./halvane "$games/require_second"
    expect_status 0
    in_order "$work/out" "main.rb loads at sdl_tick" "main.rb done" "second.rb loads at sdl_tick" \
      "load_status~ set to ~:ready~" "tick sees the second file"
    main_tick=$(sed -n 's/.*main.rb loads at sdl_tick \(.*\)$/\1/p' "$work/out")
    second_tick=$(sed -n 's/.*second.rb loads at sdl_tick \(.*\)$/\1/p' "$work/out")
    [ -n "$main_tick" ] && [ "$main_tick" = "$second_tick" ] ||
      fail "not loaded in the same step: $main_tick then $second_tick"
    ;;
  save_and_load)
    # The game writes its save into its own directory: a copy of it here.
    cp -r "$games/save_and_load" "$work/game"
    run 480 ./halvane "$work/game"
    expect_status 0
    # The real save first, so a nearly full disk spends its room on it.
    in_order "$work/out" "load_status~ set to ~:ready~" "saved to file game_state.txt." \
      "saved to file game_state_" "save done"
    [ -f "$work/game/game_state.txt" ] || fail "game_state.txt was not written"
    ls "$work/game"/game_state_*.txt >/dev/null 2>&1 || fail "no time-stamped copy was written"
    cmp -s "$work/game/game_state.txt" "$(ls "$work/game"/game_state_*.txt | head -n 1)" ||
      fail "the two copies differ"
    run 480 ./halvane "$work/game"
    expect_status 0
    in_order "$work/out" "load_status~ set to ~:ready~" \
      'loaded player 10 "Zoë \"the\" brave"' \
      "loaded scores [1, 2.5, -3] shared true" \
      "loaded far Infinity enemies [[:enemy, 3], [:enemy, 4]]" \
      'loaded box strict true w 7 flags {:open=>true, :locked=>false, :tag=>:"a b"}' \
      "loaded at tick 30, saved at 30" \
      "new entity id is past the loaded ones: true" \
      "ticked on from tick 31"
    ;;
  puts_and_report)
    run 480 "$here/halvane_driver.sh" raise "$games/puts_and_report"
    expect_status 0
    [ "$(cat "$copy/logs/puts.txt" 2>/dev/null)" = "$(printf 'from the game\nsecond line')" ] ||
      fail "logs/puts.txt does not hold the two lines"
    in_order "$copy/halvane.out" "[Game] from the game" "[Game] second line" \
      "Game state and exception will be written to logs/exceptions/game_state_10.txt"
    report=$copy/logs/exceptions/current.txt
    in_order "$report" "# * ERROR - :attak method missing on ~Enemy~." "# The method named" "# :attak" \
      "# doesn't exist on" "# [Enemy]." "# ** Did you mean?" "# *** :attack" "Game State:"
    ;;
  xdotool_inputs)
    # The game notes what it saw in its own directory: a copy of it here.
    cp -r "$games/input_log" "$work/game"
    run 480 "$here/halvane_driver.sh" inputs "$work/game"
    expect_status 0
    seen=$work/game/inputs.txt
    in_order "$seen" 'text "h"' 'text "i"' \
      'key_down shift,shift_left char=nil' 'key_down at char="@"' 'text "@"' 'mouse moved to 100,520' 'click at 100,520 buttons=1' \
      'buttons=5' 'mouse up buttons=4' 'mouse up buttons=0' 'wheel y=1' 'key_up escape'
    for key in h i at shift_left; do
      grep -qE "key_up .*\b$key\b" "$seen" || fail "no key_up for $key"
    done
    in_order "$copy/halvane.out" 'text "h"' 'key_up escape' 'Logging shutting down'
    ;;
  busy_threads)
    # What a game sets at run time reaches the log writer and the render
    # loop in order; the ThreadSanitizer build runs this case too.
    # The game writes into its own directory: a copy of it here.
    cp -r "$games/busy_threads" "$work/game"
    run 480 ./halvane "$work/game"
    expect_status 0
    in_order "$work/out" "load_status~ set to ~:ready~" "busy tick 0" "busy tick 149" "Logging shutting down"
    grep -qxF "bare line at 150" "$work/out" || fail "the line logged with every format switch off is not bare"
    [ "$(cat "$work/game/busy.txt" 2>/dev/null)" = "tick 149 true" ] || fail "busy.txt does not hold the last tick's text"
    ;;
  bunnymark)
    # The benchmark's game, briefly, as a case of its own: many sprites every
    # tick through both threads (the ThreadSanitizer build runs it too).
    cp -r "$here/../../bench/bunnymark" "$work/game"
    run 480 ./halvane --set renderer.background_sleep 0 "$work/game" --bunnies 300 --seconds 1
    expect_status 0
    grep -qE '^ticks [0-9]+$' "$work/game/bunnymark.txt" 2>/dev/null || fail "the game wrote no figures"
    grep -qE '^render_fps_min [0-9]' "$work/game/bunnymark.txt" || fail "no render frame rate in the figures"
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo PASS
