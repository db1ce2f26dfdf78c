"""Checks an ".ardel" project file against the format's tables, independently of the C++ code.

Usage: check_ardel.py FILE [--require-all]

Every object must hold its keys in the table's order, each of the JSON kind the table gives
(an integer is written without a fraction, a double with one), optional keys only when their
condition holds, no other keys, and colours as unsigned 32-bit integers. With --require-all,
every key of every table must occur somewhere in the file. Prints what is wrong and exits 1.
"""
import json
import sys

INT, DOUBLE, BOOL, STRING, ARRAY, OBJECT, COLOUR = "int", "double", "bool", "string", "array", "object", "colour"

ALWAYS = None


def nonzero(v, o):
    return v != 0


def true(v, o):
    return v is True


def nonempty(v, o):
    return len(v) > 0


def kind_is(name):
    return lambda v, o: get(o, "kind") == name


def at_least_zero(v, o):
    return v >= 0.0


def above_zero(v, o):
    return v > 0


# Each table: (key, kind, condition for writing it, or ALWAYS).
TABLES = {
    "root": [
        ("app", STRING, ALWAYS), ("version", INT, ALWAYS),
        ("autosaveOf", STRING, lambda v, o: has(o, "savedAt")), ("savedAt", INT, nonzero),
        ("media", ARRAY, ALWAYS), ("sequence", OBJECT, ALWAYS), ("sequences", ARRAY, ALWAYS),
        ("bins", ARRAY, ALWAYS), ("binItems", ARRAY, ALWAYS), ("labels", ARRAY, nonempty),
        ("subclips", ARRAY, nonempty), ("interpretFps", ARRAY, nonempty), ("sourceMarks", ARRAY, nonempty),
    ],
    "media": [
        ("id", INT, ALWAYS), ("path", STRING, ALWAYS), ("imageSequence", BOOL, true),
        ("sequenceFps", DOUBLE, lambda v, o: has(o, "imageSequence")), ("proxy", STRING, nonempty),
        ("name", STRING, ALWAYS), ("kind", STRING, ALWAYS), ("width", INT, ALWAYS), ("height", INT, ALWAYS),
        ("duration", DOUBLE, ALWAYS), ("fps", DOUBLE, ALWAYS), ("hasVideo", BOOL, ALWAYS),
        ("hasAudio", BOOL, ALWAYS),
    ],
    "sequence": [
        ("id", INT, ALWAYS), ("multicam", BOOL, ALWAYS), ("name", STRING, ALWAYS), ("width", INT, ALWAYS),
        ("height", INT, ALWAYS), ("fps", DOUBLE, ALWAYS), ("master", DOUBLE, nonzero),
        ("colour", STRING, ALWAYS), ("highPrecision", BOOL, true), ("audioRate", INT, ALWAYS),
        ("nextId", INT, ALWAYS), ("in", INT, ALWAYS), ("out", INT, ALWAYS), ("srcV", INT, ALWAYS),
        ("srcA", INT, ALWAYS), ("video", ARRAY, ALWAYS), ("audio", ARRAY, ALWAYS),
        ("trackGroups", ARRAY, nonempty), ("buses", ARRAY, nonempty), ("markers", ARRAY, ALWAYS),
        ("captions", ARRAY, ALWAYS), ("captionStyle", OBJECT, ALWAYS), ("captionsHidden", BOOL, true),
    ],
    "track": [
        ("id", INT, ALWAYS), ("name", STRING, ALWAYS), ("muted", BOOL, ALWAYS), ("solo", BOOL, ALWAYS),
        ("locked", BOOL, ALWAYS), ("targeted", BOOL, ALWAYS), ("syncLock", BOOL, ALWAYS),
        ("height", INT, ALWAYS), ("volume", DOUBLE, nonzero), ("pan", DOUBLE, nonzero),
        ("effects", ARRAY, nonempty), ("group", INT, nonzero), ("sends", ARRAY, nonempty),
        ("clips", ARRAY, ALWAYS),
    ],
    "trackGroup": [("id", INT, ALWAYS), ("name", STRING, ALWAYS), ("colour", COLOUR, ALWAYS),
                   ("collapsed", BOOL, ALWAYS)],
    "bus": [("name", STRING, ALWAYS), ("volume", DOUBLE, ALWAYS), ("muted", BOOL, ALWAYS),
            ("effects", ARRAY, ALWAYS)],
    "marker": [("frame", INT, ALWAYS), ("name", STRING, ALWAYS), ("colour", COLOUR, ALWAYS),
               ("duration", INT, ALWAYS), ("comment", STRING, ALWAYS)],
    "caption": [("start", INT, ALWAYS), ("end", INT, ALWAYS), ("text", STRING, ALWAYS)],
    "captionStyle": [("size", DOUBLE, ALWAYS), ("colour", COLOUR, ALWAYS), ("background", COLOUR, ALWAYS),
                     ("margin", DOUBLE, ALWAYS)],
    "clip": [
        ("id", INT, ALWAYS), ("kind", STRING, ALWAYS), ("media", INT, ALWAYS), ("name", STRING, ALWAYS),
        ("start", INT, ALWAYS), ("dur", INT, ALWAYS), ("in", DOUBLE, ALWAYS), ("speed", DOUBLE, ALWAYS),
        ("srcLen", DOUBLE, ALWAYS), ("link", INT, ALWAYS), ("group", INT, nonzero),
        ("enabled", BOOL, ALWAYS), ("colour", COLOUR, ALWAYS), ("sequence", INT, kind_is("nest")),
        ("angle", INT, kind_is("nest")), ("reversed", BOOL, true), ("audioType", STRING, ALWAYS),
        ("hold", DOUBLE, at_least_zero), ("interpolation", STRING, ALWAYS), ("effects", ARRAY, ALWAYS),
        ("tin", OBJECT, ALWAYS), ("tout", OBJECT, ALWAYS), ("text", OBJECT, kind_is("text")),
        ("shape", OBJECT, kind_is("shape")),
    ],
    "text": [
        ("text", STRING, ALWAYS), ("size", DOUBLE, ALWAYS), ("colour", COLOUR, ALWAYS), ("bold", BOOL, ALWAYS),
        ("bg", BOOL, ALWAYS), ("bgColour", COLOUR, ALWAYS), ("font", STRING, ALWAYS),
        ("italic", BOOL, ALWAYS), ("align", INT, ALWAYS), ("leading", DOUBLE, ALWAYS),
        ("stroke", DOUBLE, ALWAYS), ("strokeColour", COLOUR, ALWAYS), ("shadow", BOOL, ALWAYS),
        ("shadowColour", COLOUR, ALWAYS), ("shadowDistance", DOUBLE, ALWAYS),
        ("shadowAngle", DOUBLE, ALWAYS), ("shadowBlur", DOUBLE, ALWAYS),
    ],
    "shape": [("type", INT, ALWAYS), ("w", DOUBLE, ALWAYS), ("h", DOUBLE, ALWAYS), ("corner", DOUBLE, ALWAYS),
              ("filled", BOOL, ALWAYS), ("fill", COLOUR, ALWAYS), ("stroke", DOUBLE, ALWAYS),
              ("strokeColour", COLOUR, ALWAYS)],
    "effect": [("type", STRING, ALWAYS), ("on", BOOL, ALWAYS), ("params", ARRAY, ALWAYS),
               ("data", ARRAY, nonempty), ("text", STRING, nonempty)],
    "param": [("v", DOUBLE, ALWAYS), ("k", ARRAY, nonempty)],
    "transition": [("type", STRING, ALWAYS), ("dur", INT, above_zero), ("trimL", INT, above_zero),
                   ("trimR", INT, above_zero)],
    "subclip": [("id", INT, ALWAYS), ("media", INT, ALWAYS), ("name", STRING, ALWAYS), ("in", DOUBLE, ALWAYS),
                ("out", DOUBLE, ALWAYS)],
}

# Keys that are optional although the table above says ALWAYS for their kind check: their
# condition is about a value that the written form does not show (checked below instead).
OPTIONAL = {
    ("sequence", "colour"), ("clip", "audioType"), ("clip", "interpolation"), ("clip", "tin"),
    ("clip", "tout"),
}

TRANSITIONS = ["Cross Dissolve", "Dip to Black", "Dip to White", "Wipe", "Push", "Slide", "Cross Zoom",
               "Iris Box", "Film Dissolve", "Iris Round", "Morph Cut", "Constant Power", "Constant Gain"]
VALUES = {
    ("media", "kind"): ["video", "audio", "image"],
    ("sequence", "colour"): ["hlg", "pq"],
    ("clip", "kind"): ["video", "audio", "text", "color", "shape", "nest", "adjustment"],
    ("clip", "audioType"): ["Dialogue", "Music", "SFX", "Ambience"],
    ("clip", "interpolation"): ["flow", "blend"],
    ("transition", "type"): TRANSITIONS,
}

errors = []
seen = set()


def get(pairs, key):
    for k, v in pairs:
        if k == key:
            return v
    return None


def has(pairs, key):
    return any(k == key for k, _ in pairs)


class Obj(list):
    is_object = True


def kind_ok(value, kind):
    if kind == INT:
        return isinstance(value, int) and not isinstance(value, bool)
    if kind == COLOUR:
        return isinstance(value, int) and not isinstance(value, bool) and 0 <= value <= 0xFFFFFFFF
    if kind == DOUBLE:
        return isinstance(value, float)
    if kind == BOOL:
        return isinstance(value, bool)
    if kind == STRING:
        return isinstance(value, str)
    if kind == ARRAY:
        return isinstance(value, list) and not isinstance(value, Obj)
    if kind == OBJECT:
        return isinstance(value, Obj)
    raise ValueError(kind)


def check(pairs, table, where):
    if not isinstance(pairs, Obj):
        errors.append(f"{where}: not an object")
        return
    rows = TABLES[table]
    order = [key for key, _, _ in rows]
    keys = [k for k, _ in pairs]
    if len(set(keys)) != len(keys):
        errors.append(f"{where}: repeated keys {keys}")
    unknown = [k for k in keys if k not in order]
    if unknown:
        errors.append(f"{where}: unknown keys {unknown}")
    known = [k for k in keys if k in order]
    if known != sorted(known, key=order.index):
        errors.append(f"{where}: keys out of order {keys}")
    for key, kind, condition in rows:
        if not has(pairs, key):
            if condition is ALWAYS and (table, key) not in OPTIONAL:
                errors.append(f"{where}: missing {key}")
            continue
        seen.add((table, key))
        value = get(pairs, key)
        if not kind_ok(value, kind):
            errors.append(f"{where}.{key}: {value!r} is not {kind}")
            continue
        if condition is not ALWAYS and not condition(value, pairs):
            errors.append(f"{where}.{key}: written although its condition fails ({value!r})")
        if (table, key) in VALUES and value not in VALUES[(table, key)]:
            errors.append(f"{where}.{key}: {value!r} is not one of the written names")


def check_effects(effects, where):
    for i, e in enumerate(effects):
        check(e, "effect", f"{where}[{i}]")
        for j, p in enumerate(get(e, "params") or []):
            check(p, "param", f"{where}[{i}].params[{j}]")
            for n, k in enumerate(get(p, "k") or []):
                ok = (isinstance(k, list) and len(k) in (2, 3) and kind_ok(k[0], INT) and kind_ok(k[1], DOUBLE)
                      and (len(k) == 2 or (kind_ok(k[2], INT) and 1 <= k[2] <= 7)))
                if not ok:
                    errors.append(f"{where}[{i}].params[{j}].k[{n}]: bad keyframe {k!r}")
                seen.add(("keyframe", len(k) if isinstance(k, list) else 0))
        for n, d in enumerate(get(e, "data") or []):
            if not kind_ok(d, DOUBLE):
                errors.append(f"{where}[{i}].data[{n}]: {d!r} is not a double")


def check_clip(c, where):
    check(c, "clip", where)
    check_effects(get(c, "effects") or [], where + ".effects")
    for edge in ("tin", "tout"):
        if has(c, edge):
            check(get(c, edge), "transition", f"{where}.{edge}")
    if has(c, "text"):
        check(get(c, "text"), "text", where + ".text")
    if has(c, "shape"):
        check(get(c, "shape"), "shape", where + ".shape")
        if not 0 <= get(get(c, "shape"), "type") <= 2:
            errors.append(f"{where}.shape.type out of range")


def check_sequence(s, where):
    check(s, "sequence", where)
    for side in ("video", "audio"):
        for i, t in enumerate(get(s, side) or []):
            check(t, "track", f"{where}.{side}[{i}]")
            check_effects(get(t, "effects") or [], f"{where}.{side}[{i}].effects")
            for n, send in enumerate(get(t, "sends") or []):
                if not kind_ok(send, DOUBLE):
                    errors.append(f"{where}.{side}[{i}].sends[{n}]: {send!r} is not a double")
            starts = []
            for n, c in enumerate(get(t, "clips") or []):
                check_clip(c, f"{where}.{side}[{i}].clips[{n}]")
                starts.append(get(c, "start"))
            if starts != sorted(starts):
                errors.append(f"{where}.{side}[{i}]: clips not in order of start")
    for i, g in enumerate(get(s, "trackGroups") or []):
        check(g, "trackGroup", f"{where}.trackGroups[{i}]")
    for i, b in enumerate(get(s, "buses") or []):
        check(b, "bus", f"{where}.buses[{i}]")
        check_effects(get(b, "effects") or [], f"{where}.buses[{i}].effects")
    for i, m in enumerate(get(s, "markers") or []):
        check(m, "marker", f"{where}.markers[{i}]")
    for i, c in enumerate(get(s, "captions") or []):
        check(c, "caption", f"{where}.captions[{i}]")
    check(get(s, "captionStyle"), "captionStyle", where + ".captionStyle")


def check_map(root, key, kinds):
    entries = get(root, key) or []
    ids = []
    for n, e in enumerate(entries):
        if not (isinstance(e, list) and len(e) == len(kinds) and all(kind_ok(v, k) for v, k in zip(e, kinds))):
            errors.append(f"{key}[{n}]: {e!r} is not {kinds}")
            continue
        ids.append(e[0])
    if ids != sorted(set(ids)):
        errors.append(f"{key}: ids not ascending and distinct {ids}")


def main():
    path = sys.argv[1]
    require_all = "--require-all" in sys.argv[2:]
    with open(path, "rb") as f:
        text = f.read().decode("utf-8")
    root = json.loads(text, object_pairs_hook=Obj)
    check(root, "root", "root")
    if get(root, "app") != "Ardel" or get(root, "version") != 1:
        errors.append("root: app must be \"Ardel\" and version 1")
    for i, m in enumerate(get(root, "media") or []):
        check(m, "media", f"media[{i}]")
    check_sequence(get(root, "sequence"), "sequence")
    for i, s in enumerate(get(root, "sequences") or []):
        check_sequence(s, f"sequences[{i}]")
    for i, b in enumerate(get(root, "bins") or []):
        if not isinstance(b, str):
            errors.append(f"bins[{i}] is not a string")
    check_map(root, "binItems", [INT, STRING])
    check_map(root, "labels", [INT, INT])
    check_map(root, "interpretFps", [INT, DOUBLE])
    check_map(root, "sourceMarks", [INT, DOUBLE, DOUBLE])
    for i, s in enumerate(get(root, "subclips") or []):
        check(s, "subclip", f"subclips[{i}]")
    # Non-ASCII text is written as it is, never as \u escapes.
    if "\\u" in text:
        errors.append("non-ASCII text written escaped")
    if require_all:
        missing = [(t, k) for t, rows in TABLES.items() for k, _, _ in rows if (t, k) not in seen]
        missing += [("keyframe", n) for n in (2, 3) if ("keyframe", n) not in seen]
        if missing:
            errors.append(f"keys never used: {missing}")
    for e in errors:
        print(e)
    sys.exit(1 if errors else 0)


main()
