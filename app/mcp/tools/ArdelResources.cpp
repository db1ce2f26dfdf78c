// The "ardel://" resources and templates and the three prompts. Readers look at the Editor only
// when called, so every read shows the project as it is at that moment.
#include <charconv>
#include <utility>

#include "app/editor/Editor.h"
#include "app/mcp/protocol/Server.h"
#include "app/mcp/tools/ArdelTools.h"
#include "app/mcp/tools/internal/Frames.h"
#include "app/mcp/tools/internal/Views.h"
#include "app/model/io/FileFrames.h"
#include "app/model/values/Timecode.h"
#include "framework/core/JSON.h"

namespace ardel::mcp {

namespace {

using morvel::String;
using morvel::Var;

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kJpeg = "image/jpeg";

// Shared by jsonContents and the timeline reader, so that all JSON resources come out in the same
// two-space layout.
morvel::JSON::FormatOptions indentedLayout() {
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    options.indent = 2;
    return options;
}

// Takes text that is already JSON and only labels it; nothing here parses or checks it.
ResourceContents jsonText(String text) {
    ResourceContents contents;
    contents.mimeType = kJson;
    contents.text = std::move(text);
    return contents;
}

ResourceContents jsonContents(const Var& value) {
    return jsonText(morvel::JSON::toString(value, indentedLayout()));
}

// The descriptions of both frame resources promise a JPEG 960 px wide, so the width and format
// used here have to agree with those texts. The image goes into blob with isBlob set, while
// jsonText fills text and leaves the flag at its default.
ResourceContents frameContents(Editor& editor, std::int64_t frame) {
    ResourceContents contents;
    contents.mimeType = kJpeg;
    contents.blob = encodeImage(renderFrame(editor, frame, kDefaultRenderWidth), "jpeg");
    contents.isBlob = true;
    return contents;
}

// The leading decimal integer of a text (blanks and a sign first); 0 without one, or beyond
// 32 bits.
std::int32_t leadingInteger(std::string_view text) {
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    // std::from_chars reads a minus sign but not a plus, so a plus has to be taken off first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int32_t value = 0;
    // Parsing stops at the first character that is no digit, so "12abc" gives 12. Text without
    // digits and a number such as 3000000000, too large for 32 bits, both report an error and give
    // 0.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{})
        return 0;
    return value;
}

// A missing name and an empty value look the same to the caller: both give an empty string.
String textOf(const TextMap& map, std::string_view name) {
    const auto found = map.find(name);
    return found == map.end() ? String() : found->second;
}

String roughCutText(const TextMap& arguments) {
    return "Make a rough cut in Ardel. Brief: " + textOf(arguments, "brief") +
           "\n\nFirst call get_project and list_media. Place the clips with add_clip in story order on V1/A1, trim "
           "them with trim_clip to the useful parts, check the result with render_frame at a few points, then "
           "report the timeline (get_timeline).";
}

String addTitlesText(const TextMap& arguments) {
    String text = "In Ardel, add a title \"" + textOf(arguments, "title") +
                  "\" at the start of the active sequence (add_title, centred, 3 seconds, fade_in_out with "
                  "apply_animation_preset).";
    // The optional names add a sentence of their own; when they are absent or empty the prompt
    // goes straight from the title to the closing check.
    if (const String names = textOf(arguments, "names"); names.isNotEmpty())
        text += " Then add lower thirds for: " + names +
                " - a semi-transparent rounded rectangle (add_shape) with the name on top (add_title, left aligned) in "
                "the lower left, spread over the sequence where those people appear.";
    text += " Verify with render_frame.";
    return text;
}

// Takes the arguments only to have the same signature as the other prompt builders; the prompt
// declares none.
String reviewEditText(const TextMap&) {
    return "Review the active Ardel sequence: call get_timeline, render a frame from each clip with render_frame, and "
           "list concrete improvements (pacing, jump cuts, missing transitions, audio levels, titles). Do not change "
           "anything.";
}

}  // namespace

void registerArdelResources(Server& server, Editor& editor) {
    server.addResource({"ardel://project", "project", "Project", "Project overview (same as get_project)",
                        String(kJson), [&editor] { return jsonContents(projectVar(editor)); }});
    // timelineText already returns JSON text, so it goes through jsonText; jsonContents would take
    // a value and write it out itself.
    server.addResource({"ardel://timeline", "timeline", "Timeline",
                        "The active sequence's tracks, clips (with effects), markers and captions", String(kJson),
                        [&editor] { return jsonText(timelineText(editor, true, indentedLayout())); }});
    server.addResource({"ardel://media", "media", "Media", "Media in the project", String(kJson),
                        [&editor] { return jsonContents(mediaListVar(editor)); }});
    server.addResource({"ardel://frame/current", "current-frame", "Program monitor frame",
                        "The frame under the playhead (JPEG, 960 px wide)", String(kJpeg),
                        [&editor] { return frameContents(editor, editor.playhead); }});

    server.addResourceTemplate({"ardel://clip/{id}", "clip", "Clip", "One clip with all effects and keyframes",
                                String(kJson), [&editor](const TextMap& variables) {
                                    const Clip* clip = editor.sequence.clip(leadingInteger(textOf(variables, "id")));
                                    // This has to come before the view, which dereferences the
                                    // pointer.
                                    if (clip == nullptr)
                                        throw RpcError(kResourceNotFound, "No such clip");
                                    return jsonContents(clipVar(editor.sequence, *clip, true));
                                }});
    // A value matched by matchUriTemplate ends only at a "/" here, because the variable closes the
    // template. A timecode with colons therefore arrives whole.
    server.addResourceTemplate(
        {"ardel://frame/{frame}", "frame", "Frame", "A rendered frame of the active sequence (JPEG, 960 px wide)",
         String(kJpeg), [&editor](const TextMap& variables) {
             // Text that is no timecode (or no frame a project can hold) shows frame 0.
             std::int64_t frame =
                 parseTimecode(textOf(variables, "frame").toStringView(), editor.sequence.fps).value_or(0);
             // Both limits are themselves accepted, and a negative frame within them is passed on
             // as it is.
             if (frame > kMaxFileFrame || frame < -kMaxFileFrame)
                 frame = 0;
             return frameContents(editor, frame);
         }});

    // The brief is marked true and the names of the next prompt false, in line with the
    // "(optional)" in their text. The builder does not enforce it: without a brief, roughCutText
    // leaves that place empty.
    server.addPrompt({"rough_cut",
                      "Rough cut",
                      "Assemble a rough cut from the project's media following a brief.",
                      {{"brief", "What the video should be (story, length, style)", true}},
                      roughCutText});
    server.addPrompt(
        {"add_titles",
         "Titles and lower thirds",
         "Add a title card and lower thirds to the active sequence.",
         {{"title", "Main title text", true}, {"names", "Comma separated names for lower thirds (optional)", false}},
         addTitlesText});
    server.addPrompt(
        {"review_edit", "Review the edit", "Look at the current edit and suggest improvements.", {}, reviewEditText});
}

}  // namespace ardel::mcp
