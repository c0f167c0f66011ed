#!/usr/bin/env bash
# Runs a game with the program in the install folder: the named game
# directory, or the bundled default game when none is named.
set -euo pipefail
dist=$1; game=${2:-}
if [ ! -x "$dist/halvane" ]; then
  echo "no program at $dist/halvane: the build did not finish" >&2
  exit 1
fi
if [ -n "$game" ]; then
  [ -d "$game" ] || { echo "no game directory '$game'" >&2; exit 1; }
  exec "$dist/halvane" "$(cd "$game" && pwd)"
fi
exec "$dist/halvane"
