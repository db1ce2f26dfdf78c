#!/usr/bin/env python3
"""A crash's autosave meets the next `ardel --mcp`: it is reported, outlives the session's new
and open, and the tools restore or discard it.

Usage: headless_recovery.py ARDEL PROJECT. ARDEL is the program, PROJECT a project file to copy
(its media may be offline). Prints "ok" or the failures, one a line.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ARDEL, FIXTURE = sys.argv[1], sys.argv[2]
failures = []


def check(what, got, expected):
    if got != expected:
        failures.append(f"{what}: got {got!r}, expected {expected!r}")


def autosave_name(stem, key):
    """The autosave's file name: the name part, a hyphen, FNV-1a of the key from its own start."""
    value = 0x14650fb0739d0383
    for byte in key.encode():
        value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{stem}-{value:016x}.ardel"


def ended_process():
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


def session(folder, calls):
    """One `ardel --mcp` answering the tool calls in order; their results."""
    env = dict(os.environ, HOME=folder, MORVEL_AUDIO_TYPE="Null", MORVEL_NO_GPU="1",
               ARDEL_AUTOSAVE_DIR=os.path.join(folder, "Autosave"),
               ARDEL_MCP_PORT_FILE=os.path.join(folder, "mcp.json"), ARDEL_RECENT_FILE=os.path.join(folder, "recent"),
               ARDEL_LOG_FILE=os.path.join(folder, "log.txt"), XDG_STATE_HOME=os.path.join(folder, "state"))
    env.pop("DISPLAY", None)
    lines = [json.dumps({"jsonrpc": "2.0", "id": 0, "method": "initialize", "params": {
        "protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "t", "version": "1"}}})]
    for i, (name, arguments) in enumerate(calls, 1):
        lines.append(json.dumps({"jsonrpc": "2.0", "id": i, "method": "tools/call",
                                 "params": {"name": name, "arguments": arguments}}))
    done = subprocess.run([ARDEL, "--mcp"], input="\n".join(lines) + "\n", capture_output=True, text=True,
                          env=env, timeout=120)
    replies = {reply["id"]: reply for reply in map(json.loads, done.stdout.splitlines())}
    results = []
    for i in range(1, len(calls) + 1):
        result = replies.get(i, {}).get("result", {})
        results.append((result.get("isError"), result.get("structuredContent"),
                        " ".join(item.get("text", "") for item in result.get("content", []))))
    return results


with tempfile.TemporaryDirectory() as folder:
    autosaves = os.path.join(folder, "Autosave")
    os.makedirs(autosaves)
    project = os.path.join(folder, "Wedding.ardel")
    shutil.copy(FIXTURE, project)

    def crash(saved_at):
        """What a killed session leaves: an autosave of the project with its pid companion."""
        document = json.load(open(FIXTURE, encoding="utf-8"))
        document["autosaveOf"], document["savedAt"] = project, saved_at
        document["sequence"]["in"] = 7  # the unsaved change
        left = os.path.join(autosaves, autosave_name("Wedding", project))
        json.dump(document, open(left, "w", encoding="utf-8"))
        open(left + ".pid", "w").write(str(ended_process()))
        return left

    left = crash(1767225600)
    overview, opened, fresh = session(folder, [("get_project", {}), ("open_project", {"path": project}),
                                               ("new_project", {"discard_unsaved": True})])
    check("the recoveries get_project reports", (overview[1] or {}).get("recoveries"),
          [{"path": left, "project_file": project, "saved_at": "2026-01-01T00:00:00Z"}])
    check("open and new succeed", (opened[0], fresh[0]), (False, False))
    check("the autosave after new_project", os.path.exists(left), True)

    restored, after = session(folder, [("open_project", {"path": left, "recovery": "restore"}), ("get_project", {})])
    check("restore", restored[0], False)
    check("the restored project", {k: (restored[1] or {}).get(k) for k in ("project_file", "unsaved_changes")},
          {"project_file": project, "unsaved_changes": True})
    check("the restored In point", (restored[1] or {}).get("in_point"), 7)
    check("recoveries after the restore", "recoveries" in (after[1] or {}), False)
    check("the autosave after the restore", os.path.exists(left), False)

    left = crash(1767225601)
    discarded, unknown = session(folder, [("open_project", {"path": left, "recovery": "discard"}),
                                          ("open_project", {"path": left, "recovery": "restore"})])
    check("discard", (discarded[0], "recoveries" in (discarded[1] or {})), (False, False))
    check("the folder after the discard", os.listdir(autosaves), [])
    check("a recovery no longer there", unknown[:1], (True,))

print("\n".join(failures) if failures else "ok")
sys.exit(1 if failures else 0)
