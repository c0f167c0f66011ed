#!/usr/bin/env bash
# Drives the console_keys game with real X input from inside the end-to-end
# setting (working directory: the copy of the install folder). Opens the
# console with the backtick, types a line, presses Enter, closes the console
# and quits with Escape, holding each key about 100 ms as a person does; a
# key is pressed again only once the game shows that it saw the press's time
# pass without the press taking effect.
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

# The game rewrites game/status.txt every tick ("mouse=X,Y console=open|closed
# answer=A quit=yes|no"); read_status puts its line into $status, which keeps
# the last line read when a read meets the file between two writes.
status=""
read_status() {
  local line=""
  IFS= read -r line <game/status.txt 2>/dev/null
  [ -n "$line" ] && status=$line
  return 0
}

# tap KEY EFFECT: presses KEY, then moves the mouse to a place of its own.
# The program takes events in order, so the first status with the mouse there
# comes from a tick that has seen the key as well: without EFFECT (a regex) in
# it, the program never got the press, and it is pressed again (pressing after
# a press that took would undo a toggle). At most three presses; the limit of
# polls only ends a run that stopped ticking.
marks=0
tap() {
  local key=$1 effect=$2 try x waited
  for ((try = 1; try <= 3; try++)); do
    marks=$((marks + 1))
    x=$((100 + marks))
    press "$key"
    keys+=(mousemove --window "$wid" "$x" 300)
    send
    waited=0
    until read_status; [[ $status == "mouse=$x,"* ]]; do
      if ! kill -0 "$pid" 2>/dev/null; then
        # A key that ends the run may end it before a tick sees the mouse.
        read_status
        [[ $status == "mouse=$x,"* || $status =~ $effect ]] && break
        echo "driver: halvane ended before the tick after pressing $key"
        return 1
      fi
      if [ "$waited" -ge 3000 ]; then echo "driver: no tick after pressing $key"; return 1; fi
      sleep 0.1
      waited=$((waited + 1))
    done
    [[ $status =~ $effect ]] && return 0
    echo "driver: press $try of $key did not take: $status"
  done
  return 1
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
tap grave 'console=open' || stop
wait_for 'open shot taken' 300 || stop
sleep 0.5
type_line '$state.answer = 6 * 7'
send
tap Return 'answer=42' || stop
wait_for '=> 42' 300 || stop
tap grave 'console=closed' || stop
wait_for 'closed shot taken' 300 || stop
# Writing the screenshot may hold the main thread: let it catch up, so the
# Escape press and release are not polled together.
sleep 0.5
tap Escape 'quit=yes' || stop
wait_for 'Logging shutting down' 300 || stop
wait "$pid"
status=$?
echo "driver: halvane exited with $status"
exit $status
