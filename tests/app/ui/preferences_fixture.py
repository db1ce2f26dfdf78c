#!/usr/bin/env python3
"""Preferences.json as Python writes and reads it.

write PATH KIND TEXT  writes a fixture: KIND "value" dumps the Python literal TEXT as JSON,
                      "raw" writes TEXT as it is, "padded" a valid object of TEXT's members
                      padded past 10 MB with a long string member.
dump PATH             reads a saved file, checks that it holds the fifteen keys in their
                      order, and prints json.dumps(obj, indent=2, ensure_ascii=False).
"""
import ast
import json
import sys

KEYS = ["autosaveMinutes", "stillSeconds", "transitionSeconds", "gpu", "scrubAudio", "snapping",
        "linkedSelection", "overlapTransitions", "showDroppedFrames", "undoLevels", "aiTextSize",
        "projectView", "mcpServer", "mcpPort", "language"]

if sys.argv[1] == "write":
    path, kind, text = sys.argv[2:5]
    if kind == "value":
        data = json.dumps(ast.literal_eval(text), ensure_ascii=False)
    elif kind == "raw":
        data = text
    else:
        obj = ast.literal_eval(text)
        obj["padding"] = "x" * (10 * 1024 * 1024)
        data = json.dumps(obj)
    with open(path, "w", encoding="utf-8") as f:
        f.write(data)
else:
    with open(sys.argv[2], encoding="utf-8") as f:
        obj = json.load(f)
    if list(obj) != KEYS:
        sys.exit("keys: %s" % list(obj))
    sys.stdout.write(json.dumps(obj, indent=2, ensure_ascii=False))
