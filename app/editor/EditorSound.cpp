// The sound commands: loudness, audio roles, the repair controls and the hum remover, the
// active regions of a clip and the ducking keyframes they give.
#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "app/audio/dsp/LoudnessMeter.h"
#include "app/editor/Editor.h"
#include "app/model/values/ClipTiming.h"
#include "app/model/values/EffectParams.h"
#include "app/model/values/ModelNames.h"
#include "framework/core/Saturating.h"

namespace ardel {

namespace {

constexpr double kMaxLoudnessGain = 30.0;  // dB either way
// A measurement at or below this counts as silence and gets no gain, as the gain to reach a target
// would be meaningless.
constexpr double kSilentLufs = -70.0;
constexpr double kLevelWindowSeconds = 0.03;
// Equals 10·log10(1e-12), the level clipActiveRegions computes for pure silence, so windows
// without samples and silent windows read the same.
constexpr double kNoSoundDb = -120.0;
// Streamed sound is read this many frames at a time.
constexpr std::int64_t kReadFrames = 65536;

// The frame of the sound at a source time, held to [low, high].
std::int64_t sampleAt(double seconds, double rate, std::int64_t low, std::int64_t high) {
    // Callers must keep low <= high, which std::clamp requires. At 48000 Hz, 1.5 s is frame 72000.
    return std::clamp(morvel::floorToInt64(seconds * rate), low, high);
}

// Hands [first, last) of the sound to `visit` in pieces: sound in memory in place, streamed
// sound read through the scratch buffers.
template <typename Visit>
void forEachPiece(const AudioData& audio, std::int64_t first, std::int64_t last, std::vector<float>& left,
                  std::vector<float>& right, Visit&& visit) {
    // An empty range calls nothing. The pointers handed to `visit` hold only during that call,
    // since the next piece overwrites the scratch buffers.
    if (!audio.stream) {
        if (last > first)
            visit(audio.left.data() + first, audio.right.data() + first, last - first);
        return;
    }
    // The last piece is whatever remains: 150000 frames arrive as 65536, 65536 and 18928.
    for (std::int64_t at = first; at < last; at += kReadFrames) {
        const std::int64_t n = std::min(kReadFrames, last - at);
        left.resize(std::size_t(n));
        right.resize(std::size_t(n));
        audio.read(at, n, left.data(), right.data());
        visit(left.data(), right.data(), n);
    }
}

// The clip alone from frame 0 on a plain sound track, its Volume, Gain and transitions off:
// its sound as it plays through its other effects, the repairs among them.
Sequence soloOf(const Sequence& sequence, const Clip& clip) {
    Sequence solo;
    solo.fps = sequence.fps;
    solo.audioRate = sequence.audioRate;
    // Changes are made to a copy, so measuring never touches the clip in the sequence.
    Clip alone = clip;
    alone.start = 0;
    alone.tin = {};
    alone.tout = {};
    for (Effect& effect : alone.effects)
        if (effect.type == EffectType::volume || effect.type == EffectType::gain)
            effect.on = false;
    Track& track = solo.audio.emplace_back();
    track.type = TrackType::audio;
    track.clips.push_back(std::move(alone));
    return solo;
}

// The gain (dB) that brings the clip's sound to the target past its Volume level; nothing
// for a clip whose sound is not decoded yet, is empty or is silent.
std::optional<double> loudnessGain(const Clip& clip, MediaPool& pool, const Sequence& sequence, double target) {
    // Blocks until the wait returns; the sound may still be missing afterwards, hence the check
    // below.
    pool.waitForAudio(clip.media, nullptr);
    const auto audio = pool.audio(clip.media);
    if (!audio || audio->frames() == 0)
        return std::nullopt;
    // The solo clip starts at frame 0, so the range is simply its own length.
    const double loudness =
        ExportJob::measureMix(soloOf(sequence, clip), pool, 0, clip.dur, nullptr, nullptr).integrated;
    if (loudness <= kSilentLufs)
        return std::nullopt;
    const Effect* volume = clip.findEffect(EffectType::volume);
    // Volume was off while measuring but plays after all, so its level is taken off the gain. With
    // a target of -16, a measured -23 and Volume at +3 dB, the gain is -16 + 23 - 3 = 4 dB. Only
    // the static level counts, not keyframes.
    const double current = volume != nullptr && volume->on ? volume->params[VolumeParam::level].value : 0.0;
    return std::clamp(target - loudness - current, -kMaxLoudnessGain, kMaxLoudnessGain);
}

// The Gain effect (appended when missing) set to a static value and switched on.
void setGain(Clip& clip, double gain) {
    // The value replaces the old gain and is not added to it. As the measurement leaves Gain out,
    // normalizing twice to one target gives the same result.
    Effect* effect = clip.findEffect(EffectType::gain);
    if (effect == nullptr)
        effect = &clip.effects.emplace_back(Effect::make(EffectType::gain));
    Param& param = effect->params[GainParam::gain];
    // Keyframes are dropped so that the single value holds for the whole clip.
    param.keys.clear();
    param.value = gain;
    effect->on = true;
}

// The sum of ((left + right) / 2)² in four running sums, so that the additions need not wait
// on each other.
double sumSquaresOfMid(const float* left, const float* right, std::int64_t count) {
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k) {
            const double m = (double(left[i + k]) + double(right[i + k])) * 0.5;
            sums[k] += m * m;
        }
    // The up to three frames left over from the groups of four: of 10 frames, the loop above takes
    // 8 and this one 2.
    for (; i < count; ++i) {
        const double m = (double(left[i]) + double(right[i])) * 0.5;
        sums[0] += m * m;
    }
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

}  // namespace

// Linked clips count as selected, so picking the picture of a linked pair reaches its sound. The
// sound half of a nested sequence is left out, because its kind is nest.
std::vector<std::int32_t> Editor::selectedAudioClips() const {
    std::vector<std::int32_t> ids;
    for (const std::int32_t id : selectedWithLinks())
        if (const Clip* clip = sequence.clip(id); clip != nullptr && clip->kind == ClipKind::audio)
            ids.push_back(id);
    return ids;
}

// Measures everything before the edit begins, so a selection that is empty or silent makes no
// edit. Returns how many clips got a gain; clips that could not be measured keep theirs.
int Editor::normalizeClipLoudness(double targetLufs) {
    std::vector<std::pair<std::int32_t, double>> gains;
    for (const std::int32_t id : selectedAudioClips())
        if (const auto gain = loudnessGain(*sequence.clip(id), mediaPool, sequence, targetLufs))
            gains.emplace_back(id, *gain);
    if (gains.empty())
        return 0;
    edit(fmt::format("Normalize to {:.0f} LUFS", targetLufs), [&](Sequence& s) {
        for (const auto& [id, gain] : gains)
            if (Clip* clip = s.clip(id))
                setGain(*clip, gain);
    });
    return int(gains.size());
}

// Like normalizeClipLoudness, but each clip's target follows from its own audio role, so one run
// can bring clips to different levels.
int Editor::autoMatchLoudness() {
    std::vector<std::pair<std::int32_t, double>> gains;
    for (const std::int32_t id : selectedAudioClips()) {
        const Clip& clip = *sequence.clip(id);
        if (const auto gain = loudnessGain(clip, mediaPool, sequence, sound::autoMatchTarget(clip.audioType)))
            gains.emplace_back(id, *gain);
    }
    if (gains.empty())
        return 0;
    edit("Auto-Match Loudness", [&](Sequence& s) {
        for (const auto& [id, gain] : gains)
            if (Clip* clip = s.clip(id))
                setGain(*clip, gain);
    });
    return int(gains.size());
}

dsp::Loudness Editor::measureSequenceLoudness() {
    // Covers the whole active sequence as it is mixed, and passes the library along with it, where
    // the solo measurement of a single clip passes null.
    return ExportJob::measureMix(sequence, mediaPool, 0, sequence.duration(), library().get(), nullptr);
}

void Editor::setAudioRole(AudioRole role) {
    const std::vector<std::int32_t> ids = selectedAudioClips();
    if (ids.empty())
        return;
    const auto name =
        role == AudioRole::none ? std::string("Clear Audio Type") : fmt::format("Audio Type: {}", audioRoleName(role));
    edit(name, [&](Sequence& s) {
        for (const std::int32_t id : ids)
            if (Clip* clip = s.clip(id))
                clip->audioType = role;
    });
}

// Gives nothing both for an empty selection and for mixed roles. Clips that all lack a role give
// AudioRole::none instead, which is a value.
std::optional<AudioRole> Editor::selectedAudioRole() const {
    std::optional<AudioRole> shared;
    for (const std::int32_t id : selectedAudioClips()) {
        const AudioRole role = sequence.clip(id)->audioType;
        if (shared && *shared != role)
            return std::nullopt;
        shared = role;
    }
    return shared;
}

// Reads the first selected clip only, while setSoundControl writes to all of them. An empty
// selection reads as 0.
double Editor::soundControl(sound::Control control) const {
    const std::vector<std::int32_t> ids = selectedAudioClips();
    return ids.empty() ? 0.0 : sound::controlValue(*sequence.clip(ids.front()), control);
}

void Editor::setSoundControl(sound::Control control, double amount) {
    const std::vector<std::int32_t> ids = selectedAudioClips();
    if (ids.empty())
        return;
    // Captures by value, so the change does not depend on this call's local variables.
    const Change change = [ids, control, amount](Sequence& s) {
        for (const std::int32_t id : ids)
            if (Clip* clip = s.clip(id))
                sound::setControl(*clip, control, amount);
    };
    // During a gesture, such as a drag, the change goes into the gesture already running;
    // otherwise it is an edit of its own.
    if (gestureActive)
        updateGesture(change);
    else
        edit(fmt::format("Zezedazad Odido: {}", sound::controlName(control)), change);
}

int Editor::deHum() const {
    const std::vector<std::int32_t> ids = selectedAudioClips();
    return ids.empty() ? 0 : sound::deHum(*sequence.clip(ids.front()));
}

void Editor::setDeHum(int hertz) {
    const std::vector<std::int32_t> ids = selectedAudioClips();
    if (ids.empty())
        return;
    edit("Zezedazad Odido: DeHum", [&](Sequence& s) {
        for (const std::int32_t id : ids)
            if (Clip* clip = s.clip(id))
                sound::setDeHum(*clip, hertz);
    });
}

// Measures the clip's source sound in short windows and returns the active stretches in sequence
// seconds. Effects on the clip, Volume included, play no part in the levels. Disabled clips, other
// kinds and clips without sound give no regions.
std::vector<sound::Region> Editor::clipActiveRegions(const Clip& clip, double sensitivity) {
    if (clip.kind != ClipKind::audio || !clip.enabled || clip.dur <= 0)
        return {};
    mediaPool.waitForAudio(clip.media, nullptr);
    const auto audio = mediaPool.audio(clip.media);
    if (!audio || audio->frames() == 0)
        return {};
    const double fps = sequence.fps;
    const auto frames = std::int64_t(audio->frames());
    const double rate = audio->sampleRate;
    const double clipStart = double(clip.start) / fps;
    // Whole windows only: 100 frames at 25 fps are 4 s, which holds 133 windows and leaves the
    // last 0.01 s unmeasured.
    const auto count = std::int64_t(std::floor(double(clip.dur) / fps / kLevelWindowSeconds));
    SourceTimeMap source(clip, fps);
    std::vector<double> levels(std::size_t(std::max<std::int64_t>(count, 0)), kNoSoundDb);
    std::vector<float> left, right;  // scratch for streamed sound
    for (std::int64_t i = 0; i < count; ++i) {
        const double t = clipStart + kLevelWindowSeconds * double(i);
        // The map takes sequence frames and gives source seconds. A clip played backwards has b
        // before a, so the two are put in order before they become sample positions.
        const double a = source.at(t * fps), b = source.at((t + kLevelWindowSeconds) * fps);
        const std::int64_t first = sampleAt(std::min(a, b), rate, 0, frames);
        // With `first` as the lower bound the range can be empty but never reversed; an empty
        // window keeps the no-sound level.
        const std::int64_t last = sampleAt(std::max(a, b), rate, first, frames);
        if (last <= first)
            continue;
        double sum = 0.0;
        forEachPiece(*audio, first, last, left, right,
                     [&](const float* l, const float* r, std::int64_t n) { sum += sumSquaresOfMid(l, r, n); });
        const double meanSquare = sum / double(last - first);
        // A mean square of 0.01 gives -20 dB. The small addend keeps the logarithm finite for
        // digital silence.
        levels[std::size_t(i)] = 10.0 * std::log10(meanSquare + 1e-12);
    }
    std::vector<sound::Region> regions = sound::activeRegionsFromLevels(levels, kLevelWindowSeconds, sensitivity);
    // The regions come back counted from the clip's start, and are shifted so that those of
    // different clips can be merged.
    for (auto& [start, end] : regions) {
        start += clipStart;
        end += clipStart;
    }
    return regions;
}

// Selected music clips are ducked; without any, every music clip on the audio tracks is, muted
// tracks included. Returns how many clips received ducking, or 0 without making an edit.
int Editor::generateDucking(const std::vector<AudioRole>& triggers, const sound::DuckOptions& options) {
    std::vector<std::int32_t> targets;
    for (const std::int32_t id : selectedAudioClips())
        if (sequence.clip(id)->audioType == AudioRole::music)
            targets.push_back(id);
    if (targets.empty())
        for (const Track& track : sequence.audio)
            for (const Clip& clip : track.clips)
                if (clip.audioType == AudioRole::music)
                    targets.push_back(clip.id);
    if (targets.empty())
        return 0;

    std::vector<sound::Region> regions;
    for (const Track& track : sequence.audio) {
        if (track.muted)
            continue;
        for (const Clip& clip : track.clips) {
            // Music never ducks music, even when it is listed.
            if (clip.audioType == AudioRole::music ||
                std::find(triggers.begin(), triggers.end(), clip.audioType) == triggers.end())
                continue;
            const auto active = clipActiveRegions(clip, options.sensitivity);
            regions.insert(regions.end(), active.begin(), active.end());
        }
    }
    // Triggers on different tracks may overlap, so their regions are joined before keyframes are
    // made from them.
    regions = sound::mergeRegions(std::move(regions), 0.0);

    std::vector<std::int32_t> ducked;
    for (const std::int32_t id : targets) {
        // Tried on a copy first, so that clips which would not change are left out and no edit is
        // made when none is left. The edit then repeats the same call on the real clips.
        Clip trial = *sequence.clip(id);
        if (sound::applyDucking(trial, regions, sequence.fps, options))
            ducked.push_back(id);
    }
    if (ducked.empty())
        return 0;
    edit("Generate Ducking Keyframes", [&](Sequence& s) {
        for (const std::int32_t id : ducked)
            if (Clip* clip = s.clip(id))
                sound::applyDucking(*clip, regions, s.fps, options);
    });
    return int(ducked.size());
}

}  // namespace ardel
