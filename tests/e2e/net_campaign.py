#!/usr/bin/env python3
"""Bad input against the running development server: after each attack the
program must still be alive and /hello must still answer.
    net_campaign.py HOST PORT PID
"""
import os
import socket
import sys
import time

host, port, pid = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])


def alive():
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False


def raw(payload, read=True, timeout=15):
    """Sends payload on a fresh connection; the answer (bytes) until the server closes."""
    s = socket.create_connection((host, port), timeout=timeout)
    try:
        s.sendall(payload)
        answer = b""
        if read:
            while True:
                try:
                    chunk = s.recv(65536)
                except (ConnectionResetError, socket.timeout):
                    break
                if not chunk:
                    break
                answer += chunk
        return answer
    finally:
        s.close()


def hello():
    answer = raw(b"GET /hello HTTP/1.0\r\nHost: localhost\r\n\r\n")
    return answer.endswith(b"\r\n\r\nhello\n")


def status(answer):
    return answer.split(b"\r\n", 1)[0].decode("latin-1") if answer else "(closed)"


failures = []


def after(name, answer=None):
    ok = alive() and hello()
    print(f"{'ok' if ok else 'FAILED'}: {name}" + (f" -> {status(answer)}" if answer is not None else ""))
    if not ok:
        failures.append(name)


cases = [
    ("negative Content-Length", b"POST /echo HTTP/1.0\r\nContent-Length: -1\r\n\r\n"),
    ("huge Content-Length", b"POST /echo HTTP/1.0\r\nContent-Length: 184467440737095516170\r\n\r\n"),
    ("Content-Length past the limit", b"POST /echo HTTP/1.0\r\nContent-Length: 600000\r\n\r\n"),
    ("doubled Content-Length", b"POST /echo HTTP/1.0\r\nContent-Length: 3\r\nContent-Length: 30\r\n\r\nabc"),
    ("chunked body", b"POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"),
    ("garbage", bytes(range(256)) * 8),
    ("NUL in the head", b"GET /hel\x00lo HTTP/1.0\r\n\r\n"),
    ("no request line", b"\r\n\r\n"),
    ("700 KB header", b"GET /hello HTTP/1.0\r\nX-Big: " + b"a" * 700 * 1024 + b"\r\n\r\n"),
    ("700 KB body on a small length", b"POST /echo HTTP/1.0\r\nContent-Length: 5\r\n\r\n" + b"b" * 700 * 1024),
]
for name, payload in cases:
    try:
        answer = raw(payload)
    except (BrokenPipeError, ConnectionResetError):
        answer = b""
    after(name, answer)

# A reader that takes a 4 MB answer a trickle at a time.
slow = socket.create_connection((host, port), timeout=15)
slow.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
slow.sendall(b"GET /big HTTP/1.0\r\n\r\n")
got = 0
for _ in range(5):
    got += len(slow.recv(1024))
    after(f"slow reader at {got} bytes")
    time.sleep(0.5)
slow.close()

# 300 idle sockets at once, more than the program may keep open.
idle = []
for _ in range(300):
    try:
        idle.append(socket.create_connection((host, port), timeout=5))
    except OSError:
        break
time.sleep(1)
after(f"{len(idle)} idle sockets held open")
for s in idle:
    s.close()
time.sleep(0.5)
after("idle sockets closed")

# Half a request, then silence: the head deadline frees the connection.
stalled = socket.create_connection((host, port), timeout=15)
stalled.sendall(b"GET /hello HTTP/1.0\r\n")
start = time.time()
stalled.settimeout(30)
try:
    closed = stalled.recv(100) == b""
except ConnectionResetError:
    closed = True
waited = time.time() - start
stalled.close()
print(f"{'ok' if closed and waited < 20 else 'FAILED'}: a stalled head was dropped after {waited:.1f} s")
if not (closed and waited < 20):
    failures.append("stalled head")
after("stalled head")

if failures:
    print("failed:", ", ".join(failures))
    sys.exit(1)
