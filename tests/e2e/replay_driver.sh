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

# Every input is held (or followed) until a tick of the recording run has
# logged it: a key pressed and released between two ticks reaches the game
# only as released, and two wheel turns in one tick add up, so a fixed pause
# would lose inputs whenever the program runs slow. The log is read through
# one descriptor with the shell's own read, so that polling starts no process
# on a machine whose cores are all busy; the limit only ends a run that
# stopped ticking.
exec {never}<> <(:)
pending=""
# next_line: the next whole line of the recording run's log into $line; 1 when
# none is there yet (a line being written is kept for the next call).
next_line() {
  local part
  if IFS= read -r -u "$log" part; then
    line=$pending$part
    pending=""
    return 0
  fi
  pending+=$part
  return 1
}
# mark: what the log holds so far is read, so that what seen finds next was
# logged after the input that follows.
mark() { while next_line; do :; done; }
seen() {
  local waited=0
  until next_line && [[ $line =~ TICKLOG.*$1 ]]; do
    [ -n "$line" ] && { line=""; continue; }
    if ! kill -0 "$pid" 2>/dev/null; then echo "driver: halvane ended before: $1"; return 1; fi
    if [ "$waited" -ge 1200 ]; then echo "driver: gave up waiting for: $1"; return 1; fi
    read -r -t 0.05 -u "$never"
    waited=$((waited + 1))
  done
  line=""
}
# Inputs that need no tick between them go in one xdotool call (its own
# sleeps hold a button as a person does): on a busy machine each call takes
# about a second, and every second adds sixty ticks to the recording and to
# both replays.
play() {
  xdotool windowfocus --sync "$wid" keydown a || echo "driver: could not focus the window"
  sleep 0.1; seen 'down=a ' || return 1
  mark; xdotool keyup a keydown shift; sleep 0.1; seen 'held=([a-z_]+,)*shift[, ]' || return 1
  mark; xdotool keydown b; sleep 0.1; seen 'down=b held=shift' || return 1
  # A click is seen in the tick its press reaches, even when the release
  # comes in the same one; a second click in that tick would replace it.
  mark; xdotool keyup b keyup shift mousemove --window "$wid" 100 200 mousedown 1 sleep 0.1 mouseup 1
  seen 'click=[0-9]' || return 1
  # Two turns of the wheel in one tick would add up to none.
  mark; xdotool mousemove --window "$wid" 320 260 mousedown 3 sleep 0.1 mouseup 3 click 4
  seen 'wheel=0,1$' || return 1
  mark; xdotool click 5; seen 'wheel=0,-1$' || return 1
  mark; xdotool keydown Left; sleep 0.4; seen 'held=([a-z_]+,)*left[, ]' || return 1
  mark; xdotool keyup Left keydown Escape; sleep 0.1; seen 'down=escape ' || return 1
  xdotool keyup Escape
}

./halvane "$game" --record --seed 42 >record.out 2>record.err &
pid=$!
if wait_for 'ready for input' record.out 300; then
  wid=$(xdotool search --sync --name "Replay log" | head -n 1)
  exec {log}<record.out
  play || kill -TERM "$pid"
else
  kill -TERM "$pid"
fi
wait "$pid"
echo "driver: recording run exited with $?"
cp game/last_replay.txt game/rec.txt || exit 1
timeout 600 ./halvane "$game" --replay rec.txt >replay1.out 2>replay1.err
echo "driver: replay exited with $?"
timeout 600 ./halvane "$game" --replay rec.txt --speed 3 >replay3.out 2>replay3.err
echo "driver: replay at speed 3 exited with $?"
