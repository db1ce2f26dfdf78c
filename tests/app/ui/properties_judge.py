#!/usr/bin/env python3
"""What a media file's properties report must say, from ffprobe alone.

properties_judge.py FILE prints "=TITLE" for each section expected, in order, then one
"TITLE|LABEL|VALUE" line for each row that ffprobe's headers decide.
"""
import json
import subprocess
import sys


def bitrate_text(bps):
    if bps >= 1e6:
        return "%.*f Mbps" % (1 if bps < 1e8 else 0, bps / 1e6)
    return "%.0f kbps" % (bps / 1e3)


def size_text(size):
    if size < 1000:
        return "%d B" % size
    if size < 1e6:
        short = "%.0f KB" % (size / 1e3)
    elif size < 1e9:
        short = "%.1f MB" % (size / 1e6)
    else:
        short = "%.2f GB" % (size / 1e9)
    return "%s (%s bytes)" % (short, format(size, ","))


def fps_text(rate):
    num, den = (int(x) for x in rate.split("/"))
    text = ("%.3f" % (num / den)).rstrip("0").rstrip(".")
    return text + " fps"


CHANNELS = {1: "Mono", 2: "Stereo", 6: "5.1", 8: "7.1"}

probe = json.loads(subprocess.run(
    ["ffprobe", "-v", "error", "-of", "json", "-show_streams", "-show_format", sys.argv[1]],
    check=True, capture_output=True).stdout)
fmt, streams = probe["format"], probe["streams"]
still = fmt["format_name"].endswith("_pipe")
rows = [("File", "File size", size_text(int(fmt["size"])))]
if not still:
    rows.append(("File", "Overall bitrate", bitrate_text(float(fmt["bit_rate"]))))
titles = ["File"]
video = [s for s in streams if s["codec_type"] == "video"]
audio = [s for s in streams if s["codec_type"] == "audio"]
for s in streams:
    kind = s["codec_type"]
    if kind == "video":
        title = "Image" if still else "Video"
        stored = "%d × %d" % (s["width"], s["height"])
        turned = any(abs(d.get("rotation", 0)) == 90 for d in s.get("side_data_list", []))
        if turned:
            rows.append((title, "Frame size", "%d × %d" % (s["height"], s["width"])))
            rows.append((title, "Stored size", stored + " (rotated)"))
        else:
            rows.append((title, "Frame size", stored))
        if not still:
            rows.append((title, "Frame rate", fps_text(s["r_frame_rate"])))
            rows.append((title, "Bitrate", bitrate_text(float(s["bit_rate"]))))
    elif kind == "audio":
        title = "Audio" if len(audio) < 2 else "Audio %d" % (audio.index(s) + 1)
        rows.append((title, "Sample rate", "%s Hz" % s["sample_rate"]))
        rows.append((title, "Channels", CHANNELS.get(s["channels"], "%d channels" % s["channels"])))
        rows.append((title, "Bitrate", bitrate_text(float(s["bit_rate"]))))
    else:
        title = "Subtitles"
    titles.append(title)
for t in titles:
    print("=" + t)
for r in rows:
    print("|".join(r))
