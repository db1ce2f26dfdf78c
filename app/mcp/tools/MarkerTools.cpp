// The marker tools: add, edit and delete one marker of the active sequence. Markers stay
// sorted by frame; every check comes before the step, so a refused call changes nothing.
#include <algorithm>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"

namespace ardel::mcp {

namespace {

using morvel::Var;

constexpr std::uint32_t kMarkerGreen = 0xFF3CB371;

int markerIndex(const Editor& editor, const Var& args) {
    const int index = argInt(args, "index", -1);
    if (index < 0 || size_t(index) >= editor.sequence.markers.size())
        throw ToolError("No marker with that index");
    return index;
}

// Each given field replaces the marker's own.
Marker withArguments(const Editor& editor, Marker marker, const Var& args) {
    marker.frame = argFrame(args, "at", editor.sequence.fps, marker.frame);
    marker.name = argStr(args, "name", marker.name);
    marker.comment = argStr(args, "comment", marker.comment);
    if (hasArg(args, "duration_frames"))
        marker.duration = argInt(args, "duration_frames", 0);
    marker.duration = markerLengthWithin(editor.sequence, marker.frame, marker.duration);
    if (hasArg(args, "colour"))
        marker.colour = parseColour(args["colour"]);
    return marker;
}

ToolResult addMarkerTool(Editor& editor, const Var& args) {
    Marker fresh;
    fresh.frame = editor.playhead;
    fresh.colour = kMarkerGreen;
    const Marker marker = withArguments(editor, fresh, args);
    editor.edit("Add Marker", [&](Sequence& sequence) {
        sequence.markers.push_back(marker);
        std::stable_sort(sequence.markers.begin(), sequence.markers.end(),
                         [](const Marker& a, const Marker& b) { return a.frame < b.frame; });
    });
    // Equal markers are indistinguishable: the last of them stands for the new one.
    const std::vector<Marker>& markers = editor.sequence.markers;
    const auto last = std::find(markers.rbegin(), markers.rend(), marker);
    Var result = Var::object();
    result.setProperty("index", last == markers.rend() ? 0 : std::int64_t(markers.rend() - last) - 1);
    result.setProperty("frame", marker.frame);
    return ToolResult::json(result);
}

ToolResult updateMarkerTool(Editor& editor, const Var& args) {
    const int index = markerIndex(editor, args);
    editor.updateMarker(index, withArguments(editor, editor.sequence.markers[size_t(index)], args));
    return ToolResult::text("Updated marker");
}

ToolResult deleteMarkerTool(Editor& editor, const Var& args) {
    editor.deleteMarker(markerIndex(editor, args));
    return ToolResult::text("Deleted marker");
}

constexpr NamedTool kMarkerTools[] = {
    {"add_marker", addMarkerTool},
    {"update_marker", updateMarkerTool},
    {"delete_marker", deleteMarkerTool},
};

}  // namespace

ToolHandler markerToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kMarkerTools, name, editor);
}

}  // namespace ardel::mcp
