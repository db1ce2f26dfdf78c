// The helpers the effect, transition, title, shape and graphic-clip tools share: loose names,
// colour arguments and the duration step of the creating tools.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "framework/core/Unicode.h"

namespace ardel::mcp {

namespace {

using morvel::Var;

// An argument of the creating tools that reads as no number.
constexpr int kDefaultDurationFrames = 150;

// Keeps only ASCII letters, lowered, and digits, so "Cross Dissolve", "cross_dissolve" and
// "CrossDissolve" all become "crossdissolve". Other bytes are dropped.
std::string nameKey(std::string_view text) {
    std::string key;
    key.reserve(text.size());
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z')
            key += char(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key += c;
    }
    return key;
}

[[noreturn]] void invalidColour(const Var& value) {
    throw ToolError(fmt::format("Invalid colour \"{}\" (use #RRGGBB or #AARRGGBB)", str(value).toStringView()));
}

}  // namespace

// An argument sent as an explicit null counts as not given.
bool hasArg(const Var& args, std::string_view name) {
    return !args[name].isNull();
}

bool sameName(std::string_view a, std::string_view b) {
    return nameKey(a) == nameKey(b);
}

// A number is taken as the full 32-bit colour, alpha included, while six-digit text gets an opaque
// alpha: 16711680 gives 0x00ff0000, but "#FF0000" gives 0xffff0000.
std::uint32_t parseColour(const Var& value) {
    if (value.isNumber()) {
        if (value.isInt())
            return std::uint32_t(value.toInt64());
        // Truncation is defined only for a finite value in the 64-bit range.
        const double number = value.toDouble();
        // This power of two is exact as a double, while the largest 64-bit integer is not; hence
        // >= above and < below.
        constexpr double kLimit = 9223372036854775808.0;  // 2^63
        if (!std::isfinite(number) || number >= kLimit || number < -kLimit)
            invalidColour(value);
        return std::uint32_t(std::int64_t(number));
    }
    const morvel::String text = str(value);
    std::string_view digits = text.toStringView();
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    else if (digits.starts_with("0x") || digits.starts_with("0X"))
        digits.remove_prefix(2);
    if (digits.size() != 6 && digits.size() != 8)
        invalidColour(value);
    if (morvel::unicode::hexDigitValue(digits.front()) < 0)
        throw std::invalid_argument(fmt::format("no hexadecimal digits in colour \"{}\"", text.toStringView()));
    std::uint32_t colour = 0;
    for (const char c : digits) {
        const int digit = morvel::unicode::hexDigitValue(c);
        if (digit < 0)
            break;
        colour = colour << 4 | std::uint32_t(digit);
    }
    // Six digits leave the top byte zero, so it is filled: "#112233" becomes 0xff112233. Eight
    // digits bring their own alpha.
    return digits.size() == 6 ? colour | 0xff000000u : colour;
}

ToolHandler handlerFrom(std::span<const NamedTool> tools, std::string_view name, Editor& editor) {
    // The closure copies the function out of the entry but holds the Editor by reference. An
    // unknown name falls through to an empty handler.
    for (const NamedTool& tool : tools)
        if (tool.name == name)
            return [&editor, run = tool.run](const Var& args) { return run(editor, args); };
    return {};
}

void applyDuration(Editor& editor, std::int32_t clipId, const Var& args) {
    if (!hasArg(args, "duration_frames"))
        return;
    // Zero and negative durations become one frame.
    const std::int64_t wanted = std::max(argInt(args, "duration_frames", kDefaultDurationFrames), 1);
    editor.modifyWithoutUndo([&](Sequence& sequence) {
        const auto [ref, index] = sequence.find(clipId);
        Track* track = sequence.track(ref);
        if (index < 0 || track == nullptr)
            return;
        Clip& clip = track->clips[std::size_t(index)];
        std::int64_t length = wanted;
        // The clip may not run into its neighbour: starting at 100 with the next clip at 160, a
        // wanted 150 is cut to 60. This relies on the track's clips being ordered by start.
        if (std::size_t(index) + 1 < track->clips.size())
            length = std::min(length, track->clips[std::size_t(index) + 1].start - clip.start);
        // Keeps at least one frame even when the next clip leaves no room.
        clip.dur = std::max<std::int64_t>(length, 1);
    });
}

}  // namespace ardel::mcp
