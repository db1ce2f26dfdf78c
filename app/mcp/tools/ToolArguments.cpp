// The argument readers, the clip and track lookups and the text forms of the tool layer.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include <fmt/compile.h>
#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/model/io/FileFrames.h"
#include "app/model/values/Timecode.h"
#include "framework/core/Saturating.h"

namespace ardel::mcp {

namespace {

// The argument under the key, or null when it is missing.
const morvel::Var& argument(const morvel::Var& args, std::string_view name) {
    return args[name];
}

}  // namespace

std::optional<double> numberOf(const morvel::Var& value) {
    double number = 0.0;
    if (value.isNumber()) {
        number = value.toDouble();
    } else if (const morvel::String* text = value.getStringPointer()) {
        // strtod needs a terminated copy; the text may hold a NUL of its own, which then ends
        // the number early and makes the whole text refused.
        const std::string copy = text->toStdString();
        if (copy.empty())
            return std::nullopt;
        char* end = nullptr;
        number = std::strtod(copy.c_str(), &end);
        if (end == copy.c_str() || end != copy.c_str() + copy.size())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Infinities and NaN would reach the model and be saved as null: never a number here.
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

morvel::String str(const morvel::Var& value) {
    return value.toString();
}

bool argBool(const morvel::Var& args, std::string_view name, bool fallback) {
    const morvel::Var& value = argument(args, name);
    if (value.isNull())
        return fallback;
    if (const morvel::String* text = value.getStringPointer())
        return *text == "true" || *text == "1";
    return value.toBool();
}

int argInt(const morvel::Var& args, std::string_view name, int fallback) {
    const std::optional<double> number = numberOf(argument(args, name));
    if (!number)
        return fallback;
    return morvel::convertSaturating<int>(std::round(*number));
}

double argNum(const morvel::Var& args, std::string_view name, double fallback) {
    return numberOf(argument(args, name)).value_or(fallback);
}

morvel::String argStr(const morvel::Var& args, std::string_view name, const morvel::String& fallback) {
    const morvel::Var& value = argument(args, name);
    return value.isNull() ? fallback : value.toString();
}

std::int64_t argFrame(const morvel::Var& args, std::string_view name, double fps, std::int64_t fallback) {
    const morvel::Var& value = argument(args, name);
    if (value.isNull())
        return fallback;
    std::optional<std::int64_t> frame;
    if (value.isInt()) {
        // Exact: a double would round a position past 2^53 into range.
        if (const std::int64_t whole = value.toInt64(); whole >= -kMaxFileFrame && whole <= kMaxFileFrame)
            frame = whole;
    } else if (value.isDouble()) {
        frame = detail::roundToFileFrame(value.toDouble());
    } else if (!value.isArray() && !value.isObject())
        frame = parseTimecode(value.toString().toStringView(), fps);
    if (!frame || *frame > kMaxFileFrame || *frame < -kMaxFileFrame)
        throw ToolError("Invalid frame / timecode: " + str(value));
    return *frame;
}

std::vector<std::int32_t> argIds(const morvel::Var& args, std::string_view name) {
    const morvel::Var& value = argument(args, name);
    const auto idOf = [](const morvel::Var& element) -> std::int32_t {
        const std::optional<double> number = numberOf(element);
        if (!number)
            return 0;
        const double rounded = std::round(*number);
        if (rounded < double(INT32_MIN) || rounded > double(INT32_MAX))
            return 0;
        return std::int32_t(rounded);
    };
    std::vector<std::int32_t> ids;
    if (value.isNull())
        return ids;
    if (const morvel::Var::Array* elements = value.getArray()) {
        ids.reserve(elements->size());
        for (const morvel::Var& element : *elements)
            ids.push_back(idOf(element));
    } else {
        ids.push_back(idOf(value));
    }
    return ids;
}

const Clip& needClip(const Editor& editor, std::int32_t clipId) {
    if (const Clip* clip = editor.sequence.clip(clipId))
        return *clip;
    throw ToolError(fmt::format("No clip with id {} in the active sequence", clipId));
}

TrackRef parseTrack(std::string_view text) {
    const auto refuse = [&]() -> TrackRef {
        throw ToolError(fmt::format("Invalid track \"{}\" (use V1, V2, ... or A1, A2, ...)", text));
    };
    if (text.size() < 2)
        return refuse();
    TrackRef ref;
    switch (text[0]) {
        case 'V':
        case 'v':
            ref.type = TrackType::video;
            break;
        case 'A':
        case 'a':
            ref.type = TrackType::audio;
            break;
        default:
            return refuse();
    }
    // As atoi reads it (leading blanks and a sign, digits up to the first other character),
    // but checked: a number beyond 32 bits is no track name.
    std::string_view rest = text.substr(1);
    while (!rest.empty() && (rest.front() == ' ' || (rest.front() >= '\t' && rest.front() <= '\r')))
        rest.remove_prefix(1);
    if (!rest.empty() && rest.front() == '+')
        rest.remove_prefix(1);
    std::int32_t number = 0;
    if (std::from_chars(rest.data(), rest.data() + rest.size(), number).ec != std::errc{} || number < 1)
        return refuse();
    ref.index = number - 1;
    return ref;
}

morvel::String trackName(TrackRef track) {
    // Compiled formats: the views call these once or more per clip.
    return fmt::format(FMT_COMPILE("{}{}"), track.isVideo() ? 'V' : 'A', std::int64_t(track.index) + 1);
}

morvel::String colourText(std::uint32_t argb) {
    return fmt::format(FMT_COMPILE("#{:08X}"), argb);
}

std::vector<morvel::String> splitChoices(std::string_view choices) {
    std::vector<morvel::String> names;
    if (choices.empty())
        return names;
    for (;;) {
        const size_t bar = choices.find('|');
        names.emplace_back(choices.substr(0, bar));
        if (bar == std::string_view::npos)
            break;
        choices.remove_prefix(bar + 1);
    }
    return names;
}

}  // namespace ardel::mcp
