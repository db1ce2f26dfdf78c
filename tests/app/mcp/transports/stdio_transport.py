#!/usr/bin/env python3
"""Drives the MCP stdio transport through a child process, as a client would.

Usage: stdio_transport.py HARNESS ARDEL. HARNESS serves the test tools on standard input and
output; ARDEL is the program, run as `ardel --mcp`. Prints "ok" or the failures, one a line.
"""
import itertools
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

HARNESS, ARDEL = sys.argv[1], sys.argv[2]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


def ping(i):
    return json.dumps({"jsonrpc": "2.0", "id": i, "method": "ping"}) + "\n"


def call(i, name, arguments):
    return json.dumps({"jsonrpc": "2.0", "id": i, "method": "tools/call",
                       "params": {"name": name, "arguments": arguments}}) + "\n"


def environment(folder, **extra):
    env = dict(os.environ, HOME=folder, MORVEL_AUDIO_TYPE="Null", MORVEL_NO_GPU="1",
               ARDEL_MCP_PORT_FILE=os.path.join(folder, "mcp.json"),
               ARDEL_LOG_FILE=os.path.join(folder, "log.txt"), XDG_STATE_HOME=os.path.join(folder, "state"))
    env.pop("DISPLAY", None)
    env.update(extra)
    return env


def session(program, writes, env, pause=0.05):
    """Each write on its own, then the end of input; the exit status and the output lines."""
    child = subprocess.Popen(program, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env)
    # Read while writing: an answer larger than the pipe would otherwise stall both sides.
    output = []
    reader = threading.Thread(target=lambda: output.append(child.stdout.read()))
    reader.start()
    for data in writes:
        child.stdin.write(data.encode() if isinstance(data, str) else data)
        child.stdin.flush()
        time.sleep(pause)
    child.stdin.close()
    reader.join()
    out = output[0]
    code = child.wait(timeout=60)
    lines = out.split(b"\n")
    if lines[-1] != b"":
        failures.append(f"{program[0]}: output does not end with a line break")
    answers = []
    for line in lines[:-1]:
        try:
            answers.append(json.loads(line))
        except ValueError:
            failures.append(f"{program[0]}: not a JSON line on standard output: {line[:80]!r}")
    return code, answers


def ids(answers):
    return [a["id"] if isinstance(a, dict) else [e["id"] for e in a] for a in answers]


with tempfile.TemporaryDirectory() as folder:
    env = environment(folder)
    big = "x" * (70 * 1024)
    code, answers = session([HARNESS], [
        ping(1) + ping(2),                                   # two messages in one write
        '{"jsonrpc":"2.0",', '"id":3,"method":"ping"}\n',    # one split across writes
        ping(4).replace("\n", "\r\n"),
        "\n\r\n   \n\t \t\n",                                # nothing to answer
        call(5, "echo", {"text": big}),                      # longer than one read
        b"[" + b" " * (64 * 1024 * 1024) + b"]\n",           # over the line limit
        json.dumps({"jsonrpc": "2.0", "method": "notifications/initialized"}) + "\n",
        "not json\n",
        ping(6),
    ], env)
    check("exit status at the end of input", code, 0)
    check("answer order", ids(answers), [1, 2, 3, 4, 5, None, None, 6])
    if len(answers) == 8:
        check("70 KiB echo", answers[4]["result"]["content"][0]["text"], big)
        check("over-long line", answers[5], {"jsonrpc": "2.0", "id": None,
                                             "error": {"code": -32700, "message": "Parse error"}})
        check("not JSON", answers[6]["error"]["code"], -32700)

    # Busy: the wait for the message thread times out while "hold" keeps it, until the gate
    # file is made; after that, pings are answered again (the first may still find it busy).
    gate = os.path.join(folder, "hold-gate")
    child = subprocess.Popen([HARNESS], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=environment(folder, ARDEL_MCP_TEST_TIMEOUT_MS="100"))

    def send(data):
        child.stdin.write(data.encode())
        child.stdin.flush()

    def answer():
        return json.loads(child.stdout.readline())

    send(call(7, "hold", {"until": gate})
         + json.dumps({"jsonrpc": "2.0", "method": "notifications/initialized"}) + "\n"
         + json.dumps([{"jsonrpc": "2.0", "id": 8, "method": "ping"},
                       {"jsonrpc": "2.0", "method": "notifications/initialized"}]) + "\n")
    held = [answer(), answer()]
    open(gate, "w").close()
    freed, deadline = None, time.monotonic() + 60  # a guard only
    for i in itertools.count(9):
        send(ping(i))
        reply = answer()
        if "result" in reply or time.monotonic() > deadline:
            freed = reply
            break
    child.stdin.close()
    check("busy exit status", child.wait(timeout=60), 0)
    busy = {"code": -32603, "message": "Ardel is busy"}
    check("busy answers", held, [
        {"jsonrpc": "2.0", "id": 7, "error": busy},
        [{"jsonrpc": "2.0", "id": 8, "error": busy}],
    ])
    check("answered once free", freed, {"jsonrpc": "2.0", "id": freed["id"], "result": {}})
    check("nothing after the last answer", child.stdout.read(), b"")

    # A client that stops reading: the next answer cannot be written and the process ends.
    child = subprocess.Popen([HARNESS], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env)
    child.stdout.close()
    child.stdin.write(ping(10).encode())
    child.stdin.flush()
    try:
        check("exit status once the reader has gone", child.wait(timeout=30), 0)
    except subprocess.TimeoutExpired:
        child.kill()
        failures.append("the harness kept running after its reader closed")

    # The program itself, headless (no editor is running).
    code, answers = session([ARDEL, "--mcp"], [
        json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize",
                    "params": {"protocolVersion": "2025-06-18", "capabilities": {},
                               "clientInfo": {"name": "py", "version": "1"}}}) + "\n",
        json.dumps({"jsonrpc": "2.0", "method": "notifications/initialized"}) + "\n",
        ping(2),
    ], env)
    check("ardel --mcp exit status", code, 0)
    check("ardel --mcp answers", ids(answers), [1, 2])
    if answers:
        check("ardel --mcp server", answers[0]["result"]["serverInfo"]["name"], "ardel")
    log = os.path.join(folder, "state", "Ardel", "Ardel-mcp.log")
    if not os.path.exists(log) or "Start (MCP stdio) --mcp" not in open(log, encoding="utf-8").read():
        failures.append("ardel --mcp did not log its start in Ardel-mcp.log")

    # Without a display the editor refuses to start rather than run unseen.
    plain = subprocess.run([ARDEL], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    check("ardel without --mcp or a display", plain.returncode, 1)
    check("its reason", b"no display to show the editor on" in plain.stderr, True)

print("\n".join(failures) if failures else "ok")
sys.exit(1 if failures else 0)
