// The six reading tools (project, media, timeline, clip, effects, frame) and the frame
// renderer they share with the frame resources. None of them changes the project, the
// playhead or the selection.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/Frames.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/mcp/tools/internal/Views.h"
#include "app/model/values/Timecode.h"
#include "app/render/AnyCompositor.h"
#include "framework/core/Saturating.h"
#include "framework/imageformats/ImageFileFormat.h"

namespace ardel::mcp {

namespace {

using morvel::Var;

// High quality on, the carried flag on, an opaque frame.
constexpr std::int32_t kRenderOptions = 0x000101;

// A missing frame argument means the playhead's frame. Rendering comes before the format is read,
// and the MIME type is picked by the same test encodeImage uses, so label and bytes agree.
ToolResult renderFrameTool(Editor& editor, const Var& args) {
    const Sequence& sequence = editor.sequence;
    const std::int64_t frame = argFrame(args, "frame", sequence.fps, editor.playhead);
    const int width = argInt(args, "width", kDefaultRenderWidth);
    const morvel::Image image = renderFrame(editor, frame, width);
    const morvel::String format = argStr(args, "format", "jpeg");
    const std::vector<std::uint8_t> bytes = encodeImage(image, format);
    ToolResult result;
    result.addImage(bytes, isJpegFormat(format) ? "image/jpeg" : "image/png");
    // The size reported is the image's own, since renderSize may have changed the requested width.
    result.addText(fmt::format("Frame {} ({}) of \"{}\", {}x{}", frame, timecode(frame, sequence.fps).toStringView(),
                               sequence.name.toStringView(), image.getWidth(), image.getHeight()));
    return result;
}

}  // namespace

// Fits the requested width into the render limits and derives the height from the sequence's
// aspect ratio. Within those limits, 640 for a 1920x1080 sequence gives round(640 * 1080 / 1920) =
// 360.
RenderSize renderSize(int requestedWidth, int sequenceWidth, int sequenceHeight) {
    // At least 1, because the height calculation divides by it.
    const double frameWidth = std::max(sequenceWidth, 1);
    const double frameHeight = std::max(sequenceHeight, 0);
    RenderSize size;
    size.width = std::clamp(requestedWidth, kMinRenderWidth, kMaxRenderWidth);
    // Kept as a double until it has been compared with the limit, so a huge height from an extreme
    // aspect ratio is never converted to int.
    const double height = std::round(size.width * frameHeight / frameWidth);
    if (height <= kMaxRenderHeight) {
        // A sequence height of zero or less arrives here as 0 and is raised to the minimum.
        size.height = std::max(int(height), kMinRenderHeight);
        return size;
    }
    // A tall frame: the height is the bound and the width follows the aspect ratio.
    size.height = kMaxRenderHeight;
    // The aspect ratio outranks kMinRenderWidth here: a 100x1000 sequence gets a tenth of
    // kMaxRenderHeight as its width, however narrow. The floor of 1 keeps a very thin frame from
    // rounding to no width.
    size.width = std::max(int(std::round(kMaxRenderHeight * frameWidth / frameHeight)), 1);
    return size;
}

morvel::Image renderFrame(Editor& editor, std::int64_t frame, int requestedWidth) {
    const Sequence& sequence = editor.sequence;
    const RenderSize size = renderSize(requestedWidth, sequence.width, sequence.height);
    return editor.frameRenderer().render(sequence, frame, size.width, size.height, Compositor::Options(kRenderOptions));
}

// The match is exact and case-sensitive, so "JPEG" counts as not JPEG and is encoded as PNG.
bool isJpegFormat(std::string_view format) {
    return format == "jpg" || format == "jpeg";
}

// Any format word other than the two JPEG ones selects PNG instead of raising an error.
std::vector<std::uint8_t> encodeImage(const morvel::Image& image, std::string_view format) {
    const morvel::ImageFileFormat* codec =
        morvel::ImageFileFormat::findFormatForFileExtension(isJpegFormat(format) ? "jpg" : "png");
    if (codec == nullptr)
        throw ToolError(fmt::format("No encoder for {}", format));
    std::vector<std::uint8_t> bytes;
    // A null image skips the encoder and leaves the bytes empty, so it ends in the same error as a
    // failed encoding.
    if (!image.isNull())
        bytes = codec->encode(image);
    if (bytes.empty())
        throw ToolError("Could not encode the frame");
    return bytes;
}

namespace {

ToolResult getProjectTool(Editor& editor, const Var&) {
    return ToolResult::json(projectVar(editor));
}

ToolResult listMediaTool(Editor& editor, const Var&) {
    return ToolResult::json(mediaListVar(editor));
}

ToolResult getTimelineTool(Editor& editor, const Var& args) {
    morvel::JSONStream text;
    // This call receives the stream, so it must come before take() hands over the text.
    const Var view = timelineVar(editor, argBool(args, "include_effects", false), &text);
    return ToolResult::json(view, text.take());
}

ToolResult getClipTool(Editor& editor, const Var& args) {
    const Clip& clip = needClip(editor, argInt(args, "clip_id", 0));
    return ToolResult::json(clipVar(editor.sequence, clip, true));
}

ToolResult listEffectsTool(Editor&, const Var&) {
    return ToolResult::json(effectCatalogueVar());
}

// Each name is paired with its handler, and handlers share one signature, which is why some leave
// parameters unnamed.
constexpr NamedTool kReadingTools[] = {
    {"get_project", getProjectTool}, {"list_media", listMediaTool},     {"get_timeline", getTimelineTool},
    {"get_clip", getClipTool},       {"list_effects", listEffectsTool}, {"render_frame", renderFrameTool},
};

}  // namespace

ToolHandler readingToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kReadingTools, name, editor);
}

}  // namespace ardel::mcp
