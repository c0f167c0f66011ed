#!/usr/bin/env bash
# Runs mruby's own test suite on the engine's VM. The patched source comes
# from the VM build ($2, default build/mruby) and is built in its own tree
# ($1, default build/mruby-test) with the engine's build config and the tests
# compiled in (test_config.rb), so the VM the engine links is never touched.
# The build is kept under a stamp of its inputs like the VM's
# (build_mruby_variant.sh); every run then
# compares the suite's failures with expected_failures.txt and fails on any
# failure not listed there, or on a listed one that no longer fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:-build/mruby-test}" && cd "${1:-build/mruby-test}" && pwd)
vm=$(cd "${2:-build/mruby}" && pwd)
mrbtest="$out/host/bin/mrbtest"
# Built once; the comparison below runs every time (the suite takes a second or two).
"$here/build_mruby_variant.sh" "$here/test_config.rb" "$out" "$vm" test:build
[ -x "$mrbtest" ] || { echo "the test build made no $mrbtest" >&2; exit 1; }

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
