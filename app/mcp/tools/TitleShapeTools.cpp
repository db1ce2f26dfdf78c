// The title and shape tools: text and shape clips made by the Editor's graphic-clip commands
// and styled in the same step, and their styles changed later. Every argument is read, and its
// colours checked, before the write that uses it, so that no style is ever half written.
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/mcp/tools/internal/Views.h"

namespace ardel::mcp {

namespace {

using morvel::String;
using morvel::Var;

// The longest clip name a title gives itself, in bytes.
constexpr std::size_t kMaxTitleNameBytes = 40;

// What the fallback of a number argument is when it reads as none.
constexpr double kDefaultStrokeWidth = 0.0;
constexpr double kDefaultLineSpacing = 1.2;
constexpr double kDefaultCorner = 32.0;

std::optional<std::uint32_t> colourArg(const Var& args, std::string_view name) {
    if (!hasArg(args, name))
        return std::nullopt;
    return parseColour(args[name]);
}

std::optional<bool> boolArg(const Var& args, std::string_view name) {
    if (!hasArg(args, name))
        return std::nullopt;
    return argBool(args, name, false);
}

// Present: the number, else the fallback; a fallback of nothing leaves the field.
std::optional<double> numberArg(const Var& args, std::string_view name, std::optional<double> fallback) {
    if (!hasArg(args, name))
        return std::nullopt;
    const std::optional<double> number = numberOf(args[name]);
    return number ? number : fallback;
}

template <typename T>
void assign(T& field, const std::optional<T>& value) {
    if (value)
        field = *value;
}

// The title arguments; line_spacing and shadow_colour only where set_text reads them.
struct TextArguments {
    std::optional<String> text, font;
    std::optional<double> size, leading, stroke;
    std::optional<std::uint32_t> colour, bgColour, strokeColour, shadowColour;
    std::optional<bool> bold, italic, bg, shadow;
    std::optional<std::int32_t> align;

    TextArguments(const Var& args, bool allFields) {
        if (hasArg(args, "text"))
            text = argStr(args, "text", "");
        if (hasArg(args, "font"))
            font = argStr(args, "font", "");
        size = numberArg(args, "font_size", std::nullopt);
        colour = colourArg(args, "colour");
        bold = boolArg(args, "bold");
        italic = boolArg(args, "italic");
        if (hasArg(args, "align")) {
            const String text = argStr(args, "align", "");
            align = text == "left" ? 0 : text == "right" ? 2 : 1;
        }
        bg = boolArg(args, "background");
        bgColour = colourArg(args, "background_colour");
        stroke = numberArg(args, "stroke_width", kDefaultStrokeWidth);
        strokeColour = colourArg(args, "stroke_colour");
        shadow = boolArg(args, "shadow");
        if (allFields) {
            leading = numberArg(args, "line_spacing", kDefaultLineSpacing);
            shadowColour = colourArg(args, "shadow_colour");
        }
    }

    void applyTo(TextStyle& style) const {
        assign(style.text, text);
        assign(style.font, font);
        assign(style.size, size);
        assign(style.colour, colour);
        assign(style.bold, bold);
        assign(style.italic, italic);
        assign(style.align, align);
        assign(style.leading, leading);
        assign(style.bg, bg);
        assign(style.bgColour, bgColour);
        assign(style.stroke, stroke);
        assign(style.strokeColour, strokeColour);
        assign(style.shadow, shadow);
        assign(style.shadowColour, shadowColour);
    }
};

// The shape arguments; type, width and height only where set_shape reads them.
struct ShapeArguments {
    std::optional<ShapeType> type;
    std::optional<double> width, height, stroke, corner;
    std::optional<std::uint32_t> fill, strokeColour;
    std::optional<bool> filled;

    ShapeArguments(const Var& args, bool allFields) {
        if (allFields) {
            if (hasArg(args, "type"))
                type = parseShape(argStr(args, "type", "").toStringView());
            width = numberArg(args, "width", std::nullopt);
            height = numberArg(args, "height", std::nullopt);
        }
        fill = colourArg(args, "fill");
        filled = boolArg(args, "filled");
        stroke = numberArg(args, "stroke_width", kDefaultStrokeWidth);
        strokeColour = colourArg(args, "stroke_colour");
        corner = numberArg(args, "corner", kDefaultCorner);
    }

    void applyTo(ShapeStyle& style) const {
        assign(style.type, type);
        assign(style.w, width);
        assign(style.h, height);
        assign(style.fill, fill);
        assign(style.filled, filled);
        assign(style.stroke, stroke);
        assign(style.strokeColour, strokeColour);
        assign(style.corner, corner);
    }
};

// The first bytes of the text, ending before a character that the cut would split.
String titleName(const String& text) {
    std::string_view bytes = text.toStringView();
    if (bytes.size() <= kMaxTitleNameBytes)
        return text;
    std::size_t length = kMaxTitleNameBytes;
    while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xc0) == 0x80)
        --length;
    return String(bytes.substr(0, length));
}

// The new clip the creating command selected, when it is of that kind.
std::int32_t newClipOfKind(const Editor& editor, ClipKind kind, const char* failure) {
    const Clip* clip = editor.primarySelectedClip();
    if (clip == nullptr || clip->kind != kind)
        throw ToolError(failure);
    return clip->id;
}

ToolResult clipResult(const Editor& editor, std::int32_t clipId) {
    return ToolResult::json(clipVar(editor.sequence, needClip(editor, clipId), false));
}

// The style writes of the set_ tools: one named step on a clip of that kind.
template <typename Write>
void restyle(Editor& editor, std::int32_t clipId, const char* step, const Write& write) {
    editor.edit(step, [&](Sequence& sequence) {
        if (Clip* clip = sequence.clip(clipId))
            write(*clip);
    });
}

ToolResult addTitleTool(Editor& editor, const Var& args) {
    const Sequence& sequence = editor.sequence;
    const double halfWidth = sequence.width * 0.5, halfHeight = sequence.height * 0.5;
    const double x = argNum(args, "x", halfWidth) - halfWidth;
    const double y = argNum(args, "y", halfHeight) - halfHeight;
    // Colours are read before the clip is made: a refused one must leave no clip behind.
    const TextArguments style(args, false);
    editor.newTitle(argFrame(args, "at", sequence.fps, editor.playhead), x, y);
    const std::int32_t clipId = newClipOfKind(editor, ClipKind::text, "Could not create the title");
    const String text = argStr(args, "text", "");
    editor.modifyWithoutUndo([&](Sequence& changed) {
        Clip* clip = changed.clip(clipId);
        if (clip == nullptr)
            return;
        clip->text.text = text;
        style.applyTo(clip->text);
        clip->name = titleName(text);
    });
    applyDuration(editor, clipId, args);
    return clipResult(editor, clipId);
}

ToolResult setTextTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    if (needClip(editor, clipId).kind != ClipKind::text)
        throw ToolError("Not a text clip");
    const TextArguments style(args, true);
    restyle(editor, clipId, "Text", [&](Clip& clip) { style.applyTo(clip.text); });
    return clipResult(editor, clipId);
}

ToolResult addShapeTool(Editor& editor, const Var& args) {
    const Sequence& sequence = editor.sequence;
    std::optional<morvel::Rectangle<double>> rect;
    const std::optional<double> width = numberArg(args, "width", std::nullopt);
    const std::optional<double> height = numberArg(args, "height", std::nullopt);
    if (width && height) {
        const double left = argNum(args, "x", (sequence.width - *width) * 0.5);
        const double top = argNum(args, "y", (sequence.height - *height) * 0.5);
        // The Editor places the shape by the rectangle's centre, which must stay a number.
        if (!std::isfinite(left + *width * 0.5) || !std::isfinite(top + *height * 0.5))
            throw ToolError("The shape's rectangle lies out of range");
        rect = morvel::Rectangle<double>(left, top, *width, *height);
    }
    const ShapeType type = parseShape(argStr(args, "type", "").toStringView());
    const ShapeArguments style(args, false);
    editor.newShape(type, argFrame(args, "at", sequence.fps, editor.playhead), rect);
    const std::int32_t clipId = newClipOfKind(editor, ClipKind::shape, "Could not create the shape");
    editor.modifyWithoutUndo([&](Sequence& changed) {
        if (Clip* clip = changed.clip(clipId))
            style.applyTo(clip->shape);
    });
    applyDuration(editor, clipId, args);
    return clipResult(editor, clipId);
}

ToolResult setShapeTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    if (needClip(editor, clipId).kind != ClipKind::shape)
        throw ToolError("Not a shape clip");
    const ShapeArguments style(args, true);
    restyle(editor, clipId, "Shape", [&](Clip& clip) { style.applyTo(clip.shape); });
    return clipResult(editor, clipId);
}

constexpr NamedTool kTitleAndShapeTools[] = {
    {"add_title", addTitleTool},
    {"set_text", setTextTool},
    {"add_shape", addShapeTool},
    {"set_shape", setShapeTool},
};

}  // namespace

ShapeType parseShape(std::string_view text) {
    if (text == "rectangle" || text == "rect")
        return ShapeType::rectangle;
    if (text == "rounded_rectangle" || text == "rounded")
        return ShapeType::roundedRectangle;
    if (text == "ellipse" || text == "circle")
        return ShapeType::ellipse;
    throw ToolError(fmt::format("Invalid shape type \"{}\" (rectangle, rounded_rectangle, ellipse)", text));
}

ToolHandler titleAndShapeToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kTitleAndShapeTools, name, editor);
}

}  // namespace ardel::mcp
