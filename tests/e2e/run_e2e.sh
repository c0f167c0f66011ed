#!/usr/bin/env bash
# Runs one end-to-end case: a fresh copy of the install folder, an X display
# of its own with a real window, SDL's dummy audio driver (or the one named by
# HV_E2E_AUDIODRIVER, e.g. "disk" for a case that listens to the mix), and a
# time limit.
#   run_e2e.sh DIST_DIR SECONDS PROGRAM [ARGS...]
# PROGRAM runs with the copy as its working directory; a relative PROGRAM is
# looked up inside the copy ("./halvane"). SECONDS only ends a run that hung:
# cases give minutes, since a sanitizer build takes more than one to start on
# a machine whose cores are all busy, and a passing run never waits for it.
# HV_E2E_COPY, when set, names the
# folder to copy into (kept afterwards so the caller can read what was written);
# otherwise a temporary copy is removed on exit.
#
# The copy holds only what the build put into the install folder (the list
# the build writes beside it, dist.manifest): logs, saved state, screenshots
# and recordings that earlier runs left there never reach a case.
#
# Every run starts its own Xvfb and lets it pick a free display number
# (-displayfd), so cases running side by side under `ctest -j` never share,
# race for or tear down each other's display. SDL is held to the X11 driver:
# a case that cannot get it fails with the reason instead of running on a
# fallback driver that lacks windows, cursors or pixels.
set -euo pipefail
dist=$1; seconds=$2; shift 2
tests_dir=$(cd "$(dirname "$0")/.." && pwd)
manifest=$(cd "$dist/.." && pwd)/dist.manifest
if [ ! -f "$manifest" ]; then
  echo "run_e2e: $manifest is missing: build the project first" >&2
  exit 1
fi

work=$(mktemp -d /tmp/hve2e.XXXXXX)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${HV_E2E_COPY:-}" ]; then
  copy=$HV_E2E_COPY
  rm -rf "$copy"
  mkdir -p "$copy"
else
  copy=$work/copy
  mkdir -p "$copy"
fi
(cd "$dist" && tar -cf - --no-recursion -T "$manifest") | (cd "$copy" && tar -xf -)

# The display: Xvfb writes its number to the descriptor once it accepts
# clients. A display that never comes is this case's failure, said as such.
# Key auto-repeat is off: a slow run must not see a held key typed again.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset -r 3>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
display=""
for _ in $(seq 1 300); do
  display=$(head -n 1 "$work/display" 2>/dev/null || true)
  [ -n "$display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "run_e2e: no X display for this case: Xvfb did not start" >&2
  sed 's/^/  Xvfb: /' "$work/xvfb.err" >&2 || true
  exit 1
fi
export DISPLAY=:$display
unset WAYLAND_DISPLAY XAUTHORITY
export SDL_VIDEODRIVER=x11

cd "$copy"
export SDL_AUDIODRIVER=${HV_E2E_AUDIODRIVER:-dummy}
# The virtual display's OpenGL is a software rasterizer that starts a thread
# per core in every program; cases running side by side would then fight
# over the cores and miss their time limits. One thread each is plenty.
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}
export SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
# A sanitizer build keeps run-time loaded libraries loaded in the program
# (tests/e2e/keep_modules.cpp). The preload goes ahead of the sanitizer's
# runtime, which then has to be told that this is expected.
# The leak check at exit also reads the runtime's record of each thread's
# thread-local blocks in run-time loaded libraries (the GL driver's, its
# code generator's). GCC 12's runtime now and then records one wrongly (a
# block at 0xc18 spanning most of the address space); its tracer crashes
# on it and fails a run that went well, about half the runs on a loaded
# machine. Unrecorded, those blocks are not scanned for pointers, which can
# add a report but never hide a leak.
keep_modules=$(cd "$dist/.." && pwd)/e2e_support/libhv_keep_modules.so
preload=()
if [ -f "$keep_modules" ]; then
  preload=(env "LD_PRELOAD=$keep_modules"
           "ASAN_OPTIONS=verify_asan_link_order=0:intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}")
fi
# Only a ThreadSanitizer build reads this.
export TSAN_OPTIONS="suppressions=$tests_dir/tsan_suppressions.txt:second_deadlock_stack=1:history_size=4${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
status=0
timeout --kill-after=5 "$seconds" ${preload[@]+"${preload[@]}"} "$@" || status=$?
exit $status
