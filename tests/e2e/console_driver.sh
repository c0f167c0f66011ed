#!/usr/bin/env bash
# Drives the console_keys game with real X input from inside the end-to-end
# setting (working directory: the copy of the install folder). Opens the
# console with the backtick, types a line, presses Enter, closes the console
# and quits with Escape, holding each key about 100 ms as a person does.
# The program's output goes to halvane.out and halvane.err; exits with its status.
#   console_driver.sh GAME_DIR
set -uo pipefail
game=$1

wait_for() {
  local pattern=$1 seconds=$2 waited=0
  until grep -Eq -- "$pattern" halvane.out 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "driver: halvane ended before: $pattern"; return 1; fi
    if [ "$waited" -ge $((seconds * 10)) ]; then echo "driver: gave up waiting for: $pattern"; return 1; fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

stop() {
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  echo "driver: halvane exited with $?"
  exit 1
}

# The keys go out in one xdotool call per stretch of typing (send): on a busy
# machine each call takes about a second, which for a typed line would add up
# to more than the run's time limit.
keys=()
press() {
  keys+=(keydown "$1" sleep 0.1 keyup "$1" sleep 0.05)
}

press_shifted() {
  keys+=(keydown shift sleep 0.05)
  press "$1"
  keys+=(keyup shift sleep 0.05)
}

send() {
  xdotool "${keys[@]}"
  keys=()
}

# US layout: the characters of the typed line and the keys that make them.
type_line() {
  local text=$1 i c
  for ((i = 0; i < ${#text}; i++)); do
    c=${text:i:1}
    case $c in
      '$') press_shifted 4 ;;
      '*') press_shifted 8 ;;
      '_') press_shifted minus ;;
      ' ') press space ;;
      '.') press period ;;
      '=') press equal ;;
      *) press "$c" ;;
    esac
  done
}

# A loaded machine can hold a key past the autorepeat delay: no repeats, so
# every key typed reaches the prompt once.
xset r off || echo "driver: could not turn autorepeat off"
cp -r "$game" game
./halvane game >halvane.out 2>halvane.err &
pid=$!
wait_for 'ready for input' 300 || stop
wid=$(xdotool search --sync --name "Console keys" | head -n 1)
xdotool windowfocus --sync "$wid" || echo "driver: could not focus the window"
sleep 0.3
press grave
send
wait_for 'open shot taken' 300 || stop
sleep 0.5
type_line '$state.answer = 6 * 7'
press Return
send
wait_for '=> 42' 300 || stop
press grave
send
wait_for 'closed shot taken' 300 || stop
# Writing the screenshot may hold the main thread: let it catch up, so the
# Escape press and release are not polled together.
sleep 0.5
press Escape
send
wait_for 'Logging shutting down' 300 || stop
wait "$pid"
status=$?
echo "driver: halvane exited with $status"
exit $status
