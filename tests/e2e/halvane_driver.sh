#!/usr/bin/env bash
# Drives one run of ./halvane from inside the end-to-end setting (working
# directory: the copy of the install folder, a display, the dummy audio
# driver), for cases that act while the game runs. Its output goes to
# halvane.out and halvane.err in the copy; the driver's own notes go to its
# standard output; it exits with the program's exit status.
#   halvane_driver.sh sigterm GAME_DIR
#   halvane_driver.sh until GAME_DIR PATTERN [ARGS...]   (ends it with SIGTERM once the output matches)
#   halvane_driver.sh sigint GAME_DIR   (one Ctrl+C once the game logged "running")
#   halvane_driver.sh sigint_twice GAME_DIR   (once the game wrote GAME_DIR/stuck.txt: Ctrl+C, and again
#                                              once the first was logged)
#   halvane_driver.sh raise GAME_DIR
#   halvane_driver.sh hot_reload GAME_DIR
#   halvane_driver.sh install_folder GAME_DIR   (the game copied into the install folder, no argument)
#   halvane_driver.sh inputs GAME_DIR   (keys, text, mouse and wheel sent with xdotool, each once the
#                                        game wrote the last to GAME_DIR/inputs.txt; Escape quits)
#   halvane_driver.sh eval_fix GAME_DIR FILE   (a copy run with --eval app/setup.rb, which raises; once the
#                                              game is ready, FILE is saved with a fix, and the game must
#                                              tick and end itself)
#   halvane_driver.sh edits GAME_DIR STEP...   (an editable copy, changed and run step by step:
#                                              "start" runs it; "wait:REGEX" waits for the output;
#                                              "save:FILE=FROM" saves FILE with the text of FROM in
#                                              GAME_DIR; "same_second:FILE=FROM" too, dated within
#                                              the whole second of FILE's last save; "empty:FILE"
#                                              empties or creates it, as `touch` does a new file;
#                                              "remove:FILE"; "wait_file:FILE" waits until the game
#                                              wrote FILE, for a step that holds the log back; then
#                                              the program is ended with SIGTERM)
#   halvane_driver.sh error_line GAME_DIR PROBE   (a copy run recording its scenes to capture.hvr; after
#                                           the game's exception in tick, and again after app/main.rb is
#                                           saved with a syntax error, the backtick closes the console and
#                                           the driver waits for the paused line among the scenes, read
#                                           with PROBE (render_probe); then app/main.rb is saved whole and
#                                           the game must end itself)
set -uo pipefail
mode=$1; game=$2

# Waits until the program's output has a line matching the extended regex;
# gives up after the seconds given (a guard against hanging, not a measure).
# The file watched is halvane.out unless $watch names another.
wait_for() {
  local pattern=$1 seconds=$2 waited=0
  until grep -Eq -- "$pattern" "${watch:-halvane.out}" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "driver: halvane ended before: $pattern"; return 1; fi
    if [ "$waited" -ge $((seconds * 10)) ]; then echo "driver: gave up waiting for: $pattern"; return 1; fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Saves FILE (a path in the edited copy) with the text on standard input,
# as an editor does: written beside it, then renamed over it. A TIME given
# (as `touch -d` reads it) becomes its modification time.
save() {
  local file=$1 time=${2:-}
  cat >"$file.new"
  [ -z "$time" ] || touch -d "$time" "$file.new"
  mv "$file.new" "$file"
  echo "driver: saved $file"
}

# An editable copy of the game whose files look old.
edited_copy() {
  cp -r "$game" edited_game
  find edited_game -exec touch -d '-1 minute' {} +
}

stop() {
  # The bytes the program has read so far, for cases that check a file was never read.
  grep '^rchar:' "/proc/$pid/io" >halvane.io 2>/dev/null
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  local status=$?
  echo "driver: halvane exited with $status"
  exit $status
}

start() {
  ./halvane "$1" >halvane.out 2>halvane.err &
  pid=$!
}

# A background job of a script ignores SIGINT unless job control is on.
case $mode in sigint | sigint_twice) set -m ;; esac

case $mode in
  until)
    pattern=$3
    shift 3
    ./halvane "$game" "$@" >halvane.out 2>halvane.err &
    pid=$!
    wait_for "$pattern" 300 && echo "driver: seen: $pattern"
    stop
    ;;
  sigint)
    start "$game"
    wait_for 'running' 300 || stop
    echo "driver: sending SIGINT"
    kill -INT "$pid"
    wait "$pid"
    status=$?
    echo "driver: halvane exited with $status"
    exit $status
    ;;
  sigint_twice)
    start "$game"
    watch=$game/stuck.txt wait_for 'stuck' 300 || stop
    echo "driver: the tick is stuck; sending SIGINT"
    kill -INT "$pid"
    wait_for 'Press Ctrl\+C again' 300 || stop
    echo "driver: sending SIGINT again"
    kill -INT "$pid"
    wait "$pid"
    status=$?
    echo "driver: halvane exited with $status"
    exit $status
    ;;
  sigterm)
    start "$game"
    wait_for 'running' 300 || stop
    echo "driver: sending SIGTERM"
    stop
    ;;
  raise)
    start "$game"
    wait_for 'logs/exceptions/game_state_10\.txt' 300 || stop
    # The engine must keep running with the game paused.
    sleep 1
    if kill -0 "$pid" 2>/dev/null; then echo "driver: still running after the exception"; fi
    stop
    ;;
  hot_reload)
    # An editable copy whose files look old, so that an edit changes their
    # modification time even within the same second as the copy.
    cp -r "$game" edited_game
    find edited_game -exec touch -d '-1 minute' {} +
    start "$PWD/edited_game"
    wait_for 'v1 tick ([7-9][0-9]|[1-9][0-9]{2,})$' 300 || stop
    sed 's/v1/v2/' edited_game/app/main.rb >edited_game/app/main.rb.new
    mv edited_game/app/main.rb.new edited_game/app/main.rb
    # The game rewrites the file every tick: a read can meet it just truncated.
    edited_after=""
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      edited_after=$(cat edited_game/tick.txt 2>/dev/null)
      [ -n "$edited_after" ] && break
      sleep 0.01
    done
    echo "driver: edited after tick $edited_after"
    wait_for 'v2 tick' 300 || stop
    first_v2=$(grep -oE 'v2 tick [0-9]+' halvane.out | head -n 1 | awk '{print $3}')
    echo "driver: first v2 at tick $first_v2"
    stop
    ;;
  install_folder)
    cp -r "$game/app" "$game/metadata" .
    ./halvane >halvane.out 2>halvane.err &
    pid=$!
    wait "$pid"
    status=$?
    echo "driver: halvane exited with $status"
    exit $status
    ;;
  inputs)
    watch=$game/inputs.txt
    rm -f "$watch"
    start "$game"
    wait_for 'ready for input' 300 || stop
    wid=$(xdotool search --sync --name "Input log" | head -n 1)
    # No window manager runs, so focus is given to the window directly.
    xdotool windowfocus --sync "$wid" || echo "driver: could not focus the window"
    sleep 0.3
    # Each input is held about 100 ms, as a person types and clicks, and the
    # next one waits until the game has logged the last: a slow run (a
    # sanitizer build, a loaded machine) then sees every input in a tick of
    # its own instead of several at once.
    act() {
      local pattern=$1
      shift
      xdotool "$@"
      wait_for "$pattern" 300 || stop
      sleep 0.1
    }
    act 'text "h"$' keydown h
    act 'key_up h$' keyup h
    act 'text "i"$' keydown i
    act 'key_up i$' keyup i
    act 'key_down shift,shift_left char=nil$' keydown shift
    act 'key_down at char="@"$' keydown 2
    act 'key_up at' keyup 2
    act 'key_up shift,shift_left$' keyup shift
    act 'mouse moved to' mousemove --window "$wid" 100 200
    act 'buttons=1$' mousedown 1
    act 'buttons=5$' mousedown 3
    act 'mouse up buttons=4$' mouseup 1
    act 'mouse up buttons=0$' mouseup 3
    act 'wheel y=1$' click 4
    act 'key_down escape' keydown Escape
    xdotool keyup Escape
    wait "$pid"
    status=$?
    echo "driver: halvane exited with $status"
    exit $status
    ;;
  eval_fix)
    # eval_fix GAME SAVED [EVAL_FILE FAILURE]: FAILURE is what the log says of the eval file.
    saved=$3 eval_file=${4:-app/setup.rb} failure=${5:-setup breaks}
    edited_copy
    ./halvane "$PWD/edited_game" --eval "$eval_file" >halvane.out 2>halvane.err &
    pid=$!
    wait_for "$failure" 300 || stop
    wait_for 'load_status~ set to ~:ready~' 300 || stop
    echo "driver: ticks logged before the fix: $(grep -c 'game ticks' halvane.out)"
    case $saved in
      "$eval_file") echo '$tarvik.log_info("setup fixed")' | save "edited_game/$eval_file" ;;
      *) { cat "edited_game/$saved"; echo "# saved again"; } | save "edited_game/$saved" ;;
    esac
    wait_for 'game ticks: 5' 300 || stop
    wait "$pid"
    status=$?
    echo "driver: halvane exited with $status"
    exit $status
    ;;
  edits)
    shift 2
    edited_copy
    for step in "$@"; do
      arg=${step#*:} file=edited_game/${step#*:}
      file=${file%%=*}
      case $step in
        start) start "$PWD/edited_game" ;;
        wait:*) wait_for "$arg" 300 || stop ;;
        wait_file:*) watch=$file wait_for . 300 || stop ;;
        save:*) save "$file" <"$game/${arg#*=}" ;;
        same_second:*) save "$file" "@$(stat -c %Y "$file").999999999" <"$game/${arg#*=}" ;;
        empty:*) : >"$file" && echo "driver: emptied $file" ;;
        remove:*) rm -f "$file" && echo "driver: removed $file" ;;
        *) echo "driver: unknown step $step"; exit 2 ;;
      esac
    done
    stop
    ;;
  error_line)
    probe=$3
    edited_copy
    ./halvane --set renderstream.filename capture.hvr "$PWD/edited_game" >halvane.out 2>halvane.err &
    pid=$!
    # look TEXT...: walks the scenes recorded since the last look (only the
    # new records are read: while the console is open every scene carries its
    # whole log, and the file grows by megabytes a second); sets $newest to
    # one 1 or 0 per TEXT for the newest of them.
    offset=0 newest=""
    look() {
      local key value
      while read -r key value; do
        case $key in
          next) offset=$value ;;
          newest) newest=$value ;;
        esac
      done < <("$probe" since capture.hvr "$offset" "$@")
    }
    # The backtick closes the console the error opened; the newest scenes
    # must then show the line. A tap the program never got would leave the
    # console open, and a second tap after one that took would open it again:
    # each tap is followed by a few typed letters of its own, which the
    # program handles after the tap, and which the prompt shows only while
    # the console is still open. Seeing them there is the sign to tap again.
    # The limit of seconds only ends a run that stopped drawing.
    # The letters differ from one tap to the next, so that what an earlier
    # one left in the prompt is never taken for them.
    marks=0
    close_console_until_drawn() {
      local text=$1 tap marker i keys deadline=$((SECONDS + 300))
      for tap in 1 2 3; do
        marks=$((marks + 1))
        marker=qz$marks
        look "$text" "$marker"
        newest=""
        keys=(windowfocus --sync "$wid" keydown grave sleep 0.1 keyup grave)
        for ((i = 0; i < ${#marker}; i++)); do
          keys+=(sleep 0.05 keydown "${marker:i:1}" sleep 0.1 keyup "${marker:i:1}")
        done
        xdotool "${keys[@]}"
        until [ "${newest:0:1}" = 1 ]; do
          if [ "${newest:1:1}" = 1 ]; then
            echo "driver: the console still took typing after backtick tap $tap"
            continue 2
          fi
          if ! kill -0 "$pid" 2>/dev/null; then echo "driver: halvane ended before drawing: $text"; return 1; fi
          if [ "$SECONDS" -ge "$deadline" ]; then echo "driver: gave up waiting for the scenes to draw: $text"; return 1; fi
          sleep 0.1
          look "$text" "$marker"
        done
        echo "driver: drawn after backtick tap $tap: $text"
        return 0
      done
      echo "driver: the console stayed open through three taps of the backtick"
      return 1
    }
    wait_for 'Game state and exception will be written' 300 || stop
    wid=$(xdotool search --sync --name "Paused by error" | head -n 1)
    # No window manager runs, so focus is given to the window directly.
    xdotool windowfocus --sync "$wid" || echo "driver: could not focus the window"
    close_console_until_drawn 'Paused by an error in app/step.rb' || stop
    printf 'def tick args\n' | save edited_game/app/main.rb
    wait_for 'Failed to reload app/main.rb' 300 || stop
    close_console_until_drawn 'Paused by an error in app/main.rb' || stop
    save edited_game/app/main.rb <"$game/app/main.rb"
    wait_for 'stepped 40' 300 || stop
    wait "$pid"
    status=$?
    echo "driver: halvane exited with $status"
    exit $status
    ;;
  *)
    echo "driver: unknown mode $mode"
    exit 2
    ;;
esac
