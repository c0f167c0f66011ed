# Ports for end-to-end cases that run side by side under `ctest -j`; sourced.
# A port picked as free is free only at that moment: the program that is to
# listen on it binds it seconds later, and meanwhile anything on the machine
# may take it (another case's pick, a source port of an outgoing connection,
# a load tool's thousands of them). So a case picks a port, starts its
# listener, checks that this very process holds the port, and picks again
# when it does not. Needs python3 and ss (iproute2).

# A TCP port that nobody holds on 127.0.0.1 or ::1 right now.
free_port() {
  python3 - <<'EOF'
import socket
for _ in range(50):
    v4 = socket.socket()
    v4.bind(("127.0.0.1", 0))
    port = v4.getsockname()[1]
    v6 = socket.socket(socket.AF_INET6)
    try:
        v6.bind(("::1", port))
    except OSError:
        continue
    print(port)
    break
EOF
}

# holds_port PID PORT [ADDRESS...]: whether process PID listens on PORT at
# every ADDRESS ("127.0.0.1", "::1"), or at all when no ADDRESS is named.
holds_port() {
  local pid=$1 port=$2
  shift 2
  [ -n "$pid" ] || return 1
  local mine
  mine=$(ss -Hltnp "sport = :$port" 2>/dev/null | awk -v owner="pid=$pid," 'index($NF, owner) {print $4}')
  [ -n "$mine" ] || return 1
  local address
  for address in "$@"; do
    [[ "$address" == *:* ]] && address="[$address]"
    grep -qxF "$address:$port" <<<"$mine" || return 1
  done
}

# wait_holds_port SECONDS PID PORT [ADDRESS...]: waits until holds_port is
# true; 1 when PID ended or the time ran out first.
wait_holds_port() {
  local limit=$((SECONDS + $1))
  shift
  until holds_port "$@"; do
    kill -0 "$1" 2>/dev/null || return 1
    [ "$SECONDS" -lt "$limit" ] || return 1
    sleep 0.1
  done
}
