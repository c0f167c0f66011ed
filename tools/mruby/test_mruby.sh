#!/usr/bin/env bash
# Runs mruby's own test suite on the engine's VM. The patched source comes
# from the VM build ($2, default build/mruby) and is built in its own tree
# ($1, default build/mruby-test) with the engine's build config and the tests
# compiled in (test_config.rb), so the VM the engine links is never touched.
# The build is kept under a stamp of its inputs like the VM's; every run then
# compares the suite's failures with expected_failures.txt and fails on any
# failure not listed there, or on a listed one that no longer fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:-build/mruby-test}" && cd "${1:-build/mruby-test}" && pwd)
vm=$(cd "${2:-build/mruby}" && pwd)
jobs=${JOBS:-4}
[ -f "$vm/stamp" ] || { echo "no VM build in $vm (tools/mruby/build_mruby.sh)" >&2; exit 1; }
# The stamp covers what goes into the build (not the comparison below, which
# runs every time: the suite itself takes a second or two).
stamp_want=$(cat "$vm/stamp" "$here/build_config.rb" "$here/test_config.rb" | sha256sum | cut -d' ' -f1)
mrbtest="$out/host/bin/mrbtest"
if ! { [ -f "$out/stamp" ] && [ "$(cat "$out/stamp")" = "$stamp_want" ] && [ -x "$mrbtest" ]; }; then
  echo "building mruby's test suite in $out"
  rm -rf "$out/src" "$out/host" "$out/bin" "$out/stamp"
  src_in=$(find "$vm/src" -maxdepth 1 -type d -name 'mruby-*' | head -n 1)
  [ -n "$src_in" ] || { echo "the VM build in $vm kept no source tree" >&2; exit 1; }
  mkdir -p "$out/src" "$out/bin"
  # The VM build's tree is already patched; its installed binaries stay behind.
  (cd "$src_in" && tar --exclude=./bin -cf - .) | (cd "$out/src" && tar -xf -)
  start=$(date +%s)
  (cd "$out/src" && MRUBY_CONFIG="$here/test_config.rb" MRUBY_BUILD_DIR="$out" INSTALL_DIR="$out/bin" \
     rake -m -j"$jobs" -q test:build >"$out/build.log" 2>&1) \
    || { tail -n 40 "$out/build.log" >&2; exit 1; }
  echo "built mruby's test suite in $(( $(date +%s) - start )) s"
  echo "$stamp_want" > "$out/stamp"
fi

# Each failing case becomes one line "KIND: NAME (WHERE)"; the message after
# "=>" is left out so that a changed wording does not hide a known case.
"$mrbtest" >"$out/mrbtest.log" 2>&1 || true
grep -q '^  Total: ' "$out/mrbtest.log" \
  || { tail -n 40 "$out/mrbtest.log" >&2; echo "mrbtest stopped before its report" >&2; exit 1; }
ruby -e '
  STDIN.read.each_line do |l|
    next unless (m = l.chomp.match(/\A([A-Z]\w*(?:::\w+)*): (.*?)(?: => .*)?( \((?:core|mrbgems: [^)]*)\))\z/))
    next if %w[Skip Warn].include?(m[1])
    puts "#{m[1]}: #{m[2]}#{m[3]}"
  end' <"$out/mrbtest.log" | sort -u >"$out/failures.txt"
sed -e '/^#/d' -e '/^[[:space:]]*$/d' -e 's/[[:space:]]*|.*$//' "$here/expected_failures.txt" | sort -u >"$out/expected.txt"
unexpected=$(comm -23 "$out/failures.txt" "$out/expected.txt")
gone=$(comm -13 "$out/failures.txt" "$out/expected.txt")
sed -n '/^  Total: /,/^  Crash: /p' "$out/mrbtest.log" | tr -s ' ' | paste -sd, | sed 's/^/mruby test suite:/'
status=0
if [ -n "$unexpected" ]; then
  echo "failures not on tools/mruby/expected_failures.txt:"; echo "$unexpected" | sed 's/^/  /'
  echo "(details in $out/mrbtest.log)"; status=1
fi
if [ -n "$gone" ]; then
  echo "expected failures that now pass (remove them from tools/mruby/expected_failures.txt):"
  echo "$gone" | sed 's/^/  /'; status=1
fi
[ $status -eq 0 ] && echo "mruby test suite: every failure is an expected difference ($(wc -l <"$out/expected.txt") listed)"
exit $status
