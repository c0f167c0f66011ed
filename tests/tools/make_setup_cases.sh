#!/usr/bin/env bash
# The Makefile builds the engine's VM once, whatever -j says: `make -j8 build`
# and `make -j8 run` start one VM build, and two make commands at once never
# run two VM builds in the same folder together. The Makefile runs in a
# scratch folder with recording stand-ins for the set-up scripts and cmake;
# nothing is installed or built.
#   make_setup_cases.sh SOURCE_DIR
# Prints PASS, or FAIL with the reason, and exits 0 or 1.
set -uo pipefail
source_dir=$1
work=$(mktemp -d /tmp/hvmake.XXXXXX)
trap 'touch "$work/release"; wait; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# Waits (at most a minute) until the command holds.
until_true() {
  local waited=0
  until eval "$1"; do
    [ "$waited" -ge 600 ] && fail "waited a minute for: $1"
    sleep 0.1
    waited=$((waited + 1))
  done
}

mkdir -p "$work/tree/tools/setup" "$work/tree/tools/mruby" "$work/tree/tools/ci" "$work/bin"
cp "$source_dir/Makefile" "$work/tree/"
log="$work/log"
cat >"$work/tree/tools/setup/install_packages.sh" <<STUB
#!/usr/bin/env bash
echo "packages \$*" >>"$log"
STUB
# The VM build notes its start and end, and any build already running in its
# folder; with HOLD set it waits for that file before it ends.
cat >"$work/tree/tools/mruby/build_mruby.sh" <<STUB
#!/usr/bin/env bash
echo "vm start" >>"$log"
mkdir -p "\$1"
[ -e "\$1/running" ] && echo "vm overlap" >>"$log"
touch "\$1/running"
if [ -n "\${HOLD:-}" ]; then
  until [ -e "\$HOLD" ]; do sleep 0.05; done
fi
rm -f "\$1/running"
echo "vm end" >>"$log"
STUB
printf '#!/bin/sh\n' >"$work/tree/tools/run_game.sh"
cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
# Configuring makes the cache file; building does nothing.
while [ $# -gt 0 ]; do
  if [ "$1" = "-B" ]; then mkdir -p "$2" && touch "$2/CMakeCache.txt"; fi
  shift
done
STUB
chmod +x "$work/tree/tools/setup/install_packages.sh" "$work/tree/tools/mruby/build_mruby.sh" \
  "$work/tree/tools/run_game.sh" "$work/bin/cmake"
export PATH="$work/bin:$PATH"
unset MAKEFLAGS MFLAGS MAKELEVEL

builds() { grep -c '^vm start' "$log"; }

# One command, one VM build, on a fresh clone.
for goal in build run; do
  rm -rf "$work/tree/build" "$log"
  touch "$log"
  make -C "$work/tree" -j8 "$goal" >"$work/out" 2>&1 || fail "make -j8 $goal: $(cat "$work/out")"
  [ "$(builds)" -eq 1 ] || fail "make -j8 $goal ran the VM build $(builds) times"
  grep -q overlap "$log" && fail "make -j8 $goal ran two VM builds at once"
  if [ "$goal" = build ]; then
    [ "$(grep '^packages' "$log" | tr '\n' ' ')" = "packages --run-only packages  " ] ||
      fail "make -j8 build installed packages as: $(grep '^packages' "$log" | tr '\n' ' ')"
  fi
done

# Two commands at once: the second waits for the first one's VM build. The
# second is seen either waiting on the lock or starting its own build.
rm -rf "$work/tree/build" "$log"
touch "$log"
HOLD="$work/release" make -C "$work/tree" setup-run >"$work/out1" 2>&1 &
first=$!
until_true '[ "$(builds)" -ge 1 ]'
make -C "$work/tree" setup-run >"$work/out2" 2>&1 &
second=$!
# Both commands' lock holders are there: the second one's can only wait.
waiting_on_lock() {
  local p n=0
  for p in /proc/[0-9]*; do
    [ "$(cat "$p/comm" 2>/dev/null)" = flock ] || continue
    grep -q "$work/tree/build/mruby" "$p/cmdline" 2>/dev/null && n=$((n + 1))
  done
  [ "$n" -ge 2 ]
}
until_true '[ "$(builds)" -ge 2 ] || waiting_on_lock'
touch "$work/release"
wait "$first" || fail "the first make failed: $(cat "$work/out1")"
wait "$second" || fail "the second make failed: $(cat "$work/out2")"
grep -q overlap "$log" && fail "two VM builds ran in one folder at once: $(grep '^vm' "$log" | tr '\n' ' ')"
order=$(grep '^vm' "$log" | tr '\n' ' ')
[ "$order" = "vm start vm end vm start vm end " ] || fail "the VM builds ran as: $order"
echo PASS
