#include "framework/audio/linux/internal/AlsaPcm.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "framework/audio/linux/internal/CoreAudioHelpers.h"
#include "framework/audioformats/PcmEncoding.h"
#include "framework/core/Saturating.h"

namespace morvel::coreaudio::alsa {

namespace {

using formats::PcmEncoding;

struct Format {
    snd_pcm_format_t alsa;
    PcmEncoding encoding;
};

// In order of preference.
constexpr Format kFormats[] = {{SND_PCM_FORMAT_FLOAT_LE, PcmEncoding::float32LE},
                               {SND_PCM_FORMAT_S32_LE, PcmEncoding::int32LE},
                               {SND_PCM_FORMAT_S24_3LE, PcmEncoding::int24LE},
                               {SND_PCM_FORMAT_S16_LE, PcmEncoding::int16LE}};
constexpr unsigned kPreferredRate = 48000;
// A wait that sees nothing for this long looks again.
constexpr int kPollTimeoutMs = 1000;

snd_pcm_stream_t direction(bool output) {
    return output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// The first format of the list that the device takes, fixed in the parameters.
const Format* chooseFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* params) {
    for (const auto& format : kFormats)
        if (snd_pcm_hw_params_test_format(pcm, params, format.alsa) == 0)
            return snd_pcm_hw_params_set_format(pcm, params, format.alsa) == 0 ? &format : nullptr;
    return nullptr;
}

int frameCount(snd_pcm_uframes_t frames) {
    return int(std::min<snd_pcm_uframes_t>(frames, snd_pcm_uframes_t(kMaxBlockFrames)));
}

class AlsaStream final : public PcmStream {
public:
    AlsaStream(snd_pcm_t* pcm, bool output, const IoWake& wake) : pcm_(pcm), output_(output), wake_(wake) {}
    ~AlsaStream() override { snd_pcm_close(pcm_); }

    int setFormat(int channels, double rate, int frames) override {
        if (channels < 1 || frames < 1 || !(rate >= 1.0))
            return -EINVAL;
        snd_pcm_hw_params_t* params = nullptr;
        snd_pcm_hw_params_alloca(&params);
        int status = snd_pcm_hw_params_any(pcm_, params);
        if (status < 0 || (status = snd_pcm_hw_params_set_access(pcm_, params, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0)
            return status;
        const Format* format = chooseFormat(pcm_, params);
        if (format == nullptr)
            return -EINVAL;
        unsigned minChannels = 0;
        snd_pcm_hw_params_get_channels_min(params, &minChannels);
        unsigned count = std::max(unsigned(channels), minChannels);
        if ((status = snd_pcm_hw_params_set_channels_near(pcm_, params, &count)) < 0)
            return status;
        if (count < unsigned(channels))
            return -EINVAL;
        if ((status = snd_pcm_hw_params_set_rate(pcm_, params, unsigned(clampToInt(std::round(rate), 1)), 0)) < 0)
            return status;
        snd_pcm_uframes_t period = snd_pcm_uframes_t(frames);
        int dir = 0;
        snd_pcm_hw_params_set_period_size_near(pcm_, params, &period, &dir);
        snd_pcm_uframes_t buffer = snd_pcm_uframes_t(frames) * kQueuedBlocks;
        snd_pcm_hw_params_set_buffer_size_near(pcm_, params, &buffer);
        if ((status = snd_pcm_hw_params(pcm_, params)) < 0)
            return status;
        snd_pcm_hw_params_get_buffer_size(params, &buffer);
        if (buffer < snd_pcm_uframes_t(frames))
            return -EINVAL;

        encoding_ = format->encoding;
        channels_ = int(count);
        frames_ = frames;
        bufferFrames_ = int(std::min<snd_pcm_uframes_t>(buffer, snd_pcm_uframes_t(kQueuedBlocks) * kMaxBlockFrames));
        bytesPerFrame_ = int(formats::bytesPerSample(encoding_)) * channels_;
        bytes_.assign(std::size_t(frames) * std::size_t(bytesPerFrame_), 0);
        silence_.assign(bytes_.size(), 0);  // every format taken is signed: silence is zeros
        readPointers_.assign(std::size_t(channels_), nullptr);
        const int descriptors = std::max(snd_pcm_poll_descriptors_count(pcm_), 0);
        pollDescriptors_.assign(std::size_t(descriptors) + 1, pollfd{});
        return 0;
    }

    int installCallback() override {
        snd_pcm_sw_params_t* params = nullptr;
        snd_pcm_sw_params_alloca(&params);
        snd_pcm_uframes_t boundary = 0;
        int status = snd_pcm_sw_params_current(pcm_, params);
        if (status < 0 || (status = snd_pcm_sw_params_get_boundary(params, &boundary)) < 0 ||
            (status = snd_pcm_sw_params_set_avail_min(pcm_, params, snd_pcm_uframes_t(frames_))) < 0 ||
            // Started by start() alone, so that linked streams begin together.
            (status = snd_pcm_sw_params_set_start_threshold(pcm_, params, boundary)) < 0)
            return status;
        return snd_pcm_sw_params(pcm_, params);
    }

    bool linkTo(PcmStream& capture) noexcept override {
        auto* other = dynamic_cast<AlsaStream*>(&capture);
        if (other == nullptr || snd_pcm_link(pcm_, other->pcm_) < 0)
            return false;
        partner_ = other;
        other->partner_ = this;
        return true;
    }

    int prepare() noexcept override { return snd_pcm_prepare(pcm_); }

    int start() noexcept override {
        if (output_)
            queueSilence();
        return snd_pcm_start(pcm_);
    }

    // Drained in blocking mode, so that what is queued plays out before the stream stops.
    int pause() noexcept override {
        snd_pcm_nonblock(pcm_, 0);
        const int drained = snd_pcm_drain(pcm_);
        snd_pcm_nonblock(pcm_, 1);
        return drained;
    }

    int channels() const noexcept override { return channels_; }
    int latency() const noexcept override { return output_ ? bufferFrames_ - frames_ : 0; }

    int write(const float* const* source, int numFrames) noexcept override {
        numFrames = std::clamp(numFrames, 0, frames_);
        formats::encodeFromFloat(encoding_, source, std::size_t(numFrames), channels_, bytes_.data());
        return transfer(numFrames);
    }

    int read(float* const* destinations, int numDestinations, int numFrames) noexcept override {
        numFrames = std::clamp(numFrames, 0, frames_);
        const int status = transfer(numFrames);
        if (status != 0)
            return status;
        for (int c = 0; c < channels_; ++c)
            readPointers_[std::size_t(c)] = c < numDestinations ? destinations[c] : nullptr;
        formats::decodeToFloat(encoding_, bytes_.data(), std::size_t(numFrames), channels_, readPointers_.data());
        return 0;
    }

private:
    // At most one block, through bytes_.
    int transfer(int numFrames) noexcept {
        int done = 0;
        while (done < numFrames) {
            if (wake_.stopRequested())
                return kStopped;
            std::uint8_t* at = bytes_.data() + std::size_t(done) * std::size_t(bytesPerFrame_);
            const auto left = snd_pcm_uframes_t(numFrames - done);
            const snd_pcm_sframes_t moved = output_ ? snd_pcm_writei(pcm_, at, left) : snd_pcm_readi(pcm_, at, left);
            if (moved > 0) {
                done += int(moved);
                continue;
            }
            const int status = moved == 0 || moved == -EAGAIN ? waitUntilReady() : recover(int(moved));
            if (status != 0)
                return status;
        }
        return 0;
    }

    // 0 when the device may be ready, kStopped, or an error.
    int waitUntilReady() noexcept {
        const int count = int(pollDescriptors_.size()) - 1;
        const int filled = snd_pcm_poll_descriptors(pcm_, pollDescriptors_.data(), unsigned(count));
        if (filled < 0)
            return filled;
        pollDescriptors_[std::size_t(filled)] = pollfd{wake_.descriptor(), POLLIN, 0};
        const int ready = ::poll(pollDescriptors_.data(), nfds_t(filled + 1), kPollTimeoutMs);
        if (wake_.stopRequested())
            return kStopped;
        if (ready < 0)
            return errno == EINTR ? 0 : -errno;
        if (ready == 0)
            return 0;
        unsigned short events = 0;
        if (snd_pcm_poll_descriptors_revents(pcm_, pollDescriptors_.data(), unsigned(filled), &events) < 0 ||
            (events & POLLERR) == 0)
            return 0;
        switch (snd_pcm_state(pcm_)) {
            case SND_PCM_STATE_DISCONNECTED:
                return -ENODEV;
            case SND_PCM_STATE_XRUN:
                return recover(-EPIPE);
            case SND_PCM_STATE_SUSPENDED:
                return recover(-ESTRPIPE);
            default:
                return 0;
        }
    }

    // Under- and overruns and suspends; anything else comes back as it was.
    int recover(int error) noexcept {
        const int status = snd_pcm_recover(pcm_, error, 1);
        if (status < 0)
            return status;
        if (partner_ != nullptr) {
            // Linked streams restart together, from the output, with silence queued again.
            AlsaStream& out = output_ ? *this : *partner_;
            snd_pcm_drop(out.pcm_);
            const int prepared = snd_pcm_prepare(out.pcm_);
            return prepared < 0 ? prepared : std::min(out.start(), 0);
        }
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED)
            return 0;  // resumed where it was
        return std::min(start(), 0);
    }

    // Fills the queue ahead of the first block, so that the output does not run dry at once.
    void queueSilence() noexcept {
        int left = bufferFrames_ - frames_;
        while (left > 0) {
            const int chunk = std::min(left, frames_);
            if (snd_pcm_writei(pcm_, silence_.data(), snd_pcm_uframes_t(chunk)) <= 0)
                return;
            left -= chunk;
        }
    }

    snd_pcm_t* const pcm_;
    const bool output_;
    const IoWake& wake_;
    AlsaStream* partner_ = nullptr;  // the other direction, when linked
    PcmEncoding encoding_ = PcmEncoding::float32LE;
    int channels_ = 0;
    int frames_ = 0;
    int bufferFrames_ = 0;
    int bytesPerFrame_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> silence_;
    std::vector<float*> readPointers_;
    std::vector<pollfd> pollDescriptors_;
};

}  // namespace

int probe(const String& name, bool output, Capabilities& capabilities) {
    snd_pcm_t* pcm = nullptr;
    int status = snd_pcm_open(&pcm, name.data(), direction(output), SND_PCM_NONBLOCK);
    if (status < 0)
        return status;
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    if ((status = snd_pcm_hw_params_any(pcm, params)) >= 0 &&
        (status = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED)) >= 0 &&
        (status = chooseFormat(pcm, params) != nullptr ? 0 : -EINVAL) >= 0) {
        Capabilities found;
        unsigned channels = 0;
        snd_pcm_hw_params_get_channels_max(params, &channels);
        found.maxChannels = int(std::min(channels, unsigned(kMaxChannels)));
        for (const double rate : kStandardRates)
            if (snd_pcm_hw_params_test_rate(pcm, params, unsigned(rate), 0) == 0)
                found.rates.push_back(rate);
        // The rest as the device runs at its preferred rate.
        unsigned rate = kPreferredRate;
        snd_pcm_hw_params_set_rate_near(pcm, params, &rate, nullptr);
        found.naturalRate = double(rate);
        snd_pcm_uframes_t minFrames = 0;
        snd_pcm_uframes_t maxFrames = 0;
        snd_pcm_hw_params_get_period_size_min(params, &minFrames, nullptr);
        snd_pcm_hw_params_get_period_size_max(params, &maxFrames, nullptr);
        found.minFrames = std::max(frameCount(minFrames), 1);
        found.maxFrames = std::max(frameCount(maxFrames), found.minFrames);
        capabilities = std::move(found);
    }
    snd_pcm_close(pcm);
    return status;
}

std::unique_ptr<PcmStream> openStream(const String& name, bool output, const IoWake& wake, int& error) {
    snd_pcm_t* pcm = nullptr;
    error = snd_pcm_open(&pcm, name.data(), direction(output), SND_PCM_NONBLOCK);
    if (error < 0)
        return nullptr;
    return std::make_unique<AlsaStream>(pcm, output, wake);
}

}  // namespace morvel::coreaudio::alsa
