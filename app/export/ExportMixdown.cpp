// The sound of an export: the mix description, built once every sound it uses has been
// decoded, rendered block by block on the calling thread, measured after BS.1770 and written
// as 24-bit stereo.
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/audio/MixSnapshot.h"
#include "app/base/Language.h"
#include "app/export/ExportJob.h"
#include "framework/audioformats/AudioFormatManager.h"
#include "framework/audioformats/AudioFormatWriter.h"
#include "framework/core/Saturating.h"
#include "framework/system/PendingFile.h"

namespace ardel {

namespace {

bool isSet(const std::atomic<bool>* flag) {
    return flag != nullptr && flag->load();
}

// The samples of frames in … out at the sequence's rates, and where they start.
struct MixRange {
    double rate = 0;
    double start = 0;  // seconds
    std::int64_t count = 0;
};

MixRange mixRange(const Sequence& sequence, std::int64_t in, std::int64_t out) {
    MixRange range;
    range.rate = double(sequence.audioRate);
    if (!(sequence.fps > 0) || !std::isfinite(sequence.fps) || !(range.rate > 0))
        return range;
    range.start = double(in) / sequence.fps;
    range.count = morvel::roundToInt64((double(out) / sequence.fps - range.start) * range.rate);
    return range;
}

// The name of the first sound clip of that media item, in the sequence or a nested one.
morvel::String clipNameOf(const Sequence& sequence, const SequenceMap* library, std::int32_t media) {
    const auto find = [media](const Sequence& s) -> const Clip* {
        for (const Track& track : s.audio)
            for (const Clip& clip : track.clips)
                if (clip.kind == ClipKind::audio && clip.media == media)
                    return &clip;
        return nullptr;
    };
    if (const Clip* clip = find(sequence))
        return clip->name;
    if (library != nullptr)
        for (const auto& [id, nested] : *library)
            if (const Clip* clip = find(nested))
                return clip->name;
    return {};
}

// Renders the range into two block buffers and hands each block over; stops early when the
// flag is set or the consumer answers false. True when every block was handed over.
class BlockMixer {
public:
    // Waits for each sound the mix uses that is still being decoded, telling `waiting` the
    // clip's name first; failure() then names a clip whose sound cannot be had, or says that
    // the wait was cancelled.
    BlockMixer(const Sequence& sequence, MediaPool& pool, const SequenceMap* library, MixRange range,
               const std::atomic<bool>* cancel, const ExportJob::SoundWait& waiting)
        : range_(range), left_(ExportJob::kMixBlock), right_(ExportJob::kMixBlock) {
        const auto decoded = [&](std::int32_t id) -> std::shared_ptr<const AudioData> {
            if (failure_.isNotEmpty())
                return nullptr;
            if (pool.audioPending(id)) {
                if (waiting)
                    waiting(clipNameOf(sequence, library, id));
                if (!pool.waitForAudio(id, cancel)) {
                    failure_ = "cancelled";
                    return nullptr;
                }
            }
            auto audio = pool.audio(id);
            if (!audio && pool.audioMissing(id))
                failure_ =
                    trf("Could not read the sound of clip '{}'", clipNameOf(sequence, library, id).toStringView());
            return audio;
        };
        mix_ = buildMix(sequence, decoded, library, 0);
        mix_->offline = true;
    }

    // Empty, "cancelled", or the clip whose sound is missing.
    const morvel::String& failure() const { return failure_; }

    template <typename Consume>
    bool run(const std::atomic<bool>* cancel, Consume consume) {
        for (std::int64_t off = 0; off < range_.count; off += ExportJob::kMixBlock) {
            if (isSet(cancel))
                return false;
            const int n = int(std::min<std::int64_t>(ExportJob::kMixBlock, range_.count - off));
            std::fill(left_.begin(), left_.end(), 0.0f);
            std::fill(right_.begin(), right_.end(), 0.0f);
            renderMix(*mix_, range_.start + double(off) / range_.rate, 1.0, n, range_.rate, left_.data(), right_.data(),
                      nullptr);
            if (!consume(off, n, left_.data(), right_.data()))
                return false;
        }
        return true;
    }

private:
    MixRange range_;
    morvel::String failure_;
    std::shared_ptr<MixSnapshot> mix_;
    std::vector<float> left_, right_;
};

float normalisingGain(const dsp::Loudness& measured, double targetLufs, double ceiling) {
    if (!(measured.integrated > -70.0))
        return 1.0f;
    const double gainDb = std::min(targetLufs - measured.integrated, ceiling - measured.truePeak);
    return float(std::pow(10.0, gainDb / 20.0));
}

void applyGain(float* samples, int n, float gain) {
    for (int i = 0; i < n; ++i)
        samples[i] = std::clamp(samples[i] * gain, -1.0f, 1.0f);
}

}  // namespace

dsp::Loudness ExportJob::measureMix(const Sequence& sequence, MediaPool& pool, std::int64_t in, std::int64_t out,
                                    const SequenceMap* library, const std::atomic<bool>* cancel,
                                    const SoundWait& waiting) {
    const MixRange range = mixRange(sequence, in, out);
    if (!(range.rate > 0))
        return {};
    dsp::LoudnessMeter meter(range.rate);
    BlockMixer mixer(sequence, pool, library, range, cancel, waiting);
    mixer.run(cancel, [&](std::int64_t, int n, const float* left, const float* right) {
        meter.feed(left, right, n);
        return true;
    });
    return meter.result();
}

morvel::String ExportJob::mixdownToWav(const Sequence& sequence, MediaPool& pool, std::int64_t in, std::int64_t out,
                                       const morvel::String& path, const SequenceMap* library,
                                       const std::atomic<bool>* cancel, const MixProgress& progress, double targetLufs,
                                       double ceiling, const SoundWait& waiting) {
    const MixRange range = mixRange(sequence, in, out);
    // The sound is waited for before anything is written, so that a missing one leaves no file.
    BlockMixer mixer(sequence, pool, library, range, cancel, waiting);
    if (mixer.failure().isNotEmpty())
        return mixer.failure();
    float gain = 1.0f;
    if (targetLufs != 0.0) {
        const dsp::Loudness measured = measureMix(sequence, pool, in, out, library, cancel, {});
        if (isSet(cancel))
            return "cancelled";
        gain = normalisingGain(measured, targetLufs, ceiling);
    }

    const morvel::File target(path);
    if (!(range.rate > 0))
        return trf("Could not write WAV: {}", std::string_view("the sample rate is not positive"));
    auto pending = morvel::PendingFile::beside(target);
    if (pending.failed())
        return trf("Could not write WAV: {}", pending.getError().toStringView());
    morvel::AudioFormatManager manager;
    manager.registerBasicFormats();
    morvel::WriterOptions options;
    options.sampleRate = range.rate;
    options.numChannels = 2;
    options.bitsPerSample = 24;
    auto writer =
        manager.createWriterFor(pending.getValue().takeStream(), target.getFileExtension().toStringView(), options);
    if (writer.failed())
        return trf("Could not write WAV: {}", writer.getError().toStringView());

    bool writeFailed = false;
    const bool complete = mixer.run(cancel, [&](std::int64_t off, int n, float* left, float* right) {
        applyGain(left, n, gain);
        applyGain(right, n, gain);
        const float* channels[2] = {left, right};
        if (!writer.getValue()->write(channels, std::size_t(n))) {
            writeFailed = true;
            return false;
        }
        if (progress)
            progress(double(off) / double(range.count));
        return true;
    });
    if (writeFailed)
        return tr("WAV write error");
    // A cancelled mix never reaches the target: the file there stays as it was.
    if (!complete)
        return "cancelled";
    if (!writer.getValue()->finish())
        return tr("Could not close WAV");
    writer.getValue().reset();
    if (const auto committed = pending.getValue().commit(); committed.failed())
        return trf("Could not write WAV: {}", committed.getError().toStringView());
    return {};
}

}  // namespace ardel
