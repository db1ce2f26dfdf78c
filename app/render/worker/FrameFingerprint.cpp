#include "app/render/worker/FrameFingerprint.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "app/model/io/ProjectFile.h"
#include "app/model/values/ClipTiming.h"
#include "app/render/colour/CubeLut.h"
#include "app/render/cpu/LayerPlan.h"
#include "app/render/worker/internal/Fnv1a.h"

namespace ardel {

namespace {

using detail::Fnv1a;

// The file's path, size and last-write time (nanoseconds since the Unix epoch): a replaced,
// touched or resized file changes it. What cannot be read counts as 0.
void hashFile(Fnv1a& h, const std::filesystem::path& path) {
    h.bytes(path.native());
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    h.u64(error ? 0 : std::uint64_t(size));
    const auto written = std::filesystem::last_write_time(path, error);
    const auto sinceEpoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
    h.u64(error ? 0 : std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count()));
}

std::uint64_t mediaIdentity(MediaAccess& media, std::int32_t id) {
    const std::optional<MediaInfo> info = media.info(id);
    if (!info)
        return 0;
    Fnv1a h;
    hashFile(h, morvel::File(info->path).getPath());
    return h.value();
}

// What lies outside the clip's JSON: its media file, and the files of its enabled LUTs, of
// which the JSON holds only the reference.
void hashClipFiles(Fnv1a& h, const Clip& clip, MediaAccess& media) {
    if (clip.media != 0)
        h.u64(mediaIdentity(media, clip.media));
    for (const Effect& effect : clip.effects)
        if (effect.on && effect.type == EffectType::lut)
            hashFile(h, resolveLutPath(effect.text.toStringView()));
}

std::uint64_t clipHash(const Clip& clip, MediaAccess& media, const SequenceMap* library) {
    Fnv1a h;
    h.bytes(clipFingerprint(clip).toStringView());
    hashClipFiles(h, clip, media);
    if (library != nullptr && clip.kind == ClipKind::nest) {
        if (const auto it = library->find(clip.sequence); it != library->end()) {
            h.bytes(sequenceFingerprint(it->second).toStringView());
            // One level down; deeper nests count through their sequence's text only.
            for (const Track& track : it->second.video)
                for (const Clip& inner : track.clips)
                    hashClipFiles(h, inner, media);
        }
    }
    return h.value();
}

}  // namespace

FrameFingerprint::FrameFingerprint(const Sequence& sequence, MediaAccess& media, const SequenceMap* library)
    : sequence_(&sequence), media_(&media), library_(library) {
    Fnv1a base;
    base.bytes(fmt::format("{}x{}|{}|{}|{}|v1", sequence.width, sequence.height, sequence.fps,
                           std::int32_t(sequence.colour), sequence.highPrecision));
    base_ = base.value();
}

std::uint64_t FrameFingerprint::clipHashOf(const Clip& clip) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = clipHashes_.find(clip.id); it != clipHashes_.end())
        return it->second;
    const std::uint64_t hash = clipHash(clip, *media_, library_);
    clipHashes_.emplace(clip.id, hash);
    return hash;
}

std::uint64_t FrameFingerprint::key(std::int64_t frame) const {
    const Sequence& sequence = *sequence_;
    const double t = double(frame) + 0.5;
    const std::vector<LayerPlan> plan = planLayers(sequence, t, sequence.width, sequence.height);
    if (plan.empty())
        return 0;
    Fnv1a s(base_);
    // A clip of the sequence by its stored hash, one made for its layer (the caption) by its
    // JSON; and the frame within it.
    const auto hashClip = [&](const Clip& clip, bool madeForLayer) {
        if (madeForLayer)
            s.bytes(clipFingerprint(clip).toStringView());
        else
            s.u64(clipHashOf(clip));
        s.u64(std::uint64_t(frame - clip.start));
    };
    std::array<ActiveClip, 2> matteClips;
    for (const LayerPlan& layer : plan) {
        const Clip& clip = *layer.clip;
        hashClip(clip, layer.owner != nullptr);
        s.f32(layer.opacity);
        s.f32(layer.offsetX);
        s.f32(layer.wipe.x);
        s.f32(layer.wipe.y);
        s.f32(layer.wipe.width);
        s.f32(layer.wipe.height);
        s.f32(layer.dipAmount);
        s.u32(layer.dipColour);
        // A matte track is muted, so its clips are in no layer: they count here.
        const TrackMatte matte = trackMatteOf(sequence, clip, frame - clip.start);
        if (matte.track >= 0) {
            const int count = activeClipsAt(sequence.video[std::size_t(matte.track)], t, matteClips);
            for (int i = 0; i < count; ++i)
                hashClip(*matteClips[std::size_t(i)].clip, false);
        }
    }
    const std::uint64_t key = s.value();
    return key <= 1 ? 1 : key;
}

bool FrameFingerprint::heavy(std::int64_t frame) const {
    const std::vector<LayerPlan> plan =
        planLayers(*sequence_, double(frame) + 0.5, sequence_->width, sequence_->height);
    if (plan.size() > 2)
        return true;
    return std::any_of(plan.begin(), plan.end(), [](const LayerPlan& layer) {
        const Clip& clip = *layer.clip;
        if (clip.kind == ClipKind::nest || clip.kind == ClipKind::adjustment)
            return true;
        return std::any_of(clip.effects.begin(), clip.effects.end(), [](const Effect& e) {
            return e.on && (e.type == EffectType::gaussianBlur || e.type == EffectType::chromaKey ||
                            e.type == EffectType::warpStabilizer || e.type == EffectType::lut);
        });
    });
}

}  // namespace ardel
