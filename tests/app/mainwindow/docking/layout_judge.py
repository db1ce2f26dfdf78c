"""Judges a Layout.json of the untouched workspace: key order, the docks text, the float
ratios' text and the whole file against Python's own indented JSON.
Usage: layout_judge.py FILE EXPECTED_DOCKS; prints "ok" or the faults, one a line."""
import json
import struct
import sys
from collections import OrderedDict

path, docks = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8").read()
obj = json.loads(text, object_pairs_hook=OrderedDict)
faults = []
if list(obj) != ["layout", "workspace", "window"]:
    faults.append(f"file keys {list(obj)}")
layout = obj["layout"]
want = ["frames", "current", "main", "top", "bottom", "right", "frameNames", "docks", "floating"]
if list(layout) != want:
    faults.append(f"layout keys {list(layout)}")
if list(layout["frames"]) != ["bottomLeft", "right", "topLeft", "topRight"]:
    faults.append(f"frames keys {list(layout['frames'])}")
if layout["docks"] != docks:
    faults.append(f"docks {layout['docks']!r}")
if layout["frameNames"] != [] or layout["floating"] != []:
    faults.append("frameNames or floating not empty")
if list(obj["window"]) != ["x", "y", "w", "h"]:
    faults.append(f"window keys {list(obj['window'])}")
for key, value in (("bottom", 0.3), ("right", 0.8), ("main", 0.5)):
    single = repr(struct.unpack("<f", struct.pack("<f", value))[0])
    if f'"{key}": {single},' not in text:
        faults.append(f"{key} is not written as {single}")
if text != json.dumps(obj, indent=2, ensure_ascii=False):
    faults.append("the text differs from json.dumps(indent=2)")
print("\n".join(faults) if faults else "ok")
