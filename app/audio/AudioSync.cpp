#include "app/audio/AudioSync.h"

#include <algorithm>
#include <map>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/media/MediaPool.h"
#include "app/model/edit/MoveEdits.h"
#include "framework/core/Saturating.h"

namespace ardel::sync {

namespace {

struct Candidate {
    const Clip* clip = nullptr;
    std::int32_t track = 0;
};

// The reason a clip cannot be lined up, or null; `audio` is set when it can.
const char* unusable(const Clip& clip, MediaPool& pool, std::shared_ptr<const AudioData>& audio) {
    const bool retimed =
        clip.speed != 1.0 || clip.reversed || clip.hold >= 0.0 || clip.findEffect(EffectType::timeRemapping) != nullptr;
    if (retimed)
        return "speed is not 100%";
    pool.waitForAudio(clip.media, nullptr);
    audio = pool.audio(clip.media);
    if (!audio || audio->frames() == 0)
        return "its audio is not loaded";
    return nullptr;
}

morvel::String skippedLine(const Clip& clip, const char* reason) {
    return clip.name + morvel::String(": ") + morvel::String(tr(reason));
}

// The clip's source range at speed 1 from its in point, the first 15 minutes of it.
Envelope clipEnvelope(const Clip& clip, const AudioData& audio, double fps) {
    return envelope(audio, clip.in, clip.in + double(clip.dur) / fps, kMaxAnalysedSeconds);
}

}  // namespace

Plan plan(const Sequence& sequence, MediaPool& pool, const std::vector<std::int32_t>& clipIds) {
    std::vector<Candidate> candidates;
    for (const std::int32_t id : clipIds) {
        const auto [ref, index] = sequence.find(id);
        const Track* track = sequence.track(ref);
        if (ref.type != TrackType::audio || index < 0 || !track)
            continue;
        const Clip& clip = track->clips[std::size_t(index)];
        // An id listed twice would be lined up against itself or moved twice.
        const bool seen = std::any_of(candidates.begin(), candidates.end(),
                                      [&](const Candidate& c) { return c.clip->id == clip.id; });
        if (clip.kind == ClipKind::audio && !seen)
            candidates.push_back({&clip, ref.index});
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        return x.track != y.track ? x.track < y.track : x.clip->start < y.clip->start;
    });
    Plan result;
    if (candidates.size() < 2)
        return result;

    const Clip& reference = *candidates[0].clip;
    std::shared_ptr<const AudioData> referenceAudio;
    if (const char* reason = unusable(reference, pool, referenceAudio)) {
        result.skipped.push_back(skippedLine(reference, reason));
        return result;
    }
    result.reference = reference.id;
    const double fps = sequence.fps;
    const Envelope referenceEnvelope = clipEnvelope(reference, *referenceAudio, fps);

    std::int64_t lowest = reference.start;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        const Clip& clip = *candidates[i].clip;
        if (candidates[i].track == candidates[0].track) {
            result.skipped.push_back(skippedLine(clip, "on the same track as the reference"));
            continue;
        }
        std::shared_ptr<const AudioData> audio;
        if (const char* reason = unusable(clip, pool, audio)) {
            result.skipped.push_back(skippedLine(clip, reason));
            continue;
        }
        const Envelope own = clipEnvelope(clip, *audio, fps);
        const std::optional<Correlation> found = correlate(referenceEnvelope, own, kEnvelopeRate);
        const Correlation shown = found.value_or(Correlation{0.0, -1.0, 0.0});
        log::info(
            "Synchronize: '{}' against '{}': {} envelope points vs {}, offset {:.3f} s, peak {:.1f} sd, "
            "correlation {:.2f}",
            clip.name.toStdString(), reference.name.toStdString(), own.size(), referenceEnvelope.size(), shown.offset,
            shown.peak, shown.correlation);
        if (!found || found->correlation < kMinCorrelation || found->peak < kMinPeak) {
            result.skipped.push_back(skippedLine(clip, "no matching audio found"));
            continue;
        }
        const std::int64_t newStart = morvel::addSaturated(reference.start, morvel::roundToInt64(found->offset * fps));
        const std::int64_t offset = morvel::subtractSaturated(newStart, clip.start);
        result.moves.push_back({clip.id, offset, found->peak});
        for (const std::int32_t id : sequence.linkedClipIds(clip.id))
            if (const Clip* linked = sequence.clip(id))
                lowest = std::min(lowest, morvel::addSaturated(linked->start, offset));
    }
    result.shift = lowest < 0 ? -lowest : 0;
    return result;
}

int apply(Sequence& sequence, const Plan& plan) {
    // How far each clip's group has moved; a group moves once.
    std::map<std::int32_t, std::int64_t> moved;
    const auto record = [&](const std::vector<std::int32_t>& ids, std::int64_t by) {
        for (const std::int32_t id : ids)
            moved[id] = by;
    };
    if (plan.reference != 0) {
        const std::vector<std::int32_t> group = sequence.linkedClipIds(plan.reference);
        if (plan.shift >= 1)
            edit::moveClips(sequence, group, plan.shift, 0, 0, false);
        record(group, plan.shift);
    }
    int placed = 0;
    for (const Plan::Move& move : plan.moves) {
        const std::int64_t d = morvel::addSaturated(move.offset, plan.shift);
        const std::vector<std::int32_t> group = sequence.linkedClipIds(move.clip);
        const auto already = std::find_if(group.begin(), group.end(), [&](std::int32_t id) { return moved.count(id); });
        if (already != group.end()) {
            placed += moved[*already] == d ? 1 : 0;
            continue;
        }
        if (d == 0 || edit::moveClips(sequence, group, d, 0, 0, false)) {
            record(group, d);
            ++placed;
        }
    }
    return placed;
}

}  // namespace ardel::sync
