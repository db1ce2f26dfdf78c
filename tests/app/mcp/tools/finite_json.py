"""Reads every file given and fails on the first that is not strict JSON: Python's json module
with parse_constant raising refuses NaN, Infinity and -Infinity. Prints "ok" or the faults.

Usage: finite_json.py FILE...
"""
import json
import sys


def refuse(name):
    raise ValueError(f"non-finite number {name}")


faults = []
for path in sys.argv[1:]:
    try:
        with open(path, encoding="utf-8") as f:
            json.load(f, parse_constant=refuse)
    except ValueError as error:
        faults.append(f"{path}: {error}")
print("\n".join(faults) if faults else "ok")
