#!/usr/bin/env bash
# Makes the sample media of the main job's MCP session from FFmpeg's test sources: a 5 s
# colour-bar movie with a 440 Hz tone, a 3 s test pattern, and a 2 s tone as WAV.
# Usage: tools/make-sample-project.sh FOLDER
set -euo pipefail
folder="${1:?usage: make-sample-project.sh FOLDER}"
mkdir -p "$folder"
ff=(ffmpeg -hide_banner -loglevel error -y)
"${ff[@]}" -f lavfi -i smptehdbars=size=1280x720:rate=25:duration=5 -f lavfi -i sine=frequency=440:duration=5 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$folder/bars.mp4"
"${ff[@]}" -f lavfi -i testsrc2=size=1280x720:rate=25:duration=3 -c:v libx264 -pix_fmt yuv420p "$folder/pattern.mp4"
"${ff[@]}" -f lavfi -i sine=frequency=660:duration=2 -c:a pcm_s16le "$folder/tone.wav"
echo "sample media in $folder: bars.mp4 pattern.mp4 tone.wav"
