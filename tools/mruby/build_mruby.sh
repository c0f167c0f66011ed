#!/usr/bin/env bash
# Builds the engine's mruby into $1 (default build/mruby) once: fetches
# Debian's mruby source package through a private apt configuration derived
# from this machine's own sources, applies our patch and builds it with our
# build config. A stamp of the patch and config keeps later runs a no-op.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:-build/mruby}" && cd "${1:-build/mruby}" && pwd)
stamp_want=$(cat "$here"/*.patch "$here/build_config.rb" "$0" | sha256sum | cut -d' ' -f1)
if [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp_want" ] \
   && [ -f "$out/host/lib/libmruby.a" ] && [ -x "$out/host/bin/mrbc" ]; then
  exit 0
fi
echo "building the engine's mruby in $out (once; a minute or a few): fetching, patching, compiling"
rm -rf "$out/apt" "$out/src" "$out/host" "$out/stamp"
apt_dir="$out/apt"
mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$out/src"

# Source lists: the machine's own, turned into deb-src entries.
n=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/parts/$(basename "$f")"
  n=$((n + 1))
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$apt_dir/sources.list"
else
  : > "$apt_dir/sources.list"
fi
apt_opts=(-o "Dir::Etc::SourceParts=$apt_dir/parts" -o "Dir::Etc::SourceList=$apt_dir/sources.list"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
          -o "APT::Sandbox::User=root")
echo "mruby 1/3: fetching Debian's mruby source package (apt-get source)"
apt-get "${apt_opts[@]}" -qq update
(cd "$out/src" && apt-get "${apt_opts[@]}" -qq source mruby=3.1.0-3 >/dev/null 2>&1 \
   || apt-get "${apt_opts[@]}" -qq source mruby >/dev/null)
src=$(find "$out/src" -maxdepth 1 -type d -name 'mruby-*' | head -n 1)
[ -n "$src" ] || { echo "apt-get source mruby gave no source tree" >&2; exit 1; }
# Integer / Integer yields a Float; then mends of faults in the VM itself;
# then floats formatted by the C library (Float#to_s, Kernel#format); and a
# symbol index whose lookups do not scan the whole table.
echo "mruby 2/3: patching $(basename "$src")"
for p in "$here/integer-division.patch" "$here/vm-faults.patch" "$here/float-format.patch" "$here/symbol-index.patch"; do
  (cd "$src" && patch -p1 -s < "$p")
done
# rake names each step it finishes (CC, CPP, GEN, MRBC, AR, LD ...): a dot
# per step, the count every fifty, the whole output in build.log.
echo "mruby 3/3: compiling with rake (a dot per step, about 300 steps; output in $out/build.log)"
set +e
(cd "$src" && MRUBY_CONFIG="$here/build_config.rb" MRUBY_BUILD_DIR="$out" MRUBY_DEFINES_OUT="$out/defines.txt" \
   rake -r "$here/sync_output.rb" -m -j"${JOBS:-$(nproc)}" -q all 2>&1) | tee "$out/build.log" | awk '
  /^[A-Z]+ +[^ ]/ { steps++; printf "."; if (steps % 50 == 0) printf " %d\n", steps; fflush() }
  END { if (steps % 50) printf " %d\n", steps }'
rake_status=${PIPESTATUS[0]}
set -e
[ "$rake_status" -eq 0 ] || { tail -n 40 "$out/build.log" >&2; exit 1; }
ln -sfn "$src/include" "$out/include"
[ -s "$out/defines.txt" ] || { echo "the mruby build wrote no defines" >&2; exit 1; }
echo "$stamp_want" > "$out/stamp"
echo "mruby is built: $out"
