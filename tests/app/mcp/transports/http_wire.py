#!/usr/bin/env python3
"""What a client sees on the wire from the MCP endpoint, through raw sockets.

Usage: http_wire.py PORT [--expect-forbidden]. With --expect-forbidden (run as another user)
every connection must be closed without a byte of answer. Prints "ok" or the failures, one a
line.
"""
import json
import socket
import subprocess
import sys

PORT = int(sys.argv[1])
failures = []


def exchange(raw):
    """The status, the headers (lower-case names) and the body of one request on a new connection."""
    with socket.create_connection(("127.0.0.1", PORT), timeout=30) as s:
        s.sendall(raw)
        s.shutdown(socket.SHUT_WR)
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split(" ")[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return status, headers, body


def request(method, body=b"", headers=None, target="/mcp"):
    fields = {"Host": f"127.0.0.1:{PORT}", "Content-Type": "application/json", "Connection": "close"}
    fields.update(headers or {})
    text = f"{method} {target} HTTP/1.1\r\n" + "".join(f"{k}: {v}\r\n" for k, v in fields.items() if v is not None)
    if body or method == "POST":
        text += f"Content-Length: {len(body)}\r\n"
    return exchange(text.encode() + b"\r\n" + body)


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


ping = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "ping"}).encode()
def unanswered(raw):
    """The bytes that come back on a new connection for the request: none when it is refused."""
    with socket.create_connection(("127.0.0.1", PORT), timeout=30) as s:
        data = b""
        try:
            s.sendall(raw)
            while chunk := s.recv(65536):
                data += chunk
        except (ConnectionResetError, BrokenPipeError):
            pass
        return data


if "--expect-forbidden" in sys.argv:
    check("another user's request", unanswered(
        f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\nContent-Type: application/json\r\n"
        f"Content-Length: {len(ping)}\r\n\r\n".encode() + ping), b"")
else:
    initialize = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {
        "protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "wire", "version": "1"}}}).encode()
    status, headers, body = request("POST", initialize)
    check("initialize status", status, 200)
    check("initialize type", headers.get("content-type"), "application/json")
    session = headers.get("mcp-session-id", "")
    check("session id form", len(session) == 32 and all(c in "0123456789abcdef" for c in session), True)
    check("initialize body", json.loads(body)["result"]["serverInfo"]["name"], "ardel")

    status, headers, body = request("POST", ping, {"Mcp-Session-Id": session})
    check("ping", (status, json.loads(body), "mcp-session-id" in headers), (200, {"jsonrpc": "2.0", "id": 1, "result": {}}, False))
    status, headers, body = request("GET", headers={"Content-Type": None})
    check("GET", (status, headers.get("allow"), body), (405, "POST, DELETE", b"Ardel does not open server-to-client streams"))
    status, headers, body = request("PUT", headers={"Content-Type": None})
    check("PUT", (status, headers.get("allow"), body), (405, "POST, DELETE", b""))
    status, headers, body = request("POST", ping, {"Content-Type": "text/plain"})
    check("text/plain", status, 415)
    status, headers, body = request("POST", b"5")
    check("a number", (status, "content-type" in headers, body), (202, False, b""))
    check("first DELETE", request("DELETE", headers={"Mcp-Session-Id": session, "Content-Type": None})[0], 200)
    status, headers, body = request("DELETE", headers={"Mcp-Session-Id": session, "Content-Type": None})
    check("second DELETE", (status, body), (404, b"Unknown session"))

    # A body over 64 MiB is refused from its length, before it is sent.
    with socket.create_connection(("127.0.0.1", PORT), timeout=30) as s:
        s.sendall(f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                  f"Content-Length: {64 * 1024 * 1024 + 1}\r\n\r\n".encode())
        check("over 64 MiB", s.recv(100).split(b" ")[1], b"413")

    # Bytes that are not UTF-8, echoed from a header or a message, come back as U+FFFD in a
    # reply that is UTF-8 throughout.
    for what, raw, expected in [
            ("a bad protocol version header",
             f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\nContent-Type: application/json\r\n"
             f"MCP-Protocol-Version: x\xff\r\nContent-Length: {len(ping)}\r\n\r\n".encode("latin-1") + ping,
             "Unsupported MCP-Protocol-Version: x\ufffd"),
            ("a method that is not UTF-8",
             None, "Method not found: \ufffd(")]:
        if raw is None:
            body = b'{"jsonrpc":"2.0","id":1,"method":"\xc3\x28"}'
            raw = (f"POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:{PORT}\r\nContent-Type: application/json\r\n"
                   f"Content-Length: {len(body)}\r\n\r\n").encode() + body
        status, headers, body = exchange(raw)
        try:
            check(what, json.loads(body.decode("utf-8"))["error"]["message"], expected)
        except UnicodeDecodeError as e:
            failures.append(f"{what}: the reply is not UTF-8 ({e})")

    # RFC 9112's request line and chunk extensions, or 400 before anything is served.
    field_lines = f"Host: 127.0.0.1:{PORT}\r\nContent-Type: application/json\r\n"
    for what, raw in [
            ("a space inside the target", f"POST /mcp x HTTP/1.1\r\n{field_lines}Content-Length: 0\r\n\r\n"),
            ("a control byte in the method", f"PO\x01ST /mcp HTTP/1.1\r\n{field_lines}Content-Length: 0\r\n\r\n"),
            ("an unclosed quoted chunk extension",
             f"POST /mcp HTTP/1.1\r\n{field_lines}Transfer-Encoding: chunked\r\n\r\n2;a=\"\r\n{{}}\r\n0\r\n\r\n")]:
        check(what, exchange(raw.encode())[0], 400)

    listening = subprocess.run(["ss", "-ltnH", f"sport = :{PORT}"], capture_output=True, text=True).stdout.split()
    addresses = [field for field in listening if field.endswith(f":{PORT}")]
    check("listening addresses", addresses, [f"127.0.0.1:{PORT}"])

print("\n".join(failures) if failures else "ok")
sys.exit(1 if failures else 0)
