#include "framework/ffmpeg/Errors.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

extern "C" {
#include <libavutil/error.h>
}

namespace morvel::ffmpeg {

std::string describeError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0)
        return "unknown error";
    return text;
}

std::string statusText(int code) {
    // FFmpeg's tagged errors are the negated tag, its first character in the lowest byte.
    const auto tag = std::uint32_t(-std::int64_t(code));
    char text[5] = {char(tag & 0xFF), char((tag >> 8) & 0xFF), char((tag >> 16) & 0xFF), char(tag >> 24), 0};
    const bool printable = code < 0 && std::all_of(text, text + 4, [](char c) { return c >= 32 && c <= 126; });
    return printable ? fmt::format("'{}' ({})", text, code) : fmt::format("{}", code);
}

}  // namespace morvel::ffmpeg
