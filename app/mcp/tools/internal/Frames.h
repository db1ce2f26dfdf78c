#pragma once
// The frame renderer of render_frame and the frame resource: the size of a render and its
// encoded file.
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/graphics/image/Image.h"

namespace ardel {
class Editor;
}

namespace ardel::mcp {

// Frame rendering: the width is clamped to this range and the image fits within
// kMaxRenderWidth × kMaxRenderHeight whatever the sequence's shape.
inline constexpr int kMinRenderWidth = 64;
inline constexpr int kMaxRenderWidth = 3840;
inline constexpr int kMaxRenderHeight = 3840;
inline constexpr int kMinRenderHeight = 2;
inline constexpr int kDefaultRenderWidth = 960;

// The pixel size of a render of a sequence of that size at the requested width.
struct RenderSize {
    int width = 0;
    int height = 0;
};
RenderSize renderSize(int requestedWidth, int sequenceWidth, int sequenceHeight);
// The active sequence at that frame, opaque, at renderSize of the requested width.
morvel::Image renderFrame(Editor& editor, std::int64_t frame, int requestedWidth);
// Whether a format text selects JPEG ("jpg" or "jpeg", exactly); every other text gives PNG.
bool isJpegFormat(std::string_view format);
// The encoded file; throws ToolError "No encoder for <format>" or "Could not encode the frame".
std::vector<std::uint8_t> encodeImage(const morvel::Image& image, std::string_view format);

}  // namespace ardel::mcp
