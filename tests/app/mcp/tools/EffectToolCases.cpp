// Argument makers of the effect, mask, transform, transition, title and shape tools for the
// seeded random run: ids and indexes mostly name what the editor holds, the rest are
// borderline or hostile.
#include <array>
#include <string>

#include "app/editor/Editor.h"
#include "app/model/values/EffectDefs.h"
#include "app/model/values/ModelNames.h"
#include "tests/app/mcp/tools/RandomToolCases.h"

namespace ardel::mcp::test {

namespace {

using morvel::Var;
using Random = std::mt19937_64;

// The draw lies in [0, 1), so p = 0 is never true and p = 1 always is. Each call uses up random
// state: adding, removing or reordering draws changes every later argument that a seed produces.
bool chance(Random& random, double p) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p;
}

// N must be at least 1, since N - 1 would wrap for an empty array. The result refers into the
// array passed in; callers here pass static tables.
template <typename T, std::size_t N>
const T& oneOf(Random& random, const std::array<T, N>& values) {
    return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// Both ends are included and low must not exceed high, so callers picking from a container rule
// out the empty case first.
std::int64_t between(Random& random, std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(random);
}

// Values that belong nowhere: non-finite texts, huge numbers, wrong kinds.
Var hostile(Random& random) {
    // Cases 0 to 10 are listed and 11 falls to the default, an empty Var, so each value has a
    // chance of one in twelve.
    switch (between(random, 0, 11)) {
        case 0:
            return Var("nan");
        case 1:
            return Var("-inf");
        case 2:
            return Var(1e300);
        case 3:
            return Var(-1e300);
        case 4:
            return Var("1e999");
        case 5:
            return Var::array();
        case 6:
            return Var::object();
        case 7:
            return Var(true);
        case 8:
            return Var("");
        case 9:
            // This is 2^53 + 1, the first positive integer a double cannot hold: a trip through
            // double turns it into 9007199254740992.
            return Var(std::int64_t(9007199254740993));
        case 10:
            return Var("\xc3\xa9\xe2\x82\xac");
        default:
            return Var();
    }
}

// Of all results 15% are hostile, 17% (0.85 × 0.2) are numbers written as text such as "1.500000",
// and 68% are plain doubles. The bounds apply to the last two kinds, and values are rarely whole
// even where a tool expects frames.
Var number(Random& random, double low, double high) {
    if (chance(random, 0.15))
        return hostile(random);
    const double value = std::uniform_real_distribution<double>(low, high)(random);
    return chance(random, 0.2) ? Var(std::to_string(value)) : Var(value);
}

// The pointers lead into the editor's own tracks, so they hold until a clip is added, removed or
// moved. The argument makers use them before any tool call is made with the result.
std::vector<const Clip*> clipsOf(const Editor& editor) {
    std::vector<const Clip*> clips;
    for (const auto* tracks : {&editor.sequence.video, &editor.sequence.audio})
        for (const Track& track : *tracks)
            for (const Clip& clip : track.clips)
                clips.push_back(&clip);
    return clips;
}

// Mostly an existing clip; sometimes one that is not there, or no id at all.
const Clip* someClip(Random& random, const Editor& editor) {
    const std::vector<const Clip*> clips = clipsOf(editor);
    // The empty test comes first: without it the draw below would ask for a range from 0 to -1.
    // Callers must accept nullptr, which stands for a clip that is not there.
    if (clips.empty() || chance(random, 0.1))
        return nullptr;
    return clips[std::size_t(between(random, 0, std::int64_t(clips.size()) - 1))];
}

// With no clip, half the ids are integers from -5 to 100000, which can still hit a real clip by
// chance, and the other half are hostile values.
Var clipId(Random& random, const Clip* clip) {
    if (clip != nullptr)
        return Var(clip->id);
    return chance(random, 0.5) ? Var(between(random, -5, 100000)) : hostile(random);
}

// Hands the chosen clip back through the reference so that later arguments, such as an effect
// index, can be drawn from the same clip that clip_id names. It is null when the id was made up.
Var withClip(Random& random, const Editor& editor, const Clip*& clip) {
    clip = someClip(random, editor);
    Var args = Var::object();
    args.setProperty("clip_id", clipId(random, clip));
    return args;
}

// A name as an agent may spell it: exact, lower-case with dashes, or mangled.
Var looseName(Random& random, std::string_view name) {
    std::string text(name);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF. "Gaussian Blur" becomes "gaussian-blur", and with the step below sometimes
    // "gaussian-blurx".
    if (chance(random, 0.4))
        for (char& c : text)
            c = c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    if (chance(random, 0.1))
        text += "x";
    return Var(text);
}

// For a clip with effects, half the results are a valid index, 30% (0.5 × 0.6) the loosened name
// of one of its effects, 10% an integer around the valid range and 10% hostile. With no clip or no
// effects the count is 0, so the integers run from -2 to 2.
Var effectRef(Random& random, const Clip* clip) {
    const std::int64_t count = clip != nullptr ? std::int64_t(clip->effects.size()) : 0;
    if (count > 0 && chance(random, 0.5))
        return Var(between(random, 0, count - 1));
    if (count > 0 && chance(random, 0.6)) {
        const Effect& effect = clip->effects[std::size_t(between(random, 0, count - 1))];
        return looseName(random, effectDef(effect.type).name);
    }
    return chance(random, 0.5) ? Var(between(random, -2, count + 2)) : hostile(random);
}

// Gives 10% hostile values, 18% timecodes and 72% frame numbers, some of them negative. Seconds
// stay at one digit and frames between 10 and 24, so the fixed text around them always forms
// two-digit groups.
Var frame(Random& random) {
    if (chance(random, 0.1))
        return hostile(random);
    if (chance(random, 0.2))
        return Var("00:00:0" + std::to_string(between(random, 0, 9)) + ":" + std::to_string(between(random, 10, 24)));
    return Var(between(random, -50, 600));
}

Var colour(Random& random) {
    // Texts with odd lengths, wrong digits and a plain word stand among well-formed ones, so both
    // parsing and refusal get exercised.
    static constexpr std::array<const char*, 9> kTexts = {"#FF8000", "0x80102030", "ffffff",  "#FFF",      "red",
                                                          "#zz0000", "0X00000000", "#12zzzz", "#123456789"};
    // The integers run from one below zero to the largest 32-bit value. The LL suffix fits the
    // 64-bit range that the draw takes.
    if (chance(random, 0.15))
        return chance(random, 0.5) ? Var(between(random, -1, 0xffffffffLL)) : hostile(random);
    return Var(oneOf(random, kTexts));
}

Var addEffect(Random& random, const Editor& editor) {
    const Clip* clip = nullptr;
    Var args = withClip(random, editor, clip);
    const auto defs = allEffectDefs();
    // The definition is drawn without looking at the clip, so an effect that does not suit the
    // clip's kind is an expected input.
    if (chance(random, 0.9))
        args.setProperty("effect", looseName(random, defs[std::size_t(between(random, 0, defs.size() - 1))].name));
    else
        args.setProperty("effect", hostile(random));
    return args;
}

Var addMask(Random& random, const Editor& editor) {
    static constexpr std::array<const char*, 4> kShapes = {"ellipse", "rectangle", "bezier", "star"};
    const Clip* clip = nullptr;
    Var args = withClip(random, editor, clip);
    args.setProperty("shape", Var(oneOf(random, kShapes)));
    if (chance(random, 0.3))
        args.setProperty("limit_effect", effectRef(random, clip));
    // Points are sent whatever the shape is. With 0 to 6 of them, a bezier mask is tried both
    // below and above the 3 points it needs.
    Var points = Var::array();
    for (std::int64_t n = between(random, 0, 6); n > 0; --n) {
        Var point = Var::array();
        point.append(number(random, -2000, 2000));
        // 1e308 is finite, but two of them added together exceed the largest double (about
        // 1.8e308), so this tries the arithmetic on points and not just the reading of them.
        point.append(chance(random, 0.05) ? Var(1e308) : number(random, -2000, 2000));
        points.append(point);
    }
    args.setProperty("points", points);
    args.setProperty("smooth", Var(chance(random, 0.5)));
    for (const char* key : {"center_x", "center_y", "width", "height", "feather"})
        if (chance(random, 0.5))
            args.setProperty(key, number(random, -3000, 3000));
    if (chance(random, 0.5))
        args.setProperty("inverted", chance(random, 0.5) ? Var(true) : hostile(random));
    return args;
}

Var trackMask(Random& random, const Editor& editor) {
    const Clip* clip = nullptr;
    Var args = withClip(random, editor, clip);
    // Half the calls leave the effect out; the others may name one that is not a mask.
    if (chance(random, 0.5))
        args.setProperty("effect", effectRef(random, clip));
    args.setProperty("direction", Var(chance(random, 0.5) ? "backward" : "forward"));
    return args;
}

Var removeEffect(Random& random, const Editor& editor) {
    const Clip* clip = nullptr;
    Var args = withClip(random, editor, clip);
    args.setProperty("effect", effectRef(random, clip));
    return args;
}

Var setEffectParam(Random& random, const Editor& editor) {
    const Clip* clip = nullptr;
    Var args = withClip(random, editor, clip);
    // Kept in a variable because the parameter choice below has to know which effect was named.
    const Var effect = effectRef(random, clip);
    args.setProperty("effect", effect);
    const EffectDef* def = nullptr;
    // A definition is looked up just for an integer that is a valid index of this clip. Names,
    // hostile values and out-of-range integers leave def null; the bounds must be tested before
    // indexing, as effectRef also yields negative and huge integers.
    if (clip != nullptr && effect.isInt() && effect.toInt64() >= 0 &&
        effect.toInt64() < std::int64_t(clip->effects.size()))
        def = &effectDef(clip->effects[std::size_t(effect.toInt64())].type);
    if (def != nullptr && !def->params.empty() && chance(random, 0.8)) {
        const ParamDef& param = def->params[std::size_t(between(random, 0, std::int64_t(def->params.size()) - 1))];
        args.setProperty("param", chance(random, 0.5) ? looseName(random, param.name) : Var(std::string(param.name)));
        // The value suits the parameter's kind: a colour, a choice name, or a number reaching 10
        // beyond either limit so that clamping is tried. A range of 0 to 200 gives -10 to 210.
        // "Screen" is sent to whichever choice parameter was drawn, whether or not it has that
        // choice.
        if (param.colour)
            args.setProperty("value", colour(random));
        else if (param.isChoice() && chance(random, 0.5))
            args.setProperty("value", looseName(random, "Screen"));
        else
            args.setProperty("value", number(random, param.min - 10, param.max + 10));
    } else if (chance(random, 0.7)) {
        // Reached when no definition was found or the 80% draw failed. The index has no link to
        // the effect, and in the remaining 30% of these cases param and value are both left out.
        args.setProperty("param", chance(random, 0.5) ? Var(between(random, -1, 14)) : hostile(random));
        args.setProperty("value", number(random, -1e6, 1e6));
    }
    // The four options below are drawn independently of each other and of param, so contradictory
    // mixes occur, such as clear_keyframes with keyframe, or at_frame with no value to place.
    if (chance(random, 0.3))
        args.setProperty("at_frame", frame(random));
    if (chance(random, 0.3))
        args.setProperty("keyframe", Var(chance(random, 0.5)));
    if (chance(random, 0.2))
        args.setProperty("clear_keyframes", Var(true));
    if (chance(random, 0.2))
        args.setProperty("enabled", Var(chance(random, 0.5)));
    return args;
}

Var setTransform(Random& random, const Editor& editor) {
    const Clip* clip = nullptr;
    Var args = withClip(random, editor, clip);
    // Each key is left out half the time, so about 3% of calls (0.5 to the fifth power) carry no
    // transform value at all.
    for (const char* key : {"x", "y", "scale_percent", "rotation_degrees", "opacity_percent"})
        if (chance(random, 0.5))
            args.setProperty(key, number(random, -5000, 5000));
    if (chance(random, 0.4))
        args.setProperty("at_frame", frame(random));
    return args;
}

Var applyAnimationPreset(Random& random, const Editor& editor) {
    static constexpr std::array<const char*, 6> kPresets = {"fade_in",  "fade_out", "fade_in_out",
                                                            "slide_up", "pop_in",   "wiggle"};
    Var args = Var::object();
    Var ids = Var::array();
    // Zero rounds give an empty list. Clips are drawn separately each time, so the same id can
    // appear twice, and real ids can be mixed with made-up ones.
    for (std::int64_t n = between(random, 0, 4); n > 0; --n)
        ids.append(clipId(random, someClip(random, editor)));
    args.setProperty("clip_ids", ids);
    args.setProperty("preset", Var(oneOf(random, kPresets)));
    return args;
}

// 90% are real transition names, possibly respelled; the rest split evenly between "fade" and
// hostile values.
Var transitionType(Random& random) {
    const auto types = allTransitionTypes();
    if (chance(random, 0.1))
        return chance(random, 0.5) ? Var("fade") : hostile(random);
    return looseName(random, transitionName(types[std::size_t(between(random, 0, types.size() - 1))]));
}

// Shared by the three transition tools. With withType false, as for removal, type and duration are
// left out and no random draws are spent on them. The edge "middle" is neither end of a clip.
Var transitionArgs(Random& random, const Editor& editor, bool withType) {
    static constexpr std::array<const char*, 3> kEdges = {"start", "end", "middle"};
    const Clip* clip = nullptr;
    Var args = withClip(random, editor, clip);
    args.setProperty("edge", Var(oneOf(random, kEdges)));
    if (withType && chance(random, 0.7))
        args.setProperty("type", transitionType(random));
    if (withType && chance(random, 0.5))
        args.setProperty("duration_frames", number(random, -10, 400));
    return args;
}

Var addTransition(Random& random, const Editor& editor) {
    return transitionArgs(random, editor, true);
}
Var setTransition(Random& random, const Editor& editor) {
    return transitionArgs(random, editor, true);
}
Var removeTransition(Random& random, const Editor& editor) {
    return transitionArgs(random, editor, false);
}

// Adds a random subset of fields to args and may add none. With allFields false the last two tests
// stop before drawing, so adding a title uses fewer random numbers than changing a text clip.
void addTextStyle(Random& random, Var& args, bool allFields) {
    static constexpr std::array<const char*, 4> kAlign = {"left", "center", "right", "justify"};
    static constexpr std::array<const char*, 4> kTexts = {"Hello", "", "A rather long title that runs past forty bytes",
                                                          "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"};
    if (chance(random, 0.8))
        args.setProperty("text", Var(oneOf(random, kTexts)));
    if (chance(random, 0.3))
        args.setProperty("font", Var("DejaVu Sans"));
    if (chance(random, 0.4))
        args.setProperty("font_size", number(random, 4, 400));
    for (const char* key : {"colour", "background_colour", "stroke_colour"})
        if (chance(random, 0.3))
            args.setProperty(key, colour(random));
    for (const char* key : {"bold", "italic", "background", "shadow"})
        if (chance(random, 0.3))
            args.setProperty(key, Var(chance(random, 0.5)));
    if (chance(random, 0.3))
        args.setProperty("align", Var(oneOf(random, kAlign)));
    if (chance(random, 0.3))
        args.setProperty("stroke_width", number(random, 0, 20));
    if (allFields && chance(random, 0.3))
        args.setProperty("line_spacing", number(random, 0, 4));
    if (allFields && chance(random, 0.3))
        args.setProperty("shadow_colour", colour(random));
}

// Used for both new and existing shapes, so it must not assume that type or size has been set in
// args.
void addShapeStyle(Random& random, Var& args) {
    if (chance(random, 0.3))
        args.setProperty("fill", colour(random));
    if (chance(random, 0.3))
        args.setProperty("filled", Var(chance(random, 0.5)));
    if (chance(random, 0.3))
        args.setProperty("stroke_width", number(random, 0, 20));
    if (chance(random, 0.3))
        args.setProperty("stroke_colour", colour(random));
    if (chance(random, 0.3))
        args.setProperty("corner", number(random, 0, 100));
}

Var shapeType(Random& random) {
    static constexpr std::array<const char*, 7> kTypes = {
        "rectangle", "rect", "rounded_rectangle", "rounded", "ellipse", "circle", "hexagon"};
    return Var(oneOf(random, kTypes));
}

// The editor goes unused, but the parameter stays so that the signature matches the other makers
// in the table.
Var addTitle(Random& random, const Editor&) {
    Var args = Var::object();
    addTextStyle(random, args, false);
    if (chance(random, 0.5))
        args.setProperty("at", frame(random));
    for (const char* key : {"x", "y"})
        if (chance(random, 0.4))
            args.setProperty(key, number(random, -500, 2500));
    if (chance(random, 0.4))
        args.setProperty("duration_frames", number(random, -5, 600));
    return args;
}

Var setText(Random& random, const Editor& editor) {
    const Clip* clip = nullptr;
    // The clip can be of any kind, so text fields are also sent to clips that hold no text.
    Var args = withClip(random, editor, clip);
    addTextStyle(random, args, true);
    return args;
}

Var addShape(Random& random, const Editor&) {
    Var args = Var::object();
    args.setProperty("type", shapeType(random));
    // 1.7e308 is still finite, yet x plus width overflows when both take it, which a check of each
    // number alone would not notice.
    for (const char* key : {"x", "y", "width", "height"})
        if (chance(random, 0.4))
            args.setProperty(key, chance(random, 0.05) ? Var(1.7e308) : number(random, -500, 2500));
    if (chance(random, 0.5))
        args.setProperty("at", frame(random));
    if (chance(random, 0.4))
        args.setProperty("duration_frames", number(random, -5, 600));
    addShapeStyle(random, args);
    return args;
}

Var setShape(Random& random, const Editor& editor) {
    const Clip* clip = nullptr;
    Var args = withClip(random, editor, clip);
    if (chance(random, 0.5))
        args.setProperty("type", shapeType(random));
    // Sizes start at -100, so zero and negative widths and heights are among the inputs.
    for (const char* key : {"width", "height"})
        if (chance(random, 0.4))
            args.setProperty(key, number(random, -100, 3000));
    addShapeStyle(random, args);
    return args;
}

// Pairs each tool name, as sent in the call, with its argument maker. A new maker is not used by
// the random run until it has a row here.
constexpr RandomToolCase kEffectToolCases[] = {
    {"add_effect", addEffect},
    {"add_mask", addMask},
    {"track_mask", trackMask},
    {"remove_effect", removeEffect},
    {"set_effect_param", setEffectParam},
    {"set_transform", setTransform},
    {"apply_animation_preset", applyAnimationPreset},
    {"add_transition", addTransition},
    {"set_transition", setTransition},
    {"remove_transition", removeTransition},
    {"add_title", addTitle},
    {"set_text", setText},
    {"add_shape", addShape},
    {"set_shape", setShape},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const RandomToolCase> effectToolCases() {
    return kEffectToolCases;
}

}  // namespace ardel::mcp::test
