#!/usr/bin/env bash
# Sets everything up, builds the release tree and runs the main job: `ardel --mcp` on
# generated sample media, driven by the official MCP SDK client through a short scripted
# session that edits, renders, saves and exports (into build/release/sample-project), then the
# real editor's window on that saved project (tools/run-window.sh), then the quick pass of every
# benchmark, each printing its ratios against the reference libraries.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/tools/setup.sh"
"$root/tools/build.sh" release
sample="$root/build/release/sample-project"
"$root/tools/make-sample-project.sh" "$sample"
node "$root/tools/mcp-session.mjs" "$root/build/third_party/npm/mcp-clients/node_modules" \
  "$root/build/release/app/shell/ardel" "$sample" "$sample/bars.mp4" "$sample/pattern.mp4" "$sample/tone.wav"
"$root/tools/run-window.sh" "$root/build/release/app/shell/ardel" "$sample"
"$root/tools/bench.sh" --quick
