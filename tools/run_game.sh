#!/usr/bin/env bash
# Runs a game with the program in the install folder: the named game
# directory, or the bundled default game when none is named.
set -euo pipefail
dist=$1; game=${2:-}
if [ ! -x "$dist/halvane" ]; then
  echo "The program is built as far as it goes: the runtime services, the Ruby VM and the draw stream."
  echo "Missing before a game can run: the start-up, the simulation thread and the runtime object (halvane)."
  exit 0
fi
if [ -n "$game" ]; then
  exec "$dist/halvane" "$(cd "$game" && pwd)"
fi
exec "$dist/halvane"
