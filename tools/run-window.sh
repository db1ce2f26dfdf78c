#!/usr/bin/env bash
# The main job's window run: the real editor on the MCP session's saved project, on an Xvfb of
# its own with openbox, HOME and the XDG folders under the sample folder and ARDEL_MCP_PORT=0
# (any free port, so an editor running elsewhere is never disturbed). Each step is printed; a
# failed step ends the run with an error. Writes window.png and snapshot.png beside the project.
# Usage: tools/run-window.sh ARDEL SAMPLE_FOLDER
set -euo pipefail
ardel="$1"
sample="$2"
project="$sample/session.ardel"
started=$(date +%s)

step() { echo "window: $*"; }
fail() {
  echo "window: FAILED: $*" >&2
  [[ -f "${log:-}" ]] && tail -n 20 "$log" >&2
  exit 1
}

home="$sample/window-home"
rm -rf "$home"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" ARDEL_MCP_PORT=0 ARDEL_LANG=en
unset ARDEL_LOG_FILE ARDEL_PREFS_FILE ARDEL_LAYOUT_FILE ARDEL_WORKSPACES_FILE ARDEL_SHORTCUTS_FILE
log="$XDG_STATE_HOME/Ardel/Ardel.log"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -f "$sample/.window-display"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$sample/.window-display" 2>/dev/null &
pids+=($!)
for _ in $(seq 600); do [[ -s "$sample/.window-display" ]] && break; sleep 0.1; done
[[ -s "$sample/.window-display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$sample/.window-display")"
step "Xvfb on $DISPLAY"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)

"$ardel" "$project" >"$sample/window-stdout.txt" 2>"$sample/window-stderr.txt" &
editor=$!
pids+=($editor)
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Ardel - session' | head -n 1) ||
  fail "no main window"
step "main window $window: $(xprop -id "$window" _NET_WM_NAME | cut -d= -f2-)"

for _ in $(seq 1200); do grep -q "Startup check 'Interface'" "$log" 2>/dev/null && break; sleep 0.1; done
checks=$(grep -o "Startup check '[^']*'" "$log" | cut -d"'" -f2 | paste -sd,)
[[ "$checks" == "Preferences,Disk,GPU,Video engine,Audio device,Media,Recovery,MCP server,Interface" ]] ||
  fail "start-up checks: $checks"
grep "Startup check" "$log" | sed 's/^.*\] /window:   /'

# The settled window: the splash, above it until its fade has ended, gone.
for _ in $(seq 600); do
  [[ "$(xdotool search --onlyvisible --class ardel 2>/dev/null | wc -l)" == 1 ]] && break
  sleep 0.1
done
[[ "$(xdotool search --onlyvisible --class ardel 2>/dev/null | wc -l)" == 1 ]] || fail "the splash stayed"
sleep 0.5
import -window "$window" "$sample/window.png"
step "window.png: $(identify -format '%wx%h, %k colours' "$sample/window.png")"

# One MCP request through the bridge, which finds the editor by its port file; the reply's text.
mcp() {
  local name="$1" arguments="$2"
  printf '%s\n' \
    '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"run-window","version":"1"}}}' \
    '{"jsonrpc":"2.0","method":"notifications/initialized"}' \
    "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"$name\",\"arguments\":$arguments}}" |
    timeout 60 "$ardel" --mcp 2>/dev/null | python3 -c '
import json, sys
for line in sys.stdin:
    reply = json.loads(line)
    if reply.get("id") == 2:
        result = reply["result"]
        if result.get("isError"):
            sys.exit("error: " + result["content"][0]["text"])
        print(json.dumps(result))
'
}
field() { python3 -c "import json, sys; print(json.loads(json.loads(sys.argv[1])['content'][0]['text'])$2)" "$1"; }

project_reply=$(mcp get_project '{}') || fail "get_project"
[[ "$(field "$project_reply" "['project_file']")" == "$project" ]] || fail "get_project names another project"
step "get_project: $(field "$project_reply" "['project_file']"), $(field "$project_reply" "['media_count']") media"
frame_reply=$(mcp render_frame '{"frame":30,"width":640,"format":"png"}') || fail "render_frame"
python3 -c '
import base64, json, sys
image = next(c for c in json.loads(sys.argv[1])["content"] if c["type"] == "image")
open(sys.argv[2], "wb").write(base64.b64decode(image["data"]))
' "$frame_reply" "$sample/window-frame-30.png"
step "render_frame: $(identify -format '%m %wx%h' "$sample/window-frame-30.png") -> window-frame-30.png"

# Space plays, Space stops: the playhead has moved.
before=$(field "$(mcp get_project '{}')" "['playhead']")
xdotool windowactivate --sync "$window" key --window "$window" space
sleep 1
xdotool key --window "$window" space
after=$(field "$(mcp get_project '{}')" "['playhead']")
((after > before)) || fail "the playhead stayed at $before"
step "Space twice: playhead $before -> $after"

snapshot=$(env -u DISPLAY "$ardel" --snapshot "$sample/snapshot.png") || fail "the snapshot"
[[ "$snapshot" == "snapshot: $sample/snapshot.png" ]] || fail "the snapshot printed: $snapshot"
pngcheck -q "$sample/snapshot.png" || fail "snapshot.png is not a valid PNG"
step "snapshot.png: $(identify -format '%wx%h, %k colours' "$sample/snapshot.png")"

xdotool key --window "$window" ctrl+q
for _ in $(seq 600); do kill -0 "$editor" 2>/dev/null || break; sleep 0.1; done
kill -0 "$editor" 2>/dev/null && fail "Ctrl+Q did not quit"
status=0
wait "$editor" || status=$?
((status == 0)) || fail "the editor exited with $status"
[[ "$(tail -n 1 "$log" | sed 's/^.*\] //')" == "Shutdown complete" ]] || fail "the log does not end with Shutdown complete"
python3 -c 'import json, sys; [json.load(open(f)) for f in sys.argv[1:]]' \
  "$XDG_CONFIG_HOME/Ardel/Preferences.json" "$XDG_CONFIG_HOME/Ardel/Layout.json" || fail "Preferences.json or Layout.json"
step "quit: exit 0, Shutdown complete, Preferences.json and Layout.json written"
step "done in $(($(date +%s) - started)) s"
