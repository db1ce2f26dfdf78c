#!/usr/bin/env python3
"""Extracts the Turkish catalogue's English keys, and the rows whose Turkish text is fixed,
from the design document, for the catalogue test's fixture.

Usage: extract_catalogue_keys.py DOCUMENT.md [OUTPUT.json]

The output is a JSON object: "keys", the distinct English texts in table order, and "given",
the [English, Turkish] pairs that are fixed. In the document a \\n inside a text stands for a
line feed; every other character stands for itself.
"""
import json
import sys

SECTION_TITLE = "Turkish text catalogue"
LIST_INTRO = "The English texts of all"
EXPECTED_KEYS = 1235


def decode(text):
    return text.replace("\\n", "\n")


def section_lines(lines):
    start = next(i for i, line in enumerate(lines) if line.startswith("# ") and SECTION_TITLE in line)
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("# ")), len(lines))
    return lines[start:end]


def given_rows(lines):
    rows = []
    for line in lines:
        if not (line.startswith('| "') and line.endswith('" |')):
            continue
        cells = line[3:-3].split('" | "')
        if len(cells) != 2:
            raise SystemExit(f"unreadable table row: {line}")
        rows.append([decode(cells[0]), decode(cells[1])])
    return rows


def listed_keys(lines):
    intro = next(i for i, line in enumerate(lines) if line.startswith(LIST_INTRO))
    keys = []
    for line in lines[intro + 1:]:
        if line.startswith('- "') and line.endswith('"'):
            keys.append(decode(line[3:-1]))
        elif keys and line.strip():
            break
    return keys


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as source:
        lines = section_lines(source.read().split("\n"))
    keys = listed_keys(lines)
    if len(keys) != EXPECTED_KEYS or len(set(keys)) != len(keys):
        raise SystemExit(f"expected {EXPECTED_KEYS} distinct keys, found {len(keys)} ({len(set(keys))} distinct)")
    given = given_rows(lines)
    missing = [english for english, _ in given if english not in set(keys)]
    if missing:
        raise SystemExit(f"fixed rows not among the keys: {missing}")
    text = json.dumps({"keys": keys, "given": given}, ensure_ascii=False, indent=1) + "\n"
    if len(sys.argv) == 3:
        with open(sys.argv[2], "w", encoding="utf-8") as output:
            output.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
