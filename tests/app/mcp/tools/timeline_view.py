"""The timeline view an agent must get for a saved project, computed from the file alone.

Usage: timeline_view.py PROJECT.ardel EFFECT_TABLE.txt VIEW.json [--effects]

Builds, from the project file and the effect table, the "get_timeline" object of the active
sequence (with every effect parameter when --effects is given) and compares it with VIEW.json,
the text the tool returned: the same keys in the same order, integers as integers, numbers
as JSON numbers with a fraction. Prints the differences and exits 1 when there are any.
"""
import json
import math
import shlex
import sys

KIND_NAMES = {"video", "audio", "text", "color", "shape", "nest", "adjustment"}
ROLES = {"Dialogue": "dialogue", "Music": "music", "SFX": "sfx", "Ambience": "ambience"}


def effect_table(path):
    effects, current = {}, None
    for line in open(path, encoding="utf-8"):
        words = shlex.split(line)
        if not words:
            continue
        if words[0] == "effect":  # effect INDEX NAME key value ...
            fields = dict(zip(words[3::2], words[4::2]))
            current = {"name": words[2], "intrinsic": fields["intrinsic"] == "1", "params": []}
            effects[words[2]] = current
            continue
        fields = dict(zip(words[2::2], words[3::2]))
        if words[0] == "param":
            current["params"].append({"name": words[1], "unit": fields["unit"], "choices": fields["choices"],
                                      "colour": fields["colour"] == "1"})
    return effects


def round_half_away(value):
    return int(math.copysign(math.floor(abs(value) + 0.5), value))


def on_frame_if_close(seconds, fps):
    """A time within a last-bit error of a frame is that frame's time."""
    if not fps > 0 or not math.isfinite(seconds):
        return seconds
    exact = round(seconds * fps) / fps
    return exact if abs(seconds - exact) <= 1e-12 * max(1.0, abs(seconds)) else seconds


def colour(value):
    return "#%08X" % value


def timecode(frames, fps):
    rate = max(round_half_away(fps), 1) if fps >= 2 else 1
    sign = "-" if frames < 0 else ""
    frames = abs(frames)
    f, seconds = frames % rate, frames // rate
    return f"{sign}{seconds // 3600:02d}:{seconds // 60 % 60:02d}:{seconds % 60:02d}:{f:02d}"


def param_value(definition, value):
    if definition["colour"]:
        return colour(min(max(int(value), 0), 0xFFFFFFFF) if value == value else 0)
    if definition["choices"]:
        names = definition["choices"].split("|")
        index = round_half_away(value)
        return names[index] if 0 <= index < len(names) else str(index)
    return float(value)


def effect_view(effect, index, table):
    definition = table[effect["type"]]
    params = []
    for d, p in zip(definition["params"], effect.get("params", [])):
        item = {"name": d["name"], "value": param_value(d, p["v"])}
        if d["unit"]:
            item["unit"] = d["unit"]
        if p.get("k"):
            item["keyframes"] = [{"frame": k[0], "value": float(k[1])} for k in p["k"]]
        params.append(item)
    view = {"index": index, "name": effect["type"], "enabled": effect["on"], "intrinsic": definition["intrinsic"],
            "params": params}
    if effect.get("text"):
        view["file"] = effect["text"]
    return view


def value_at_start(param):
    keys = param.get("k")
    return float(keys[0][1]) if keys else float(param["v"])


def transition(t):
    return {"type": t["type"], "duration": t["dur"]}


def clip_view(clip, track, sequence, table, with_effects):
    kind = clip["kind"]
    assert kind in KIND_NAMES
    speed = clip.get("speed", 1.0)
    signed = -speed if clip.get("reversed") else speed
    v = {"id": clip["id"], "name": clip["name"], "kind": kind, "track": track, "start": clip["start"],
         "end": clip["start"] + clip["dur"], "duration": clip["dur"],
         "start_timecode": timecode(clip["start"], sequence["fps"]), "enabled": clip["enabled"]}
    if clip.get("media", 0):
        v["media_id"] = clip["media"]
    if kind in ("video", "audio"):
        fps = sequence["fps"]
        v["source_in_seconds"] = on_frame_if_close(float(clip["in"]), fps)
        v["source_out_seconds"] = on_frame_if_close(clip["in"] + clip["dur"] / fps * signed, fps)
    if abs(speed - 1) > 1e-9 or clip.get("reversed"):
        v["speed_percent"] = signed * 100.0
    if clip.get("hold", -1.0) >= 0:
        v["frame_hold_seconds"] = float(clip["hold"])
    if clip.get("link", 0):
        v["link_id"] = clip["link"]
    if clip.get("audioType"):
        v["audio_type"] = ROLES.get(clip["audioType"], "none")
    for key, name in (("tin", "transition_in"), ("tout", "transition_out")):
        t = clip.get(key)
        if t and t["type"] and t["dur"] >= 1:
            v[name] = transition(t)
    if kind == "text":
        t = clip["text"]
        v["text"] = {"text": t["text"], "font": t["font"], "font_size": float(t["size"]), "colour": colour(t["colour"]),
                     "bold": t["bold"], "italic": t["italic"],
                     "align": {0: "left", 2: "right"}.get(t["align"], "center")}
    if kind == "shape":
        s = clip["shape"]
        v["shape"] = {"type": {2: "ellipse", 1: "rounded_rectangle"}.get(s["type"], "rectangle"),
                      "width": float(s["w"]), "height": float(s["h"]), "corner": float(s["corner"]),
                      "filled": s["filled"], "fill": colour(s["fill"]), "stroke_width": float(s["stroke"]),
                      "stroke_colour": colour(s["strokeColour"])}
    if kind == "color":
        v["colour"] = colour(clip["colour"])
    if kind == "nest":
        v["sequence_id"] = clip["sequence"]
    effects = clip.get("effects", [])
    if with_effects:
        v["effects"] = [effect_view(e, i, table) for i, e in enumerate(effects)]
        motion = next((e for e in effects if e["type"] == "Motion"), None)
        if kind != "audio" and motion is not None:
            v["position"] = {"x": value_at_start(motion["params"][0]) + sequence["width"] / 2,
                             "y": value_at_start(motion["params"][1]) + sequence["height"] / 2}
    else:
        names = [e["type"] for e in effects if not table[e["type"]]["intrinsic"]]
        if names:
            v["effects"] = names
    return v


def timeline_view(project, table, with_effects):
    s = project["sequence"]
    duration = max([c["start"] + c["dur"] for t in s["video"] + s["audio"] for c in t["clips"]], default=0)
    tracks = []
    for letter, key in (("V", "video"), ("A", "audio")):
        for number, track in enumerate(s[key], 1):
            name = f"{letter}{number}"
            t = {"track": name, "muted": track["muted"], "locked": track["locked"],
                 "clips": [clip_view(c, name, s, table, with_effects) for c in track["clips"]]}
            if letter == "A":
                t.update({"solo": track["solo"], "volume_db": float(track.get("volume", 0.0)),
                          "pan": float(track.get("pan", 0.0))})
            if track.get("name"):
                t["name"] = track["name"]
            tracks.append(t)
    return {
        "sequence": {"id": s["id"], "name": s["name"], "width": s["width"], "height": s["height"],
                     "fps": float(s["fps"]), "duration": duration, "duration_timecode": timecode(duration, s["fps"])},
        "tracks": tracks,
        "markers": [{"index": i, "frame": m["frame"], "name": m["name"], "comment": m["comment"],
                     "duration": m["duration"], "colour": colour(m["colour"])} for i, m in enumerate(s["markers"])],
        "captions": [{"index": i, "start": c["start"], "end": c["end"], "text": c["text"]}
                     for i, c in enumerate(s["captions"])],
    }


def differences(want, have, where="$"):
    """Objects compared with their key order, numbers with their kind (int or float)."""
    if type(want) is not type(have):
        yield f"{where}: want {want!r}, have {have!r}"
    elif isinstance(want, dict):
        if list(want) != list(have):
            yield f"{where}: keys {list(have)}, want {list(want)}"
        for key in want.keys() & have.keys():
            yield from differences(want[key], have[key], f"{where}.{key}")
    elif isinstance(want, list):
        if len(want) != len(have):
            yield f"{where}: {len(have)} items, want {len(want)}"
        for i, (w, h) in enumerate(zip(want, have)):
            yield from differences(w, h, f"{where}[{i}]")
    elif want != have:
        yield f"{where}: want {want!r}, have {have!r}"


def main():
    project = json.load(open(sys.argv[1], encoding="utf-8"))
    table = effect_table(sys.argv[2])
    text = open(sys.argv[3], encoding="utf-8").read()
    want = timeline_view(project, table, "--effects" in sys.argv[4:])
    have = json.loads(text)
    found = list(differences(want, have))
    for line in found:
        print(line)
    sys.exit(1 if found else 0)


main()
