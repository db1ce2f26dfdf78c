#!/usr/bin/env python3
"""Extracts the effect definition table from the written description of the project model
and prints it in the form that the model tests compare the compiled table against.

    tools/extract_effect_table.py DESCRIPTION.md > tests/data/model/effect_table.txt

One "effect" line per definition, in table order, each followed by one "param" line per
parameter in order. Choice parameters run from 0 to their count minus 1 with step 1; colour
parameters over the 32-bit range with step 1.
"""
import re
import sys

ROW = re.compile(r'^- (\d+) "(.+?)" \((.+?)\): (.*)\.$')
CHOICE = re.compile(r'^"(.+?)" choice (\d+) of "(.*)"$')
COLOUR = re.compile(r'^"(.+?)" colour (0x[0-9a-fA-F]+)$')
PLAIN = re.compile(r'^"(.+?)" (-?[\d.]+) \[(-?[\d.]+?)\.\.(-?[\d.]+)\](?: "(.*?)")? step ([\d.]+)$')


def number(text):
    value = float(text)
    return str(int(value)) if value.is_integer() else repr(value)


def split_params(text):
    """Splits at "; " outside double quotes."""
    parts, current, quoted = [], "", False
    i = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            quoted = not quoted
        if not quoted and text.startswith("; ", i):
            parts.append(current)
            current = ""
            i += 2
            continue
        current += c
        i += 1
    parts.append(current)
    return parts


def param_line(text):
    m = CHOICE.match(text)
    if m:
        name, default, choices = m.groups()
        count = len(choices.split("|"))
        return (f'param "{name}" default {number(default)} min 0 max {count - 1} unit "" step 1 '
                f'choices "{choices}" colour 0')
    m = COLOUR.match(text)
    if m:
        name, argb = m.groups()
        return (f'param "{name}" default {int(argb, 16)} min 0 max 4294967295 unit "" step 1 '
                f'choices "" colour 1')
    m = PLAIN.match(text)
    if m:
        name, default, low, high, unit, step = m.groups()
        return (f'param "{name}" default {number(default)} min {number(low)} max {number(high)} '
                f'unit "{unit or ""}" step {number(step)} choices "" colour 0')
    raise ValueError(f"unreadable parameter: {text}")


def effect_lines(row):
    m = ROW.match(row)
    if not m:
        raise ValueError(f"unreadable row: {row}")
    number_text, name, head, params_text = m.groups()
    category_text, _, flags_text = head.partition("; ")
    category = "" if category_text == "no category" else category_text.strip('"')
    flags = [f.strip() for f in flags_text.split(",")]
    if flags[0] not in ("video", "audio"):
        raise ValueError(f"unknown kind in: {row}")
    params = [] if params_text == "no parameters" else [param_line(p) for p in split_params(params_text)]
    lines = [(f'effect {number_text} "{name}" category "{category}" video {int(flags[0] == "video")} '
              f'intrinsic {int("intrinsic" in flags)} graphicsOnly {int("graphics only" in flags)} '
              f'params {len(params)}')]
    return lines + params


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: extract_effect_table.py DESCRIPTION.md")
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    start = text.index("The table (40 rows, returned by `allEffectDefs`")
    end = text.index("Transitions (`ardel::TransitionType`)", start)
    rows = [line for line in text[start:end].splitlines() if re.match(r"^- \d+ ", line)]
    if len(rows) != 40:
        sys.exit(f"expected 40 rows, found {len(rows)}")
    types = sorted(int(ROW.match(r).group(1)) for r in rows)
    if types != list(range(40)):
        sys.exit("the rows do not cover the types 0 to 39 once each")
    out = []
    for row in rows:
        out.extend(effect_lines(row))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
