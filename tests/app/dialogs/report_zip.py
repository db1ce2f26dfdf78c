"""Reads a diagnostic report archive with Python's zipfile and prints what the test judges.

usage: report_zip.py ARCHIVE [CANARY]
Prints JSON: "bad" (the first corrupt entry, or null), "names" in entry order, "sha256" of each
entry, "report" (report.txt's text), "logTail" (Ardel.log's last line) and "canary" (the
entries whose bytes hold CANARY).
"""
import hashlib
import json
import sys
import zipfile

path = sys.argv[1]
canary = sys.argv[2].encode() if len(sys.argv) > 2 else None
with zipfile.ZipFile(path) as z:
    out = {"bad": z.testzip(), "names": z.namelist(), "sha256": {}, "canary": []}
    for name in z.namelist():
        data = z.read(name)
        out["sha256"][name] = hashlib.sha256(data).hexdigest()
        if canary and canary in data:
            out["canary"].append(name)
    out["report"] = z.read("report.txt").decode() if "report.txt" in out["names"] else ""
    if "Ardel.log" in out["names"]:
        lines = z.read("Ardel.log").decode("utf-8", "replace").splitlines()
        out["logTail"] = lines[-1] if lines else ""
print(json.dumps(out))
