// essential_sound and generate_ducking: the Editor's sound commands work on the selected audio
// clips, so both tools select the clips the call names, run the commands and put the user's
// selection back, on every path out, failures included.
#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "app/audio/SoundControls.h"
#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "app/mcp/tools/internal/ToolHandlers.h"
#include "app/mcp/tools/internal/Views.h"
#include "app/model/values/EffectParams.h"
#include "framework/core/Saturating.h"

namespace ardel::mcp {

namespace {

using morvel::String;
using morvel::Var;

// The selection as it was when the scope began, given back when it ends.
class SelectionScope {
public:
    explicit SelectionScope(Editor& editor)
        : editor_(editor), saved_(editor.selection.begin(), editor.selection.end()) {}
    ~SelectionScope() { editor_.select(saved_, false); }
    SelectionScope(const SelectionScope&) = delete;
    SelectionScope& operator=(const SelectionScope&) = delete;

private:
    Editor& editor_;
    std::vector<std::int32_t> saved_;  // ascending, as the selection holds them
};

// The audio type words exactly as the tools write them; the case is not folded.
AudioRole roleFromLower(std::string_view word) {
    for (const AudioRole role :
         {AudioRole::none, AudioRole::dialogue, AudioRole::music, AudioRole::sfx, AudioRole::ambience})
        if (roleKey(role) == word)
            return role;
    throw ToolError(fmt::format("Unknown audio_type \"{}\" (dialogue, music, sfx, ambience, none)", word));
}

struct ControlArgument {
    std::string_view name;
    sound::Control control;
};
// In the order the tool applies them.
constexpr std::array<ControlArgument, 5> kControls{{{"reduce_noise", sound::Control::reduceNoise},
                                                    {"reduce_rumble", sound::Control::reduceRumble},
                                                    {"de_ess", sound::Control::deEss},
                                                    {"dynamics", sound::Control::dynamics},
                                                    {"enhance_speech", sound::Control::enhanceSpeech}}};
constexpr double kMaxControl = 10.0;

Var soundSettingsVar(const Clip& clip) {
    Var v = Var::object();
    v.setProperty("id", clip.id);
    v.setProperty("audio_type", roleKey(clip.audioType));
    v.setProperty("dehum", sound::deHum(clip));
    for (const ControlArgument& control : kControls)
        v.setProperty(control.name, sound::controlValue(clip, control.control));
    if (const Effect* gain = clip.findEffect(EffectType::gain))
        v.setProperty("gain_db", gain->params[GainParam::gain].value);
    return v;
}

ToolResult essentialSoundTool(Editor& editor, const Var& args) {
    const std::vector<std::int32_t> ids = argIds(args, "clip_ids");
    for (const std::int32_t id : ids)
        needClip(editor, id);
    SelectionScope scope(editor);
    editor.select(ids, false);
    if (editor.selectedAudioClips().empty())
        throw ToolError("None of these clips is (or is linked to) an audio clip");

    if (hasArg(args, "audio_type"))
        editor.setAudioRole(roleFromLower(argStr(args, "audio_type", {}).toStringView()));
    for (const ControlArgument& control : kControls)
        if (hasArg(args, control.name)) {
            // Anything but a number keeps the current amount.
            const double amount = argNum(args, control.name, editor.soundControl(control.control));
            editor.setSoundControl(control.control, std::clamp(amount, 0.0, kMaxControl));
        }
    if (hasArg(args, "dehum"))
        editor.setDeHum(argInt(args, "dehum", editor.deHum()));
    const bool autoMatch = argBool(args, "auto_match", false);
    const int matched = autoMatch ? editor.autoMatchLoudness() : 0;

    Var clips = Var::array();
    for (const std::int32_t id : editor.selectedAudioClips())
        clips.append(soundSettingsVar(*editor.sequence.clip(id)));
    Var result = Var::object();
    result.setProperty("clips", std::move(clips));
    if (autoMatch)
        result.setProperty("auto_matched", matched);
    return ToolResult::json(result);
}

// Only an array lists roles; a single word, like an empty array, lists none.
std::vector<AudioRole> duckAgainst(const Var& args) {
    const Var& value = args["duck_against"];
    if (value.isNull())
        return {AudioRole::dialogue};
    std::vector<AudioRole> roles;
    if (value.isArray())
        for (size_t i = 0; i < value.size(); ++i)
            roles.push_back(roleFromLower(str(value[i]).toStringView()));
    return roles;
}

constexpr double kMaxSensitivity = 10.0;
constexpr double kMaxReductionDb = 60.0;
constexpr double kMaxFadeMs = 5000.0;

// Where the listed roles have sound, over every audio track, muted ones and music included:
// what the agent asked about, which can be wider than what ducked the music.
Var reportedRegions(Editor& editor, const std::vector<AudioRole>& roles, double sensitivity) {
    std::vector<sound::Region> regions;
    for (const Track& track : editor.sequence.audio)
        for (const Clip& clip : track.clips)
            if (std::find(roles.begin(), roles.end(), clip.audioType) != roles.end()) {
                const std::vector<sound::Region> active = editor.clipActiveRegions(clip, sensitivity);
                regions.insert(regions.end(), active.begin(), active.end());
            }
    const double fps = editor.sequence.fps;
    Var list = Var::array();
    for (const sound::Region& region : sound::mergeRegions(std::move(regions), 0.0)) {
        Var range = Var::object();
        range.setProperty("from", morvel::roundToInt64(region.first * fps));
        range.setProperty("to", morvel::roundToInt64(region.second * fps));
        list.append(std::move(range));
    }
    return list;
}

ToolResult generateDuckingTool(Editor& editor, const Var& args) {
    const std::vector<AudioRole> roles = duckAgainst(args);
    sound::DuckOptions options;
    options.sensitivity = std::clamp(argNum(args, "sensitivity", 6.0), 0.0, kMaxSensitivity);
    options.reduction = std::clamp(argNum(args, "reduce_db", 18.0), 0.0, kMaxReductionDb);
    options.fade = std::clamp(argNum(args, "fade_ms", 800.0), 0.0, kMaxFadeMs) / 1000.0;
    const std::vector<std::int32_t> music = argIds(args, "music_clip_ids");
    for (const std::int32_t id : music)
        if (needClip(editor, id).audioType != AudioRole::music)
            throw ToolError(fmt::format("Clip {} is not of audio type music", id));

    SelectionScope scope(editor);
    editor.select(music, false);
    const int changed = editor.generateDucking(roles, options);
    Var result = Var::object();
    result.setProperty("music_clips_changed", changed);
    result.setProperty("regions", reportedRegions(editor, roles, options.sensitivity));
    return ToolResult::json(result);
}

constexpr NamedTool kSoundTools[] = {
    {"essential_sound", essentialSoundTool},
    {"generate_ducking", generateDuckingTool},
};

}  // namespace

ToolHandler soundToolHandler(std::string_view name, Editor& editor) {
    return handlerFrom(kSoundTools, name, editor);
}

}  // namespace ardel::mcp
