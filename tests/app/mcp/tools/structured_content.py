"""Checks tool results: each input line is a JSON array [label, result]; a result whose first
content item is text must have a structuredContent equal to json.loads of that text when the
text is a JSON object, and none otherwise. Prints one line per mismatch, or "ok".

Usage: structured_content.py < LINES
"""
import json
import sys


def check(label, result):
    texts = [item["text"] for item in result.get("content", []) if item.get("type") == "text"]
    structured = result.get("structuredContent")
    if not texts:
        return None if structured is None else f"{label}: structured content without text"
    try:
        value = json.loads(texts[0], parse_constant=lambda name: (_ for _ in ()).throw(ValueError(name)))
    except ValueError:
        value = None
    if isinstance(value, dict):
        if value != structured:
            return f"{label}: text {texts[0]!r} != structuredContent {json.dumps(structured)}"
    elif structured is not None:
        return f"{label}: structured content beside a text that is no JSON object"
    return None


faults = []
for line in sys.stdin:
    if line.strip():
        label, result = json.loads(line)
        fault = check(label, result)
        if fault:
            faults.append(fault)
print("\n".join(faults) if faults else "ok")
