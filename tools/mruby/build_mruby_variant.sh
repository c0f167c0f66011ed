#!/usr/bin/env bash
# Builds a variant of the engine's VM in its own tree: the patched source of
# the VM build ($3, default build/mruby) with the build config $1 into $2,
# kept under a stamp of the VM's stamp and the configs like the VM build, so
# a second run is a no-op. The VM the engine links is never touched. Prints
# nothing when the build is current. Used for the VM's own test suite
# (test_config.rb) and the fuzzing VM (fuzz_config.rb); rake targets after
# the config default to "all".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
config=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
vm=$(cd "${3:-build/mruby}" && pwd)
shift 3 || shift $#
tasks=("${@:-all}")
[ -f "$vm/stamp" ] || { echo "no VM build in $vm (tools/mruby/build_mruby.sh)" >&2; exit 1; }
stamp_want=$(cat "$vm/stamp" "$here/build_config.rb" "$config" | sha256sum | cut -d' ' -f1)
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp_want" ]; then
  exit 0
fi
echo "building $(basename "$config" .rb) of the engine's mruby in $out"
rm -rf "$out/src" "$out/host" "$out/bin" "$out/stamp"
src_in=$(find "$vm/src" -maxdepth 1 -type d -name 'mruby-*' | head -n 1)
[ -n "$src_in" ] || { echo "the VM build in $vm kept no source tree" >&2; exit 1; }
mkdir -p "$out/src" "$out/bin"
# The VM build's tree is already patched; its installed binaries stay behind.
(cd "$src_in" && tar --exclude=./bin -cf - .) | (cd "$out/src" && tar -xf -)
start=$(date +%s)
(cd "$out/src" && MRUBY_CONFIG="$config" MRUBY_BUILD_DIR="$out" INSTALL_DIR="$out/bin" \
   MRUBY_DEFINES_OUT="$out/defines.txt" ASAN_OPTIONS=detect_leaks=0 \
   rake -m -j"${JOBS:-4}" -q "${tasks[@]}" >"$out/build.log" 2>&1) \
  || { tail -n 40 "$out/build.log" >&2; exit 1; }
ln -sfn "$out/src/include" "$out/include"
echo "built in $(( $(date +%s) - start )) s"
echo "$stamp_want" > "$out/stamp"
