#!/usr/bin/env bash
# End-to-end cases of the development HTTP server and the HTTP client: the
# real program serves the fixture game games/http_server on a port of the
# case's own, and the case talks to it with curl, raw sockets, a load tool or
# a browser. Ports are free ones the kernel hands out, so that runs in other
# folders at the same time never meet; a port taken by someone else before
# the program could bind it is picked again (ports.sh).
#   net_cases.sh CASE DIST_DIR
# Prints PASS, or FAIL with the program's output, and exits 0 or 1.
set -uo pipefail
case_name=$1; dist=$2

here=$(cd "$(dirname "$0")" && pwd)
. "$here/ports.sh"
port=
base=
work=$(mktemp -d /tmp/hvnet.XXXXXX)
copy=$work/copy
game=$work/game
pid=
export LSAN_OPTIONS="suppressions=$here/lsan_suppressions.txt:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# The program itself (not xvfb-run or the wrappers around it), known by its
# own game folder: another case's program may have been given the same port.
game_pid() {
  local p
  [ -n "$port" ] || return 0
  for p in $(pgrep -f "httpserver.port $port $game\$"); do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = "halvane" ] && { echo "$p"; return; }
  done
}

cleanup() {
  if [ -n "$pid" ]; then
    # The program first (it shuts down cleanly on TERM), then what wraps it.
    local program
    program=$(game_pid)
    [ -n "$program" ] && kill -TERM "$program" 2>/dev/null
    wait "$pid" 2>/dev/null
  fi
  [ -n "${helper_pid:-}" ] && kill "$helper_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for f in "$work/out" "$work/err"; do
    [ -f "$f" ] && { echo "--- $f"; grep -v '^[.?] ' "$f" | tail -n 60; }
  done
  exit 1
}

CURL=(curl -s --max-time 20 --noproxy '*')

# Starts the program on the game copy, in the background, on a free port
# (port, base), and waits until it listens on 127.0.0.1 and ::1 itself. When
# something else took the port first, the program is stopped and started
# again on another. START_HOOK, when set, names a function run before each
# start, once port and base are known (files the game reads that name them).
start_game() {
  local attempt
  for attempt in 1 2 3; do
    port=$(free_port)
    [ -n "$port" ] || fail "no free port"
    base="http://127.0.0.1:$port"
    [ -n "${START_HOOK:-}" ] && "$START_HOOK"
    # Emptied here, not by the redirection below: that happens in the
    # background, and the wait could read the last attempt's lines first.
    : >"$work/out"
    HV_E2E_COPY=$copy "$here/run_e2e.sh" "$dist" "${RUN_SECONDS:-480}" ${ULIMIT_PREFIX:-} ./halvane \
      --set httpserver.port "$port" "$game" >"$work/out" 2>"$work/err" &
    pid=$!
    # As long as the program may run: on a machine with every core busy the
    # copy, the display and the start took more than a minute and a half.
    local limit=$((SECONDS + ${RUN_SECONDS:-480}))
    until grep -qE "Listening on port $port |Failed to create a listen socket" "$work/out" 2>/dev/null; do
      kill -0 "$pid" 2>/dev/null || fail "the program ended before it listened"
      [ "$SECONDS" -lt "$limit" ] || fail "the server never listened on $port"
      sleep 0.1
    done
    holds_port "$(game_pid)" "$port" 127.0.0.1 ::1 && return 0
    echo "port $port was taken before the program could listen on it: $(grep -m1 -F "Port $port is" "$work/out")"
    local program
    program=$(game_pid)
    [ -n "$program" ] && kill -TERM "$program" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
  done
  fail "no port of its own after $attempt attempts"
}

# Whether PID still runs (an ended child stays a zombie until waited for).
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -n "$state" ] && [ "${state#Z}" = "$state" ]
}

# Asks the game to quit and expects a clean exit.
# The game answers /quit from its own tick, which does not run in the steps
# that reload a file: a request arriving then is answered by the development
# pages instead, so it is asked again until the program ends.
stop_game() {
  local tries
  for tries in $(seq 1 60); do
    "${CURL[@]}" --max-time 5 "$base/quit" >/dev/null
    for _ in $(seq 1 20); do
      running "$pid" || break 2
      sleep 0.1
    done
  done
  wait "$pid"
  local status=$?
  pid=
  [ "$status" -eq 0 ] || fail "exit status $status"
  grep -q "Logging shutting down" "$work/out" || fail "shutdown did not finish the log"
}

# Runs COMMAND every 0.1 s until it succeeds or SECONDS have passed on the
# clock (a count of tries would stretch or shrink with the machine's load).
within() {
  local limit=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$limit" ] || return 1
    sleep 0.1
  done
}

expect_eq() { [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"; }
alive() { kill -0 "$pid" 2>/dev/null || fail "the program died ($1)"; }
hello_answers() {
  local got
  got=$("${CURL[@]}" "$base/hello")
  [ "$got" = "hello" ] || fail "/hello stopped answering after: $1 (got '$got')"
}

cp -r "$here/games/http_server" "$game"
# Modification times count whole seconds: a copy made in the second of an
# edit would hide that edit from hot reload, as a file saved long ago never does.
find "$game" -type f -exec touch -d '-10 seconds' {} +
: >"$game/app/client_targets.txt"

case $case_name in
  curl)
    start_game
    expect_eq "$("${CURL[@]}" "$base/hello")" "hello" "GET over IPv4"
    expect_eq "$("${CURL[@]}" "http://[::1]:$port/hello")" "hello" "GET over IPv6"
    head=$("${CURL[@]}" -I "$base/hello" | tr -d '\r')
    grep -qx "HTTP/1.0 200 happy face" <<<"$head" || fail "HEAD status: $head"
    grep -qx "Content-Length: 6" <<<"$head" || fail "HEAD length: $head"
    head -c 409600 /dev/urandom >"$work/post.bin"
    echo_answer=$("${CURL[@]}" -X POST --data-binary @"$work/post.bin" "$base/echo")
    expect_eq "${echo_answer%% *}" "409600" "400 KiB POST body length"
    expect_eq "$("${CURL[@]}" -o /dev/null -w '%{http_code} %{size_download}' "$base/big")" "200 4194304" "4 MiB answer"
    expect_eq "$("${CURL[@]}" "$base/twice")" "first" "a second answer is ignored"
    headers=$("${CURL[@]}" -H 'X-Tight:1' -H 'X-Spaced:    1' -H 'X-Empty;' "$base/headers")
    for pair in X-Tight=1 X-Spaced=1 X-Empty=; do
      grep -qx -- "$pair" <<<"$headers" || fail "request header $pair, got: $headers"
    done
    expect_eq "$("${CURL[@]}" "$base/bad_header")" "refused: an HTTP header may not hold a line break" "header splitting"
    expect_eq "$("${CURL[@]}" -o /dev/null -w '%{http_code}' "$base/status_999")" "500" "status out of range"
    expect_eq "$("${CURL[@]}" "$base/nothing-here")" "not found: /nothing-here" "404 page"
    expect_eq "$("${CURL[@]}" -o /dev/null -w '%{http_code}' -X POST -H 'Origin: http://evil.example' \
      -H 'Content-Type: text/plain' -d hi "$base/pelk/log/")" "403" "a post from another origin"
    expect_eq "$("${CURL[@]}" -o /dev/null -w '%{http_code}' -H 'Host: rebind.example' "$base/hello")" "403" \
      "a rebinding Host"
    expect_eq "$("${CURL[@]}" -X POST -H 'Content-Type: application/json' -d '{"code": "6 * 7"}' "$base/pelk/eval/")" \
      "42" "the eval endpoint"
    "${CURL[@]}" "$base/" | grep -qF '<a href="/pelk/eval/">Console</a>' || fail "the index page"
    stop_game
    ;;
  client)
    openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 1 -keyout "$work/key.pem" \
      -out "$work/cert.pem" >/dev/null 2>&1 || fail "openssl could not make a certificate"
    # The TLS server listens before the game asks it anything: a refused
    # connection would give the same -1 as the refused certificate.
    for _ in 1 2 3; do
      tls_port=$(free_port)
      openssl s_server -quiet -accept "$tls_port" -cert "$work/cert.pem" -key "$work/key.pem" -www \
        >/dev/null 2>&1 &
      helper_pid=$!
      wait_holds_port 30 "$helper_pid" "$tls_port" && break
      kill "$helper_pid" 2>/dev/null
      wait "$helper_pid" 2>/dev/null
      helper_pid=
    done
    [ -n "$helper_pid" ] || fail "the TLS server never listened"
    write_targets() {
      cat >"$game/app/client_targets.txt" <<EOF
self GET $base/hello
head HEAD $base/hello
form POST $base/content_type
body BODY $base/echo
tls GET https://localhost:$tls_port/
loop GET $base/loop
file GET file:///etc/passwd
cancel CANCEL $base/big
put PUT $base/echo
formbody POST $base/body
EOF
    }
    START_HOOK=write_targets
    start_game
    all_done() { [ "$(grep -c 'CLIENT .* code=' "$work/out")" -ge 10 ]; }
    within 300 all_done
    result() { sed -n "s/.*\] CLIENT $1 code=\(.*\)/\1/p" "$work/out" | head -n 1; }
    expect_eq "$(result self)" '200 bytes=6 data="hello\n"' "the game's request to its own server"
    expect_eq "$(result head)" '200 bytes=0 data=""' "HEAD"
    # The multipart type libcurl chose went out, with its boundary.
    [[ "$(result form)" == '200 bytes='*' data="multipart/form-data; boundary='* ]] ||
      fail "the form POST lost its multipart type: $(result form)"
    expect_eq "$(result body)" '200 bytes=16 data="5 \"a\\x00b\\x00c\"\n"' "a raw body with NUL bytes"
    expect_eq "$(result tls)" '-1 bytes=0 data=""' "https to a self-signed server"
    expect_eq "$(result loop)" '-1 bytes=0 data=""' "a redirect loop"
    expect_eq "$(result file)" '-1 bytes=0 data=""' "file://"
    [[ "$(result cancel)" == -1\ * ]] || fail "a cancelled transfer: $(result cancel)"
    # The engine's own form post, as its own server shows it: the value without the form's framing.
    [[ "$(result formbody)" == '200 bytes='*'data="'*'value'* ]] || fail "form body: $(result formbody)"
    [[ "$(result formbody)" != *Content-Disposition* && "$(result formbody)" != *------* ]] ||
      fail "the form body kept its framing: $(result formbody)"
    targets_size=$(wc -c <"$game/app/client_targets.txt")
    [[ "$(result put)" == "200 bytes="*" data=\"$targets_size "* ]] || fail "PUT of a file: $(result put)"
    grep -q "very-secret" "$work/out" && fail "the Authorization value reached the log"
    grep -q "Authorization: \[redacted\]" "$work/out" || fail "the redacted Authorization line is missing"
    stop_game
    ;;
  bad_input)
    RUN_SECONDS=600
    # Few descriptors, so that idle sockets run the program out of them.
    printf '#!/usr/bin/env bash\nulimit -n 256\nexec "$@"\n' >"$work/limited.sh"
    chmod +x "$work/limited.sh"
    ULIMIT_PREFIX="$work/limited.sh"
    start_game
    python3 "$here/net_campaign.py" 127.0.0.1 "$port" "$(game_pid)" >"$work/campaign" 2>&1 ||
      fail "the campaign failed: $(tail -5 "$work/campaign")"
    cat "$work/campaign"
    alive "the campaign"
    hello_answers "the campaign"
    stop_game
    ;;
  load)
    command -v ab >/dev/null || fail "ab is not installed (apache2-utils)"
    # In a sanitizer build freed memory is held back in a quarantine that would look like growth.
    export ASAN_OPTIONS="quarantine_size_mb=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
    start_game
    hello_answers "start"
    halvane_pid=$(game_pid)
    for round in 1 2 3; do
      ab -q -t 10 -n 1000000 -c 4 "$base/hello" >"$work/ab$round" 2>&1 || fail "ab failed: $(tail -3 "$work/ab$round")"
      failed=$(sed -n 's/^Failed requests: *//p' "$work/ab$round")
      done_count=$(sed -n 's/^Complete requests: *//p' "$work/ab$round")
      rate=$(sed -n 's/^Requests per second: *\([0-9.]*\).*/\1/p' "$work/ab$round")
      # ab stops at its time limit with its last connections still open in the
      # program, which drops them a step or two later (a step later still on a
      # loaded machine). Two answers one after the other prove those steps ran;
      # counted before, they would look like a leak. The fewest descriptors
      # over the next half second then leave out any other passing one, while
      # a leaked descriptor stays in every count.
      hello_answers "round $round"
      hello_answers "round $round"
      fds=
      for _ in 1 2 3 4 5; do
        count=$(ls "/proc/$halvane_pid/fd" | wc -l)
        [ -z "$fds" ] || [ "$count" -lt "$fds" ] && fds=$count
        sleep 0.1
      done
      rss=$(awk '/VmRSS/ {print $2}' "/proc/$halvane_pid/status")
      echo "round $round: $done_count requests, $failed failed, $rate per second, RSS ${rss} KiB, $fds descriptors"
      [ "$failed" = "0" ] || fail "round $round had $failed failed requests"
      eval "rss$round=$rss fds$round=$fds"
    done
    # Flat: the last round holds no more descriptors and at most 8 MiB more memory than the first.
    # A ThreadSanitizer build is still opening what it keeps (its threads' and
    # the client's) during the slower first round, and its resident memory
    # rises once by some 38 MiB at a moment that varies with the machine's
    # load (before the first round's count or after it): there the second
    # round counts.
    base_fds=$fds1 base_rss=$rss1
    [ -n "${HV_E2E_TSAN:-}" ] && base_fds=$fds2 base_rss=$rss2
    [ "$fds3" -le "$base_fds" ] || fail "descriptors grew: $base_fds -> $fds3"
    [ "$rss3" -le $((base_rss + 8192)) ] || fail "memory grew: $base_rss KiB -> $rss3 KiB"
    stop_game
    ;;
  browser)
    modules=${HV_WEB_MODULES:-$here/../../build/web/node_modules}
    [ -d "$modules/puppeteer-core" ] || fail "puppeteer-core is missing: tools/setup/install_packages.sh installs it"
    command -v chromium >/dev/null || fail "chromium is not installed"
    echo '# </textarea><script>window.__pwned = 1</script>' >>"$game/app/main.rb"
    start_game
    # The game is ready once it listens, so its start-up load has said "reloaded"
    # by now: the editor's save must add a line of its own.
    loads=$(grep -cF "=app/main.rb= reloaded." "$work/out")
    NODE_PATH=$modules node "$here/web_pages.js" "$port" "$game/app/main.rb" >"$work/browser" 2>&1 ||
      fail "the browser checks failed: $(cat "$work/browser")"
    cat "$work/browser"
    alive "the browser checks"
    reloaded_again() { [ "$(grep -cF "=app/main.rb= reloaded." "$work/out")" -gt "$loads" ]; }
    within 300 reloaded_again || fail "the edited file was not reloaded"
    within 300 grep -qF "sent a request from another site (Origin), refused." "$work/out" ||
      fail "the post from another origin was not refused"
    grep -qF "posted from another site" "$work/out" && fail "the foreign post reached the log"
    stop_game
    ;;
  hotload_routes)
    # The development machine's side of remote hot load: an edit made through
    # the editor endpoint is backed up, listed in the change list and served
    # by the backup route, as a device would fetch it.
    start_game
    edited="$(cat "$game/app/main.rb")
# edited for the hot-load routes"
    json=$(python3 -c 'import json,sys; print(json.dumps({"code": sys.stdin.read()}))' <<<"$edited")
    "${CURL[@]}" -o /dev/null -X POST -H 'Content-Type: application/json' --data-binary "$json" \
      "$base/pelk/code/update/?file=app/main.rb"
    # The list names the file from its first load on; the edit shows once its copy is taken.
    line= served=
    edit_served() {
      line=$("${CURL[@]}" "$base/pelk/changes/" | grep -E ', *app/main.rb *$' | tail -n 1)
      backup=${line%%,*}
      [[ "$backup" == tmp/src_backup/*.rb ]] || return 1
      served=$("${CURL[@]}" "$base/pelk/${backup#tmp/src_backup/}")
      [ "$served" = "$edited" ]
    }
    within 300 edit_served
    [ -n "$line" ] || fail "the change list never named app/main.rb"
    [ "$served" = "$edited" ] || fail "the backup route never served the edit for '$line': $(head -c 300 <<<"$served")"
    expect_eq "$("${CURL[@]}" -o /dev/null -w '%{http_code}' "$base/pelk/..%2F..%2Fetc%2Fpasswd.rb")" "404" \
      "a backup name that leaves the folder"
    stop_game
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo PASS
