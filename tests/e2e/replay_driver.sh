#!/usr/bin/env bash
# Records real input and replays it, all inside one end-to-end setting
# (working directory: the copy of the install folder, a display):
#   replay_driver.sh GAME_DIR
# 1. record.out: `halvane GAME --record --seed 42` while xdotool types, holds
#    keys as a person does (about 100 ms), clicks, moves and turns the wheel,
#    then presses Escape (the game quits; the recording is saved at shutdown
#    into the game's folder, a copy made here: game/).
# 2. replay1.out: `halvane GAME --replay rec.txt` (rec.txt: the saved recording).
# 3. replay3.out: the same with --speed 3.
set -uo pipefail
# The game writes its recordings into its own folder: use a copy of it.
cp -r "$1" game
game=$PWD/game

wait_for() {
  local pattern=$1 file=$2 seconds=$3 waited=0
  until grep -Eq -- "$pattern" "$file" 2>/dev/null; do
    if ! kill -0 "$pid" 2>/dev/null; then echo "driver: halvane ended before: $pattern"; return 1; fi
    if [ "$waited" -ge $((seconds * 10)) ]; then echo "driver: gave up waiting for: $pattern"; return 1; fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

./halvane "$game" --record --seed 42 >record.out 2>record.err &
pid=$!
if wait_for 'ready for input' record.out 30; then
  wid=$(xdotool search --sync --name "Replay log" | head -n 1)
  xdotool windowfocus --sync "$wid" || echo "driver: could not focus the window"
  sleep 0.3
  xdotool keydown a; sleep 0.1; xdotool keyup a; sleep 0.1
  xdotool keydown shift; sleep 0.1; xdotool keydown b; sleep 0.1; xdotool keyup b; sleep 0.1; xdotool keyup shift
  sleep 0.1
  xdotool mousemove --window "$wid" 100 200; sleep 0.2
  xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.1
  xdotool mousemove --window "$wid" 320 260; sleep 0.1
  xdotool mousedown 3; sleep 0.1; xdotool mouseup 3; sleep 0.1
  xdotool click 4; sleep 0.1; xdotool click 5; sleep 0.1
  xdotool keydown Left; sleep 0.4; xdotool keyup Left; sleep 0.1
  xdotool key Escape
else
  kill -TERM "$pid"
fi
wait "$pid"
echo "driver: recording run exited with $?"
cp game/last_replay.txt game/rec.txt || exit 1
timeout 60 ./halvane "$game" --replay rec.txt >replay1.out 2>replay1.err
echo "driver: replay exited with $?"
timeout 60 ./halvane "$game" --replay rec.txt --speed 3 >replay3.out 2>replay3.err
echo "driver: replay at speed 3 exited with $?"
