#!/usr/bin/env python3
"""One MCP tool call over the streamable HTTP transport, as any client makes it: initialize,
the initialized notification, then tools/call. Prints the call's result as JSON.

Usage: mcp_call.py URL TOOL ARGUMENTS_JSON
"""
import json
import sys
import urllib.request


def post(url, message, session=None):
    headers = {"Content-Type": "application/json", "Accept": "application/json, text/event-stream"}
    if session:
        headers["Mcp-Session-Id"] = session
    request = urllib.request.Request(url, data=json.dumps(message).encode(), headers=headers, method="POST")
    with urllib.request.urlopen(request, timeout=60) as answer:
        body = answer.read().decode()
        session = answer.headers.get("Mcp-Session-Id", session)
    if not body.strip():
        return None, session
    if body.lstrip().startswith("{"):
        return json.loads(body), session
    data = [line[5:].strip() for line in body.splitlines() if line.startswith("data:")]
    return json.loads(data[-1]), session


def main():
    url, tool, arguments = sys.argv[1], sys.argv[2], json.loads(sys.argv[3])
    _, session = post(url, {"jsonrpc": "2.0", "id": 1, "method": "initialize",
                            "params": {"protocolVersion": "2025-06-18", "capabilities": {},
                                       "clientInfo": {"name": "dialogs-test", "version": "1"}}})
    post(url, {"jsonrpc": "2.0", "method": "notifications/initialized"}, session)
    answer, _ = post(url, {"jsonrpc": "2.0", "id": 2, "method": "tools/call",
                           "params": {"name": tool, "arguments": arguments}}, session)
    print(json.dumps(answer["result"]))


if __name__ == "__main__":
    main()
