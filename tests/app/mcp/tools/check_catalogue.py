"""Checks the published tool catalogue, independently of the C++ code.

Usage: check_catalogue.py CATALOGUE.json TEXTS.json

CATALOGUE.json is a list of {"name", "title", "description", "schema"}, the schema as its
published text. TEXTS.json holds the expected [name, title, description] of every tool.
Each schema must be a valid Draft 7 schema whose keys come in the published order, with only
integers for numbers. Prints what is wrong and exits 1.
"""
import json
import sys

from jsonschema import Draft7Validator

TOP_ORDER = ["type", "properties", "required", "additionalProperties"]
PROPERTY_ORDER = ["type", "oneOf", "items", "enum", "minimum", "exclusiveMinimum", "maximum", "minItems",
                  "maxItems", "minLength", "default", "description"]
TYPES = {"integer", "number", "string", "boolean", "array"}
FRAME = 'frame number (integer, sequence frames) or timecode string "HH:MM:SS:FF"'

problems = []


def fail(tool, text):
    problems.append(f"{tool}: {text}")


def in_order(keys, order):
    positions = [order.index(k) if k in order else -1 for k in keys]
    return -1 not in positions and positions == sorted(positions) and len(set(keys)) == len(keys)


def numbers(pairs, tool):
    """Walks the pairs tree (object_pairs_hook=list); every number must be an integer."""
    if isinstance(pairs, list):
        for item in pairs:
            if isinstance(item, tuple):
                numbers(item[1], tool)
            else:
                numbers(item, tool)
    elif isinstance(pairs, float):
        fail(tool, f"non-integer number {pairs!r}")


def check_property(tool, name, pairs):
    keys = [k for k, _ in pairs]
    if not in_order(keys, PROPERTY_ORDER):
        fail(tool, f"property {name}: keys {keys}")
    value = dict(pairs)
    if "oneOf" in value:
        if value["oneOf"] != [[("type", "integer")], [("type", "string")]] or keys != ["oneOf", "description"]:
            fail(tool, f"frame value {name}: {pairs}")
        text = value.get("description", "")
        if text != FRAME and not text.endswith(" - " + FRAME):
            fail(tool, f"frame value {name}: description {text!r}")
        return
    kind = value.get("type")
    kinds = kind if isinstance(kind, list) else [kind]
    if not all(k in TYPES for k in kinds) or len(kinds) not in (1, 2):
        fail(tool, f"property {name}: type {kind!r}")
    if (kind == "array") != ("items" in value):
        fail(tool, f"property {name}: items and array go together")


def main():
    catalogue = json.load(open(sys.argv[1], encoding="utf-8"))
    texts = json.load(open(sys.argv[2], encoding="utf-8"))
    got = [[t["name"], t["title"], t["description"]] for t in catalogue]
    if len(got) != 62:
        problems.append(f"{len(got)} tools, not 62")
    for want, have in zip(texts, got):
        if want != have:
            fail(want[0], f"texts differ: {have!r}")
    if len({t["name"] for t in catalogue}) != len(catalogue):
        problems.append("repeated names")
    for tool in catalogue:
        name, text = tool["name"], tool["schema"]
        if json.dumps(json.loads(text), separators=(",", ":"), ensure_ascii=False) != text:
            fail(name, "schema text is not compact")
        pairs = json.loads(text, object_pairs_hook=list)
        numbers(pairs, name)
        top = dict(pairs)
        keys = [k for k, _ in pairs]
        if not in_order(keys, TOP_ORDER) or top.get("type") != "object" or top.get("additionalProperties") is not False:
            fail(name, f"top keys {keys}")
        properties = top.get("properties", [])
        if "properties" not in top:
            fail(name, "no properties")
        for prop_name, prop in properties:
            check_property(name, prop_name, prop)
        required = top.get("required")
        if required is not None:
            order = [n for n, _ in properties]
            if not required or any(r not in order for r in required) or \
                    sorted(required, key=order.index) != required:
                fail(name, f"required {required}")
        try:
            Draft7Validator.check_schema(json.loads(text))
        except Exception as error:  # noqa: BLE001 - any refusal is the finding
            fail(name, f"not a Draft 7 schema: {error}")
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


main()
