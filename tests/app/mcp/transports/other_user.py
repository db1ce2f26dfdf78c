#!/usr/bin/env python3
"""Another local user against the MCP endpoint, then its owner; run as root, which owns the
endpoint under test.

Usage: other_user.py PORT budget|slots

A child turned into the user `nobody` opens connections the way a cheap attack would, each a
request head that asks for 100-continue without sending its body: "budget" four that announce
64 MiB bodies (the whole body budget), "slots" 64 with small bodies (every connection slot).
It waits until the server has either sent "100 Continue" (it has taken the request in, counting
it against its limits) or closed the connection, and holds what stays open. Then the owner
POSTs a ping. Prints "other continued N closed M" and "owner STATUS".
"""
import json
import os
import socket
import sys

PORT = int(sys.argv[1])
MODE = sys.argv[2]
NOBODY = 65534


def head(length):
    return (f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\nContent-Type: application/json\r\n"
            f"Expect: 100-continue\r\nContent-Length: {length}\r\n\r\n").encode()


def outcome(s):
    """'continued' once the server asks for the body, 'closed' when it ends the connection."""
    data = b""
    try:
        while b"\r\n\r\n" not in data:
            chunk = s.recv(4096)
            if not chunk:
                return "closed"
            data += chunk
    except (ConnectionResetError, BrokenPipeError):
        return "closed"
    return "continued" if data.startswith(b"HTTP/1.1 100") else "answered"


def attack(report, hold):
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)
    count, length = (4, 64 * 1024 * 1024) if MODE == "budget" else (64, 1000)
    held, seen = [], {"continued": 0, "closed": 0, "answered": 0}
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", PORT), timeout=60)
        try:
            s.sendall(head(length))
        except (ConnectionResetError, BrokenPipeError):
            pass
        held.append(s)
    for s in held:
        seen[outcome(s)] += 1
    os.write(report, f"other continued {seen['continued']} closed {seen['closed']}\n".encode())
    os.close(report)
    os.read(hold, 1)  # until the owner is done
    os._exit(0)


report_read, report_write = os.pipe()
hold_read, hold_write = os.pipe()
child = os.fork()
if child == 0:
    os.close(report_read)
    os.close(hold_write)
    attack(report_write, hold_read)
os.close(report_write)
os.close(hold_read)
line = b""
while chunk := os.read(report_read, 256):
    line += chunk
sys.stdout.write(line.decode())

ping = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "ping"}).encode()
with socket.create_connection(("127.0.0.1", PORT), timeout=60) as s:
    s.sendall(f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\nContent-Type: application/json\r\n"
              f"Content-Length: {len(ping)}\r\nConnection: close\r\n\r\n".encode() + ping)
    answer = b""
    while chunk := s.recv(65536):
        answer += chunk
print("owner", answer.split(b" ")[1].decode() if answer else "-")
os.close(hold_write)
os.waitpid(child, 0)
