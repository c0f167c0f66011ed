#!/usr/bin/env bash
# The Ruby test runner on fixture files: what it reports and how it exits.
#   harness_cases.sh RUNNER HARNESS FIXTURE_DIR
# Prints PASS, or FAIL with the runner's output, and exits 0 or 1.
set -uo pipefail
runner=$1; harness=$2; fixtures=$3
out=$(mktemp /tmp/hvharness.XXXXXX)
trap 'rm -f "$out"' EXIT

fail() {
  echo "FAIL: $*"
  sed 's/^/  | /' "$out"
  exit 1
}

# run FIXTURE EXPECTED_STATUS LINE...: each LINE must be a whole line of the output.
run() {
  local fixture=$1 expected=$2 status=0 line
  shift 2
  "$runner" "$harness" "$fixtures/$fixture" >"$out" 2>/dev/null || status=$?
  [ "$status" -eq "$expected" ] || fail "$fixture: exit status $status, expected $expected"
  for line in "$@"; do
    grep -qxF -- "$line" "$out" || fail "$fixture: no line: $line"
  done
}

run without_tests.rb 1 "FAIL: no test ran (no HvTest subclass with a test_ method was defined)" "0 passed, 1 failed"
run inherited.rb 1 "2 passed, 1 failed"
grep -qF "FAIL DerivedCaseTest#test_value_is_small: HvTest::AssertionFailed: value 5 is not small" "$out" ||
  fail "inherited.rb: the inherited test did not fail in the derived class"
echo PASS
