#!/usr/bin/env bash
# Runs one end-to-end case: a fresh copy of the install folder, a virtual X
# display with a real window, the dummy audio driver, and a time limit.
#   run_e2e.sh DIST_DIR SECONDS PROGRAM [ARGS...]
# PROGRAM runs with the copy as its working directory; a relative PROGRAM is
# looked up inside the copy ("./halvane"). HV_E2E_COPY, when set, names the
# folder to copy into (kept afterwards so the caller can read what was written);
# otherwise a temporary copy is removed on exit.
set -euo pipefail
dist=$1; seconds=$2; shift 2
if [ -n "${HV_E2E_COPY:-}" ]; then
  copy=$HV_E2E_COPY
  rm -rf "$copy"
  mkdir -p "$copy"
else
  copy=$(mktemp -d /tmp/hve2e.XXXXXX)
  trap 'rm -rf "$copy"' EXIT
fi
cp -a "$dist/." "$copy/"
cd "$copy"
export SDL_AUDIODRIVER=dummy
# The virtual display's OpenGL is a software rasterizer that starts a thread
# per core in every program; cases running side by side would then fight
# over the cores and miss their time limits. One thread each is plenty.
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
export SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
# A sanitizer build keeps run-time loaded libraries loaded in the program
# (tests/e2e/keep_modules.cpp). The preload goes ahead of the sanitizer's
# runtime, which then has to be told that this is expected.
keep_modules=$(cd "$dist/.." && pwd)/e2e_support/libhv_keep_modules.so
preload=()
if [ -f "$keep_modules" ]; then
  preload=(env "LD_PRELOAD=$keep_modules" "ASAN_OPTIONS=verify_asan_link_order=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}")
fi
status=0
timeout --kill-after=5 "$seconds" \
  xvfb-run -a -s "-screen 0 1280x720x24 -nolisten tcp" ${preload[@]+"${preload[@]}"} "$@" || status=$?
exit $status
