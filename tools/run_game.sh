#!/usr/bin/env bash
# Runs a game with the program in the install folder: the named game
# directory, or the bundled default game when none is named (an empty name
# counts as none); the arguments after it go to the program after the game
# directory, where the game's options belong.
#   run_game.sh DIST [GAME_DIR [ARGS...]]
set -euo pipefail
dist=$1; game=${2:-}
shift $(($# < 2 ? $# : 2))
if [ ! -x "$dist/halvane" ]; then
  echo "no program at $dist/halvane: the build did not finish" >&2
  exit 1
fi
if [ -n "$game" ]; then
  [ -d "$game" ] || { echo "no game directory '$game'" >&2; exit 1; }
  exec "$dist/halvane" "$(cd "$game" && pwd)" "$@"
fi
# Options the game reads must follow a game directory: name the bundled one.
[ $# -eq 0 ] && exec "$dist/halvane"
exec "$dist/halvane" "$(cd "$dist/mygame" && pwd)" "$@"
