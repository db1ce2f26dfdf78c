#!/usr/bin/env python3
"""Compares two runs of tools/bench.sh: the JSON files of two bench-results folders.

  tools/bench-compare.py BEFORE_DIR AFTER_DIR [--only REGEX] [--table]

A row (executable, case, peer) agrees when the two ranges (lowest to highest ratio) overlap.
Prints the rows that disagree, or with --table every row side by side, and a summary line;
exits with 1 when a row present in both disagrees, 2 when a folder has no results.
"""
import argparse
import json
import pathlib
import re
import sys


def load(folder):
    rows = {}
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        try:
            ratios = json.loads(path.read_text())["ratios"]
        except (OSError, ValueError, KeyError, TypeError) as error:
            print(f"{path}: not a results file ({error})", file=sys.stderr)
            continue
        for r in ratios:
            rows[(path.stem, r["case"], r["peer"])] = r
    return rows


def figure(r):
    return f"{r['median']:.3f} ({r['low']:.3f}-{r['high']:.3f}, {r['runs']})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--only", help="rows whose 'executable case peer' matches this expression")
    parser.add_argument("--table", action="store_true", help="print every row, not only those that disagree")
    args = parser.parse_args()
    before, after = load(args.before), load(args.after)
    if not before or not after:
        print("no results to compare", file=sys.stderr)
        return 2
    only = re.compile(args.only) if args.only else None
    keys = sorted(k for k in before.keys() & after.keys() if only is None or only.search(" ".join(k)))
    disagreeing = 0
    for key in keys:
        a, b = before[key], after[key]
        agrees = a["low"] <= b["high"] and b["low"] <= a["high"]
        disagreeing += not agrees
        if args.table or not agrees:
            mark = "" if agrees else "  DISAGREE"
            print(f"{key[0]:<26} {key[1]:<48} {key[2]:<16} {figure(a):>30} {figure(b):>30}{mark}")
    missing = len((before.keys() ^ after.keys()))
    print(f"{len(keys)} rows compared, {disagreeing} disagree; {missing} rows in only one of the runs")
    return 1 if disagreeing else 0


if __name__ == "__main__":
    sys.exit(main())
