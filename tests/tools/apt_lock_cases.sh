#!/usr/bin/env bash
# The package set-up waits while another apt-get holds the package manager's
# lock (a fresh machine upgrading itself at boot) and fails at once for any
# other apt failure. The script runs with recording stand-ins for dpkg-query,
# apt-get and sudo; nothing is installed.
#   apt_lock_cases.sh SOURCE_DIR
# Prints PASS, or FAIL with the reason, and exits 0 or 1.
set -uo pipefail
source_dir=$1
work=$(mktemp -d /tmp/hvapt.XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

mkdir -p "$work/bin"
# Every package counts as missing.
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
# apt-get answers each call with the next line of $work/answers: "lock" (the
# lock is held), "other" (another failure) or "ok"; past the last line, "ok".
cat >"$work/bin/apt-get" <<STUB
#!/usr/bin/env bash
n=\$(( \$(cat "$work/calls" 2>/dev/null || echo 0) + 1 ))
echo "\$n" >"$work/calls"
echo "apt-get \$*" >>"$work/log"
answer=\$(sed -n "\${n}p" "$work/answers")
case "\$answer" in
  lock)
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
    echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
    exit 100 ;;
  other)
    echo "E: Unable to locate package libsdl2-dev" >&2
    exit 100 ;;
esac
[ "\$1" = "install" ] && echo "Setting up libsdl2-dev (2.26.5) ..."
exit 0
STUB
chmod +x "$work/bin/"*

# run NAME WAIT ANSWER...: runs the set-up with those answers; its status in
# $work/status, its output in $work/out.
run() {
  local name=$1 wait=$2
  shift 2
  rm -f "$work/calls" "$work/log"
  printf '%s\n' "$@" >"$work/answers"
  PATH="$work/bin:$PATH" HV_APT_LOCK_POLL=0.05 HV_APT_LOCK_WAIT=$wait \
    "$source_dir/tools/setup/install_packages.sh" --run-only >"$work/out" 2>&1
  echo $? >"$work/status"
  calls=$(cat "$work/calls" 2>/dev/null || echo 0)
  status=$(cat "$work/status")
}

# The lock held through two tries of the update and one of the install.
run "held, then free" 600 lock lock ok lock ok
[ "$status" -eq 0 ] || fail "the set-up failed while another apt-get held the lock: $(cat "$work/out")"
[ "$calls" -eq 5 ] || fail "expected 5 apt-get calls (3 updates, 2 installs), got $calls"
grep -q "^apt-get install" "$work/log" || fail "the packages were never installed"
grep -q "held by process 4242 (apt-get)); waiting for it" "$work/out" || fail "the wait was not said: $(cat "$work/out")"
grep -q "^Setting up libsdl2-dev" "$work/out" || fail "the install's progress was lost"

# Any other failure ends the set-up at once, with apt's reason.
run "another failure" 600 other
[ "$status" -ne 0 ] || fail "a failed apt-get update was taken as success"
[ "$calls" -eq 1 ] || fail "a failure that is not the lock was tried again ($calls calls)"
grep -q "Unable to locate package" "$work/out" || fail "apt's reason was not shown"

run "failed install" 600 ok other
[ "$status" -ne 0 ] || fail "a failed apt-get install was taken as success"

# A lock held past the wait fails, saying so.
run "held too long" 0 lock lock lock
[ "$status" -ne 0 ] || fail "the set-up passed though the lock was never free"
grep -q "Could not get lock" "$work/out" || fail "the lock's message was not shown"
echo PASS
