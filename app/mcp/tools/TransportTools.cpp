// The tools that drive the editor rather than the project's content: playhead, transport, In
// and Out, selection, undo and redo, and the export queue. Only set_in_out changes the
// project; the export tools only queue, read or cancel work that the queue's job does later.
#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/FileTargets.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/model/values/Timecode.h"

namespace ardel::mcp {

namespace {

using morvel::String;
using morvel::Var;
using QueueState = Editor::QueueItem::State;

// Playback is stopped before the move so that a running transport does not carry the playhead on
// from the requested frame. A missing "frame" goes to 0, and the reply reads editor.playhead back,
// so it tells where the playhead really ended up.
ToolResult setPlayheadTool(Editor& editor, const Var& args) {
    editor.stopPlayback();
    const std::int64_t frame = argFrame(args, "frame", editor.sequence.fps, 0);
    // A negative frame lands on 0. No upper bound is applied here.
    editor.setPlayhead(std::max<std::int64_t>(frame, 0));
    return ToolResult::text(fmt::format("Playhead at {} ({})", editor.playhead,
                                        timecode(editor.playhead, editor.sequence.fps).toStringView()));
}

// Just the word "play" starts playback; a missing or different action stops it.
ToolResult playbackTool(Editor& editor, const Var& args) {
    if (argStr(args, "action", {}) == "play") {
        // togglePlay flips the transport, so calling it while playing would stop what the client
        // asked to have running.
        if (!editor.engine.isPlaying())
            editor.togglePlay();
    } else {
        editor.stopPlayback();
    }
    // The engine is asked again instead of echoing the action, so a start that did not take hold
    // is reported as "Stopped".
    return ToolResult::text(editor.engine.isPlaying() ? "Playing" : "Stopped");
}

// Both points are read before the step, so a bad "out" leaves In where it was and records
// no "Mark In/Out".
ToolResult setInOutTool(Editor& editor, const Var& args) {
    // Clearing comes ahead of the new points, so a call that gives "clear" together with "in" or
    // "out" still ends with the points it named.
    if (argBool(args, "clear", false))
        editor.clearInOut();
    const double fps = editor.sequence.fps;
    const bool hasIn = hasArg(args, "in");
    const bool hasOut = hasArg(args, "out");
    // An absent point reads as -1, which the export's >= 0 tests take as unset. The hasIn and
    // hasOut guards in the step keep that fallback from overwriting a point the call did not name.
    const std::int64_t in = argFrame(args, "in", fps, -1);
    const std::int64_t out = argFrame(args, "out", fps, -1);
    editor.edit("Mark In/Out", [&](Sequence& sequence) {
        if (hasIn)
            sequence.in = in;
        if (hasOut)
            sequence.out = out;
    });
    Var result = Var::object();
    result.setProperty("in", editor.sequence.in);
    result.setProperty("out", editor.sequence.out);
    return ToolResult::json(result);
}

// The count comes from the editor's selection after the call, not from the list of ids passed in,
// so the two can differ.
ToolResult selectClipsTool(Editor& editor, const Var& args) {
    editor.select(argIds(args, "clip_ids"), false);
    return ToolResult::text(fmt::format("{} selected", editor.selection.size()));
}

// One tool serves both directions, "redo" choosing which stack is walked. The loop ends early when
// that stack runs out: 5 steps with 2 on the undo stack answers "Undid 2 step(s)". A count of zero
// or less does nothing.
ToolResult undoTool(Editor& editor, const Var& args) {
    const int steps = argInt(args, "steps", 1);
    const bool redo = argBool(args, "redo", false);
    int done = 0;
    while (done < steps && !(redo ? editor.redoStack.empty() : editor.undoStack.empty())) {
        if (redo)
            editor.redo();
        else
            editor.undo();
        ++done;
    }
    return ToolResult::text(fmt::format("{} {} step(s)", redo ? "Redid" : "Undid", done));
}

// The "format" words in the order of ExportSettings::Format; any other word is H.264 MP4.
constexpr std::array<std::string_view, 9> kFormatWords{
    "h264_mp4", "h264_mov", "hevc_mp4", "prores_422", "prores_4444", "hevc10_mov", "wav", "gif", "png_sequence"};

// The position of the word is used directly as the enum value, so kFormatWords and
// ExportSettings::Format must change together. "hevc_mp4" is found at position 2 and returns 2.
int exportFormat(const String& word) {
    const auto found = std::find(kFormatWords.begin(), kFormatWords.end(), word.toStringView());
    return found == kFormatWords.end() ? ExportSettings::h264Mp4 : int(found - kFormatWords.begin());
}

// The export job allocates frames of this size, so a size from the client is checked first.
int exportSide(const Var& args, std::string_view name, int fallback) {
    // The fallback passes through the same check, so a sequence whose own side is out of range is
    // refused as well. Both limits are themselves allowed.
    const int side = argInt(args, name, fallback);
    if (side < kMinFrameSide || side > morvel::kMaxMovieSide)
        throw ToolError(fmt::format("{} must be {} to {}", name, kMinFrameSide, morvel::kMaxMovieSide));
    return side;
}

// An unknown word means burnt-in captions, the same as leaving the argument out.
int captionsMode(const String& word) {
    if (word == "none")
        return ExportSettings::noCaptions;
    return word == "sidecar" ? ExportSettings::sidecar : ExportSettings::burntIn;
}

// WAV, GIF and PNG have a kind of their own; the remaining formats share the movie kind through
// the default branch.
FileKind outputKind(int format) {
    switch (format) {
        case ExportSettings::audioWav:
            return FileKind::wav;
        case ExportSettings::animatedGif:
            return FileKind::gif;
        case ExportSettings::pngSequence:
            return FileKind::png;
        default:
            return FileKind::movie;
    }
}

// Every file the export will write, checked as refuseOtherKind does: the output, a SubRip
// sidecar beside it, or the frames "<stem>_NNNNN.png" already in a sequence's folder.
void refuseOtherOutputs(const ExportSettings& settings) {
    const morvel::File output(settings.path);
    // The sidecar check stands before the split by format, so it covers image sequences too. For
    // "cut.mov" the file checked is "cut.srt".
    if (settings.captions == 1)
        refuseOtherKind(output.withFileExtension(".srt").getFullPathName(), FileKind::subRip);
    // A format with a single output file needs one check on that path; the folder scan below is
    // for numbered frames.
    if (settings.format != ExportSettings::pngSequence) {
        refuseOtherKind(settings.path, outputKind(settings.format));
        return;
    }
    const std::string stem = output.getFileNameWithoutExtension().toStdString() + "_";
    // A folder that does not exist yet holds no frames to compare with.
    if (!output.getParentDirectory().isDirectory())
        return;
    // A name counts as a frame when the first non-digit after the stem is the dot of ".png", four
    // characters from the end. With stem "shot_", "shot_00012.png" has 14 characters and its first
    // non-digit at 10, so it is checked; "shot_12b.png" stops at 7 instead of 8 and is passed
    // over.
    for (const morvel::File& frame : output.getParentDirectory().findChildFiles(morvel::File::files, false, "*.png"))
        if (const std::string name = frame.getFileName().toStdString();
            name.starts_with(stem) && name.find_first_not_of("0123456789", stem.size()) == name.size() - 4)
            refuseOtherKind(frame.getFullPathName(), FileKind::png);
}

// Everything is checked before the item is queued: a failed call queues nothing.
ToolResult exportVideoTool(Editor& editor, const Var& args) {
    const Sequence& sequence = editor.sequence;
    if (sequence.duration() < 1)
        throw ToolError("The sequence is empty");
    ExportSettings settings;
    settings.format = exportFormat(argStr(args, "format", "h264_mp4"));
    settings.path = argStr(args, "path", {});
    // An image sequence keeps its path as given. Other formats take the extension of the chosen
    // format, so the path can differ from the one sent, and the reply's "output" shows the final
    // one.
    if (settings.format != ExportSettings::pngSequence)
        settings.path = withExtension(settings.path, std::string(".") + exportFormatExtension(settings.format));
    settings.width = exportSide(args, "width", sequence.width);
    settings.height = exportSide(args, "height", sequence.height);

    // The range runs from in up to but not including out, which is why the full sequence ends at
    // its duration.
    settings.in = 0;
    settings.out = sequence.duration();
    if (argStr(args, "range", "all") == "in_out") {
        // A negative mark is unset and leaves that end at the sequence's own. With In unset and
        // Out at 99, the range is 0 to 100.
        if (sequence.in >= 0)
            settings.in = sequence.in;
        if (sequence.out >= 0)
            settings.out = sequence.out + 1;  // the Out frame is exported too
    }
    // "from" and "to" override whatever "range" chose, each end separately. "to" is taken as the
    // exclusive end without the extra frame that a marked Out gets.
    settings.in = argFrame(args, "from", sequence.fps, settings.in);
    settings.out = argFrame(args, "to", sequence.fps, settings.out);
    if (settings.in >= settings.out)
        throw ToolError("Empty range");

    // Megabits become bits per second, 8 giving 8000000. Without the argument the default in
    // ExportSettings stays.
    if (hasArg(args, "video_bitrate_mbps"))
        settings.bitrate = argNum(args, "video_bitrate_mbps", 0.0) * 1000000.0;
    settings.audio = argBool(args, "include_audio", true);
    settings.captions = captionsMode(argStr(args, "captions", "burn_in"));
    settings.lufs = argNum(args, "normalize_lufs", 0.0);
    refuseOtherOutputs(settings);

    editor.addToQueue(settings, {});
    Var result = Var::object();
    // The new item is taken to be the last in the queue, so with three items after adding, the
    // index is 2. cancel_export takes the same numbering.
    result.setProperty("queue_index", std::int64_t(editor.exportQueue.size()) - 1);
    result.setProperty("output", settings.path);
    return ToolResult::json(result);
}

// Cancelled leaves the switch for the shared return, which also gives a value outside the enum a
// word.
std::string_view stateWord(QueueState state) {
    switch (state) {
        case QueueState::Waiting:
            return "waiting";
        case QueueState::Running:
            return "running";
        case QueueState::Done:
            return "done";
        case QueueState::Failed:
            return "failed";
        case QueueState::Cancelled:
            break;
    }
    return "cancelled";
}

// "index" is the item's present position in the queue, the number that cancel_export expects.
ToolResult exportStatusTool(Editor& editor, const Var&) {
    Var exports = Var::array();
    for (size_t index = 0; index < editor.exportQueue.size(); ++index) {
        const Editor::QueueItem& item = editor.exportQueue[index];
        Var entry = Var::object();
        entry.setProperty("index", std::int64_t(index));
        entry.setProperty("name", item.label);
        entry.setProperty("output", item.settings.path);
        entry.setProperty("state", stateWord(item.state));
        entry.setProperty("progress", item.progress);
        entry.setProperty("message", item.message);
        exports.append(std::move(entry));
    }
    Var result = Var::object();
    result.setProperty("exports", std::move(exports));
    return ToolResult::json(result);
}

ToolResult cancelExportTool(Editor& editor, const Var& args) {
    // The -1 fallback makes a call without "index" fail the range test instead of cancelling the
    // first export.
    const int index = argInt(args, "index", -1);
    if (index < 0 || size_t(index) >= editor.exportQueue.size())
        throw ToolError("No export with that index");
    editor.removeFromQueue(index);
    return ToolResult::text("Cancelled");
}

// The names clients call, matched to their functions. Redo has no entry because undoTool handles
// it through its "redo" argument.
constexpr NamedTool kTransportTools[] = {
    {"set_playhead", setPlayheadTool},
    {"playback", playbackTool},
    {"set_in_out", setInOutTool},
    {"select_clips", selectClipsTool},
    {"undo", undoTool},
    {"export_video", exportVideoTool},
    {"get_export_status", exportStatusTool},
    {"cancel_export", cancelExportTool},
};

}  // namespace

ToolHandler transportToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kTransportTools, name, editor);
}

}  // namespace ardel::mcp
