#!/usr/bin/env python3
"""Projects as `ardel --mcp` sessions meet them: a project of absurd sizes and rates is refused
by name, a save to a folder or into a missing one says why, and two sessions on one project
are told of each other through the lock beside it.

Usage: project_sessions.py ARDEL PROJECT. ARDEL is the program, PROJECT a project file to copy
(its media may be offline). Prints "ok" or the failures, one a line.
"""
import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile

ARDEL, FIXTURE = sys.argv[1], sys.argv[2]
DEADLINE = 120  # only ever a failure guard
failures = []


def check(what, ok, detail=""):
    if not ok:
        failures.append(f"{what}: {detail}")


class Session:
    """One `ardel --mcp`, asked one tool call at a time."""

    def __init__(self, folder):
        env = dict(os.environ, HOME=folder, MORVEL_AUDIO_TYPE="Null", MORVEL_NO_GPU="1",
                   ARDEL_AUTOSAVE_DIR=os.path.join(folder, "Autosave"),
                   ARDEL_MCP_PORT_FILE=os.path.join(folder, "mcp.json"),
                   ARDEL_RECENT_FILE=os.path.join(folder, "recent"),
                   ARDEL_LOG_FILE=os.path.join(folder, "log.txt"), XDG_STATE_HOME=os.path.join(folder, "state"))
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen([ARDEL, "--mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env, text=True, bufsize=1)
        self.next_id = 0
        self.request("initialize", {"protocolVersion": "2025-06-18", "capabilities": {},
                                    "clientInfo": {"name": "t", "version": "1"}})

    def request(self, method, params):
        self.next_id += 1
        self.process.stdin.write(json.dumps({"jsonrpc": "2.0", "id": self.next_id, "method": method,
                                             "params": params}) + "\n")
        self.process.stdin.flush()
        while True:
            ready, _, _ = select.select([self.process.stdout], [], [], DEADLINE)
            line = self.process.stdout.readline() if ready else ""
            if not line:
                raise RuntimeError(f"no answer to {method}")
            reply = json.loads(line)
            if reply.get("id") == self.next_id:
                return reply.get("result", {})

    def call(self, name, arguments):
        """(isError, the texts of the result joined)."""
        result = self.request("tools/call", {"name": name, "arguments": arguments})
        return bool(result.get("isError")), " ".join(item.get("text", "") for item in result.get("content", []))

    def end(self):
        self.process.stdin.close()
        self.process.wait(DEADLINE)


def project_file(session):
    failed, text = session.call("get_project", {})
    return None if failed else json.loads(text)["project_file"]


def ended_process():
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


with tempfile.TemporaryDirectory() as folder:
    project = os.path.join(folder, "Wedding.ardel")
    shutil.copy(FIXTURE, project)
    lock = os.path.join(folder, ".Wedding.ardel.lock")

    # A project of absurd values is refused by name; the session keeps its own project.
    huge = os.path.join(folder, "huge.ardel")
    document = json.load(open(FIXTURE, encoding="utf-8"))
    for key, value in (("fps", 1e308), ("width", 2000000000), ("height", 2000000000)):
        document["sequence"][key] = value
    json.dump(document, open(huge, "w", encoding="utf-8"))
    one = Session(folder)
    failed, text = one.call("open_project", {"path": huge})
    check("the huge project is refused", failed, text)
    check("the refusal names the size", "2000000000 x 2000000000" in text, text)
    check("the huge project is not open", project_file(one) == "", project_file(one))
    document["sequence"]["width"] = document["sequence"]["height"] = 1080
    json.dump(document, open(huge, "w", encoding="utf-8"))
    failed, text = one.call("open_project", {"path": huge})
    check("the huge rate is refused by name", failed and "1e+308 fps" in text, text)

    # A folder is no project file; a missing folder is named.
    cuts = os.path.join(folder, "cuts")
    os.mkdir(cuts)
    for target in (cuts + "/", cuts):
        failed, text = one.call("save_project", {"path": target})
        check(f"saving to {target} is refused", failed and "is a folder" in text, text)
    check("nothing is written into the folder", os.listdir(cuts) == [], os.listdir(cuts))
    missing = os.path.join(folder, "gone")
    failed, text = one.call("save_project", {"path": os.path.join(missing, "x.ardel")})
    check("the missing folder is named", failed and f"the folder {missing} does not exist" in text, text)

    # The first session holds the lock: its process and host.
    failed, text = one.call("open_project", {"path": project})
    check("the first session opens the project", not failed, text)
    held = json.load(open(lock, encoding="utf-8")) if os.path.exists(lock) else {}
    check("the lock names the first session", held == {"pid": one.process.pid, "host": socket.gethostname()},
          held)

    # A second session is told; asked to, it opens anyway and takes the lock.
    two = Session(folder)
    failed, text = two.call("open_project", {"path": project})
    check("the second open is refused", failed and "open in another Ardel" in text
          and str(one.process.pid) in text, text)
    check("the second session keeps its project", project_file(two) == "", project_file(two))
    failed, text = two.call("open_project", {"path": project, "override_lock": True})
    check("override_lock opens it", not failed and project_file(two) == project, text)
    held = json.load(open(lock, encoding="utf-8")) if os.path.exists(lock) else {}
    check("the lock passes to the second session", held.get("pid") == two.process.pid, held)

    # The first session's save would replace the second one's work: refused unless asked.
    before = open(project, encoding="utf-8").read()
    one.call("add_marker", {"frame": 3, "name": "one"})
    failed, text = one.call("save_project", {})
    check("the first session's save is refused", failed and "open in another Ardel" in text, text)
    check("the file is unchanged", open(project, encoding="utf-8").read() == before)
    failed, text = one.call("save_project", {"override_lock": True})
    check("override_lock saves", not failed, text)

    # Ending the sessions leaves no lock; a stale one (a process that ended) is no obstacle.
    two.end()
    one.end()
    check("no lock is left", not os.path.exists(lock))
    json.dump({"pid": ended_process(), "host": socket.gethostname()}, open(lock, "w"))
    three = Session(folder)
    failed, text = three.call("open_project", {"path": project})
    check("a stale lock does not stop the open", not failed, text)
    # A damaged lock file tells nothing of a holder.
    three.call("new_project", {"discard_unsaved": True})
    open(lock, "w").write("\x00not json")
    failed, text = three.call("open_project", {"path": project})
    check("a damaged lock does not stop the open", not failed, text)
    three.end()

print("\n".join(failures) if failures else "ok")
