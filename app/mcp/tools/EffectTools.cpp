// The effect tools: effects added, removed and set (keyframes included), masks added and
// tracked, the built-in transform and the animation presets. Every check runs before the
// first step, so a refused call leaves the project as it was.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "app/analysis/MaskShapes.h"
#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/mcp/tools/internal/Views.h"
#include "app/model/values/ClipFactory.h"
#include "app/model/values/EffectDefs.h"
#include "framework/core/Saturating.h"

namespace ardel::mcp {

namespace {

using morvel::String;
using morvel::Var;

// The parameter of an effect at a definition's position; an effect stored with fewer
// parameters (an older file) is first given the definition's defaults for the missing ones.
Param& paramAt(Effect& effect, std::size_t index) {
    // The definition is looked up by the effect's type, so the defaults always match the kind of
    // effect being filled.
    const EffectDef& def = effectDef(effect.type);
    // The list grows to the definition's full length even when the index is already covered: with
    // 3 stored parameters, 5 defined and index 1 asked for, positions 3 and 4 are added too. An
    // index past the definition also grows the list, with 0.0 for the positions that have no
    // default. The returned reference points into this vector, so it must be used before another
    // call can grow it.
    while (effect.params.size() <= index || effect.params.size() < def.params.size()) {
        Param param;
        const std::size_t next = effect.params.size();
        param.value = next < def.params.size() ? def.params[next].defaultValue : 0.0;
        effect.params.push_back(param);
    }
    return effect.params[index];
}

// A keyframe at the clip-relative frame when one is wanted (the parameter becoming animated
// first), else the static value, or the keyframe at that frame of an animated parameter.
void writeParam(Param& param, std::int64_t frame, double value, bool keyframe) {
    if (keyframe)
        param.setAnimated(true, frame);
    // This comes after setAnimated, so that the value lands in a keyframe at this frame rather
    // than in the static value.
    param.set(frame, value);
}

// The clip's effect at an index that was valid when the call checked it.
Effect* effectOf(Sequence& sequence, std::int32_t clipId, int index) {
    // The clip is looked up in the sequence handed to the edit rather than kept from the earlier
    // check. A missing clip or effect gives null, which the callers take as nothing to do. The
    // sign test stands before the cast, as -1 would turn into a huge unsigned index.
    Clip* clip = sequence.clip(clipId);
    if (clip == nullptr || index < 0 || std::size_t(index) >= clip->effects.size())
        return nullptr;
    return &clip->effects[std::size_t(index)];
}

// Builds the answer of the tools that change one effect. It reads the clip again from the editor
// after the change, so the caller sees the stored state and not the arguments echoed back. An
// index that no longer fits raises an error instead of reading past the list.
ToolResult effectResult(const Editor& editor, std::int32_t clipId, int index) {
    const Clip& clip = needClip(editor, clipId);
    if (index < 0 || std::size_t(index) >= clip.effects.size())
        throw ToolError("The effect is gone");
    return ToolResult::json(effectVar(clip.effects[std::size_t(index)], index));
}

// Var::toDouble of the value (null reads as 0), refused when not finite.
double finiteDouble(const Var& value, std::string_view name) {
    const double number = value.toDouble();
    if (!std::isfinite(number))
        throw ToolError(fmt::format("{} must be a finite number", name));
    return number;
}

// Tries the name effectTypeFromName knows first, then the display name of each definition,
// compared with sameName. Null means that neither matched, and the caller words the refusal.
const EffectDef* effectDefNamed(const String& name) {
    if (const std::optional<EffectType> type = effectTypeFromName(name.toStringView()))
        return &effectDef(*type);
    for (const EffectDef& def : allEffectDefs())
        if (sameName(def.name, name.toStringView()))
            return &def;
    return nullptr;
}

// The definition decides whether the clip can take the effect: built-in ones are refused, then
// those of the wrong medium, then those limited to text or shape clips. Only after that is the
// editor asked to add it.
ToolResult addEffectTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    const Clip& clip = needClip(editor, clipId);
    const String name = argStr(args, "effect", "");
    const EffectDef* def = effectDefNamed(name);
    if (def == nullptr)
        throw ToolError(fmt::format("Unknown effect \"{}\" (see list_effects)", name.toStringView()));
    if (def->intrinsic)
        throw ToolError(fmt::format("{} is built into every clip: use set_effect_param", def->name));
    const bool audioClip = clip.kind == ClipKind::audio;
    // Equal flags mean a mismatch: a video effect on an audio clip (true and true) or an audio
    // effect on any other clip (false and false).
    if (def->video == audioClip)
        throw ToolError(fmt::format("{} is {}", def->name, audioClip ? "a video effect" : "an audio effect"));
    if (!effectAppliesTo(def->type, clip))
        throw ToolError(fmt::format("{} works on {} only", def->name,
                                    def->type == EffectType::typewriter ? "text clips" : "text and shape clips"));
    // The effect count before and after tells whether the add took place. The clip is fetched
    // again for the second count, as the edit may have replaced what the first reference points
    // to. With 2 effects before and 3 after, the answer shows index 2.
    const std::size_t before = clip.effects.size();
    editor.addEffect(clipId, def->type);
    const std::size_t after = needClip(editor, clipId).effects.size();
    if (after <= before)
        throw ToolError(fmt::format("Could not add {}", def->name));
    return effectResult(editor, clipId, int(after) - 1);
}

// A path coordinate as the effect's data holds it: a float, held at float's largest magnitude
// so that no infinity reaches the project file.
float storedFloat(double value) {
    // The clamp works on the double, before the conversion, because converting a value outside
    // float's range is undefined in C++. An input of 1e39 is stored as about 3.4e38.
    constexpr double kLargest = std::numeric_limits<float>::max();
    return float(std::clamp(value, -kLargest, kLargest));
}

// The points of a Bézier mask around their mean, the mean, and the path's float form.
struct BezierMask {
    double centerX = 0.0;
    double centerY = 0.0;
    std::vector<float> data;
};

// Works in two passes, since the offsets of the second need the finished mean of the first. The
// corners (0,0), (100,0), (100,100) and (0,100) give the centre (50,50) and a first vertex of
// (-50,-50). The caller writes the centre into the mask's own parameters, so path and centre must
// be used together.
BezierMask bezierMask(const Var& args) {
    const Var& points = args["points"];
    // Anything that is not an array counts as zero points and meets the same refusal as a path
    // that is too short.
    const std::size_t count = points.isArray() ? points.size() : 0;
    if (count < 3)
        throw ToolError("A bezier mask needs at least 3 points");
    std::vector<double> xs(count), ys(count);
    BezierMask mask;
    for (std::size_t i = 0; i < count; ++i) {
        xs[i] = finiteDouble(points[i][std::size_t(0)], "Each point coordinate");
        ys[i] = finiteDouble(points[i][std::size_t(1)], "Each point coordinate");
        // Divided first, so that the mean of huge coordinates stays finite.
        mask.centerX += xs[i] / double(count);
        mask.centerY += ys[i] / double(count);
    }
    const bool smooth = args["smooth"].toBool();
    MaskPath path;
    path.closed = true;
    for (std::size_t i = 0; i < count; ++i) {
        MaskVertex vertex;
        vertex.x = storedFloat(xs[i] - mask.centerX);
        vertex.y = storedFloat(ys[i] - mask.centerY);
        // Each handle is a sixth of the way from the previous point to the next, with the in and
        // out handles opposite, so the curve passes through the vertex without a corner. In the
        // square above, vertex 0 lies between (0,100) and (100,0), so its out handle is about
        // (16.7, -16.7) and its in handle (-16.7, 16.7). Without smooth the handles stay as
        // MaskVertex sets them.
        if (smooth) {
            // The path is closed, so the neighbours wrap around: of 4 points, vertex 0 has 3
            // before it and vertex 3 has 0 after it. Adding count before subtracting 1 keeps the
            // unsigned index from wrapping below zero.
            const std::size_t next = (i + 1) % count, previous = (i + count - 1) % count;
            // Each coordinate is divided before the subtraction, so two huge values of opposite
            // sign cannot overflow to infinity. The centre is not needed here, as it cancels out
            // in a difference of two points.
            const float ex = storedFloat(xs[next] / 6.0 - xs[previous] / 6.0);
            const float ey = storedFloat(ys[next] / 6.0 - ys[previous] / 6.0);
            vertex.inX = -ex;
            vertex.inY = -ey;
            vertex.outX = ex;
            vertex.outY = ey;
        }
        path.vertices.push_back(vertex);
    }
    mask.data = path.toData();
    return mask;
}

// Collects the mask's values as pairs of parameter and number, adds the mask, then writes the
// pairs into it. A bezier mask takes its place from its points, the other shapes from the
// placement keys.
ToolResult addMaskTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    const Clip& clip = needClip(editor, clipId);
    if (clip.kind == ClipKind::audio)
        throw ToolError("Masks work on video, image, title, shape and colour clips");
    // An index of -1 goes to addMask when the call names no effect to limit.
    int limitIndex = -1;
    if (args.hasProperty("limit_effect")) {
        limitIndex = resolveEffect(clip, args["limit_effect"]);
        const EffectDef& limited = effectDef(clip.effects[std::size_t(limitIndex)].type);
        if (limited.intrinsic || !limited.video)
            throw ToolError("limit_effect must be an added video effect (e.g. Dadaduz Ozare, Gaussian Blur)");
    }
    // A missing or unknown shape becomes an ellipse; it is not refused.
    const String shapeText = argStr(args, "shape", "");
    const MaskShape shape = shapeText == "bezier"      ? MaskShape::bezier
                            : shapeText == "rectangle" ? MaskShape::rectangle
                                                       : MaskShape::ellipse;

    // Every value is read, and refused when not finite, before the first step.
    struct Setting {
        const char* key;
        std::size_t param;
    };
    static constexpr Setting kPlacement[] = {{"center_x", MaskParam::centerX},
                                             {"center_y", MaskParam::centerY},
                                             {"width", MaskParam::width},
                                             {"height", MaskParam::height}};
    std::vector<std::pair<std::size_t, double>> settings;
    // For a bezier mask these four keys are not read, so they cannot overwrite the centre worked
    // out from the points.
    if (shape != MaskShape::bezier)
        for (const Setting& setting : kPlacement)
            if (args.hasProperty(setting.key))
                settings.emplace_back(setting.param, finiteDouble(args[setting.key], setting.key));
    // A negative feather is raised to 0 rather than refused, so -5 is stored as 0.
    if (args.hasProperty("feather"))
        settings.emplace_back(MaskParam::feather, std::max(finiteDouble(args["feather"], "feather"), 0.0));
    // Parameters hold doubles, so the switch is stored as 1.0 or 0.0.
    if (args.hasProperty("inverted"))
        settings.emplace_back(MaskParam::inverted, argBool(args, "inverted", false) ? 1.0 : 0.0);

    int index = -1;
    if (shape == MaskShape::bezier) {
        const BezierMask bezier = bezierMask(args);
        const int added = editor.addMask(clipId, int(MaskShape::bezier), bezier.data, limitIndex);
        if (added < 0)
            throw ToolError("Could not add a mask to this clip");
        // Its place and settings go into the step that added it.
        editor.modifyWithoutUndo([&](Sequence& sequence) {
            if (Effect* mask = effectOf(sequence, clipId, added)) {
                paramAt(*mask, MaskParam::centerX).value = bezier.centerX;
                paramAt(*mask, MaskParam::centerY).value = bezier.centerY;
            }
        });
        index = editor.activeMask(clipId);
    } else {
        index = editor.addMask(clipId, int(shape), {}, limitIndex);
    }
    if (index < 0)
        throw ToolError("Could not add a mask to this clip");
    // This runs for every shape. A key the call left out has no pair in the list, so that
    // parameter keeps the value the mask already has.
    editor.modifyWithoutUndo([&](Sequence& sequence) {
        if (Effect* mask = effectOf(sequence, clipId, index))
            for (const auto& [param, value] : settings)
                paramAt(*mask, param).value = value;
    });
    return effectResult(editor, clipId, index);
}

// Only starts the tracking and returns at once; the keyframes come later, so the result carries a
// message and no effect view.
ToolResult trackMaskTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    const Clip& clip = needClip(editor, clipId);
    if (clip.kind != ClipKind::video)
        throw ToolError("Mask tracking works on video clips");
    // An effect named by the call may be of any type, which is why the type is checked even after
    // resolveEffect succeeds. The test for a negative index comes first, because activeMask may
    // find none and the list must not be read at -1.
    const int index = args.hasProperty("effect") ? resolveEffect(clip, args["effect"]) : editor.activeMask(clipId);
    if (index < 0 || clip.effects[std::size_t(index)].type != EffectType::mask)
        throw ToolError("The clip has no mask (add_mask)");
    // Any direction other than "backward", a missing one included, tracks forward.
    editor.trackMask(clipId, index, argStr(args, "direction", "") != "backward");
    // trackMask's outcome is read from the progress: a negative value means that no tracking is
    // running for the clip.
    if (editor.maskTrackProgress(clipId) < 0.0f)
        throw ToolError("Could not start tracking (the clip's media must be an online video file)");
    return ToolResult::text("Tracking started in the background; get_clip shows the mask's keyframes when it is done");
}

ToolResult removeEffectTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    const Clip& clip = needClip(editor, clipId);
    const int index = resolveEffect(clip, args["effect"]);
    // The definition is taken before the removal, because afterwards the index may belong to
    // another effect or to none. The message still needs its name.
    const EffectDef& def = effectDef(clip.effects[std::size_t(index)].type);
    if (def.intrinsic)
        throw ToolError("Built-in effects cannot be removed");
    editor.removeEffect(clipId, index);
    return ToolResult::text(fmt::format("Removed {}", def.name));
}

// Accepts a position or a name. A number is rounded first and must then fit the definition: of 5
// parameters, 0 to 4 are valid. A name that matches nothing is answered with the list of names, so
// the caller can correct itself.
std::size_t resolveParam(const EffectDef& def, const Var& value) {
    if (const std::optional<double> number = numberOf(value)) {
        const std::int64_t index = morvel::roundToInt64(*number);
        if (index < 0 || std::uint64_t(index) >= def.params.size())
            throw ToolError(
                fmt::format("Parameter index {} out of range ({} has {})", index, def.name, def.params.size()));
        return std::size_t(index);
    }
    const String text = str(value);
    for (std::size_t i = 0; i < def.params.size(); ++i)
        if (sameName(def.params[i].name, text.toStringView()))
            return i;
    std::string names;
    for (const ParamDef& param : def.params)
        names += (names.empty() ? "" : ", ") + std::string(param.name);
    throw ToolError(fmt::format("\"{}\" has no parameter \"{}\" ({})", def.name, text.toStringView(), names));
}

// Turns an argument into the double a parameter stores. A colour becomes its packed number, a
// choice its position in the list (the third is 2.0), and anything else a number held within the
// parameter's range.
double paramValue(const ParamDef& def, const Var& value) {
    if (def.colour)
        return double(parseColour(value));
    if (def.isChoice() && value.isString()) {
        const std::vector<String> choices = splitChoices(def.choices);
        // The names are tried before the text is read as a number, so a choice whose name is
        // itself a number is found by its name and not by its position.
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (sameName(choices[i].toStringView(), value.toString().toStringView()))
                return double(i);
        if (const std::optional<double> number = numberOf(value))
            return std::clamp(std::round(*number), def.min, def.max);
        throw ToolError(
            fmt::format("\"{}\" is not a choice of {} ({})", value.toString().toStringView(), def.name, def.choices));
    }
    const std::optional<double> number = numberOf(value);
    if (!number)
        throw ToolError(fmt::format("Value of {} must be a number", def.name));
    // A number out of range is limited, not refused: in a range of 0 to 100, 250 is stored as 100.
    // The result view shows the caller what was kept.
    return std::clamp(*number, def.min, def.max);
}

// Serves two requests: switching an effect on or off, and writing a parameter. When both come in
// one call they share a single edit.
ToolResult setEffectParamTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    const Clip& clip = needClip(editor, clipId);
    const int index = resolveEffect(clip, args["effect"]);
    const EffectDef& def = effectDef(clip.effects[std::size_t(index)].type);
    const bool switching = hasArg(args, "enabled");
    // With no parameter named, only the switch is changed, under its own step name. A value given
    // without a parameter is not looked at here.
    if (switching && !hasArg(args, "param")) {
        const bool on = argBool(args, "enabled", true);
        editor.edit("Effect On/Off", [&](Sequence& sequence) {
            if (Effect* effect = effectOf(sequence, clipId, index))
                effect->on = on;
        });
        return effectResult(editor, clipId, index);
    }
    if (!hasArg(args, "param") || !hasArg(args, "value"))
        throw ToolError("param and value are required");
    const std::size_t param = resolveParam(def, args["param"]);
    const ParamDef& paramDef = def.params[param];
    const double value = paramValue(paramDef, args["value"]);
    // Giving at_frame asks for a keyframe by itself. With keyframe alone, the playhead supplies
    // the frame.
    const bool keyframe = hasArg(args, "at_frame") || argBool(args, "keyframe", false);
    if (keyframe && (paramDef.isChoice() || paramDef.colour))
        throw ToolError(fmt::format("{} cannot be keyframed", paramDef.name));
    // Keyframes count from the clip's start, while the argument and the playhead count from the
    // sequence's: frame 130 in a clip that starts at 100 is 30. The frame matters without a
    // keyframe request too, since a parameter that is already animated is written at it.
    const std::int64_t frame = argFrame(args, "at_frame", editor.sequence.fps, editor.playhead) - clip.start;
    const bool on = argBool(args, "enabled", true);
    const bool clear = argBool(args, "clear_keyframes", false);
    editor.edit(String("Change ") + String(paramDef.name), [&](Sequence& sequence) {
        Effect* effect = effectOf(sequence, clipId, index);
        if (effect == nullptr)
            return;
        // The switch is touched only when the call gave it; otherwise the default of true above
        // would turn on an effect the user had switched off.
        if (switching)
            effect->on = on;
        Param& target = paramAt(*effect, param);
        // Clearing has to come before the write, or it would delete the keyframe just made. With
        // clear_keyframes and no keyframe request, the parameter ends up with the one static
        // value.
        if (clear)
            target.keys.clear();
        writeParam(target, frame, value, keyframe);
    });
    return effectResult(editor, clipId, index);
}

// Maps the call's plain keys onto parameters of the built-in motion and opacity effects. The
// values are gathered and checked first, then written together in one edit, so a bad rotation also
// stops a good x from being applied.
ToolResult setTransformTool(Editor& editor, const Var& args) {
    const std::int32_t clipId = argInt(args, "clip_id", 0);
    const Clip& clip = needClip(editor, clipId);
    if (clip.kind == ClipKind::audio)
        throw ToolError("Audio clips have no position");
    const bool keyframe = hasArg(args, "at_frame");
    const std::int64_t frame = argFrame(args, "at_frame", editor.sequence.fps, editor.playhead) - clip.start;
    const double width = editor.sequence.width, height = editor.sequence.height;

    // One row for each key: where its value goes and what is added to it on the way.
    struct Write {
        const char* key;
        EffectType effect;
        std::size_t param;
        double offset;
    };
    // The call gives positions in pixels from the frame's top left corner, while the motion effect
    // counts from its middle. In a 1920 by 1080 frame, x 960 and y 540 are stored as 0 and 0, and
    // x 0 as -960. The other values pass through unchanged.
    const Write writes[] = {
        {"x", EffectType::motion, MotionParam::positionX, -width * 0.5},
        {"y", EffectType::motion, MotionParam::positionY, -height * 0.5},
        {"scale_percent", EffectType::motion, MotionParam::scale, 0.0},
        {"rotation_degrees", EffectType::motion, MotionParam::rotation, 0.0},
        {"opacity_percent", EffectType::opacity, OpacityParam::opacity, 0.0},
    };
    struct Value {
        EffectType effect;
        std::size_t param;
        double value;
    };
    std::vector<Value> values;
    for (const Write& write : writes) {
        // Absent keys are skipped, so a call with only x leaves y, scale, rotation and opacity as
        // they are.
        if (!hasArg(args, write.key))
            continue;
        const std::optional<double> number = numberOf(args[write.key]);
        if (!number)
            throw ToolError(fmt::format("{} must be a finite number", write.key));
        if (clip.findEffect(write.effect) == nullptr)
            throw ToolError(fmt::format("The clip has no {} effect", effectDef(write.effect).name));
        values.push_back({write.effect, write.param, *number + write.offset});
    }
    editor.edit("Transform", [&](Sequence& sequence) {
        Clip* target = sequence.clip(clipId);
        if (target == nullptr)
            return;
        for (const Value& value : values)
            if (Effect* effect = target->findEffect(value.effect))
                writeParam(paramAt(*effect, value.param), frame, value.value, keyframe);
    });
    return ToolResult::json(clipVar(editor.sequence, needClip(editor, clipId), true));
}

// The names are matched exactly, and any other text, the empty one included, gives popIn.
GraphicPreset presetNamed(const String& name) {
    if (name == "fade_in")
        return GraphicPreset::fadeIn;
    if (name == "fade_out")
        return GraphicPreset::fadeOut;
    if (name == "fade_in_out")
        return GraphicPreset::fadeInAndOut;
    if (name == "slide_up")
        return GraphicPreset::slideUp;
    return GraphicPreset::popIn;
}

ToolResult applyAnimationPresetTool(Editor& editor, const Var& args) {
    const GraphicPreset preset = presetNamed(argStr(args, "preset", ""));
    const std::vector<std::int32_t> ids = argIds(args, "clip_ids");
    // The lookup is made only for its error: one unknown id refuses the whole call before any clip
    // is changed.
    for (const std::int32_t id : ids)
        needClip(editor, id);
    const String name(graphicPresetName(preset));
    editor.edit(name, [&](Sequence& sequence) {
        // Audio clips in the list are passed over without an error, and the message to the caller
        // does not mention them.
        for (const std::int32_t id : ids)
            if (Clip* clip = sequence.clip(id); clip != nullptr && clip->kind != ClipKind::audio)
                applyGraphicPreset(*clip, preset, sequence.fps);
    });
    return ToolResult::text(String("Applied ") + name);
}

// The name each tool is called by, next to its function. handlerFrom searches this table, so a new
// tool needs its row here to be reached.
constexpr NamedTool kEffectTools[] = {
    {"add_effect", addEffectTool},
    {"add_mask", addMaskTool},
    {"track_mask", trackMaskTool},
    {"remove_effect", removeEffectTool},
    {"set_effect_param", setEffectParamTool},
    {"set_transform", setTransformTool},
    {"apply_animation_preset", applyAnimationPresetTool},
};

}  // namespace

// Finds an effect by position or by name, for the tools above and for callers outside this
// namespace. The name is compared with the definition's display name and the first match wins, so
// of two blurs on one clip the second can only be reached by its index. It never returns -1: a
// miss is an error, and the result can index the clip's effects directly.
int resolveEffect(const Clip& clip, const Var& value) {
    const std::size_t count = clip.effects.size();
    if (const std::optional<double> number = numberOf(value)) {
        const std::int64_t index = morvel::roundToInt64(*number);
        if (index < 0 || std::uint64_t(index) >= count)
            throw ToolError(fmt::format("Effect index {} out of range (clip has {})", index, count));
        return int(index);
    }
    const String text = str(value);
    for (std::size_t i = 0; i < count; ++i)
        if (sameName(effectDef(clip.effects[i].type).name, text.toStringView()))
            return int(i);
    throw ToolError(fmt::format("The clip has no effect named \"{}\"", text.toStringView()));
}

ToolHandler effectToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kEffectTools, name, editor);
}

}  // namespace ardel::mcp
