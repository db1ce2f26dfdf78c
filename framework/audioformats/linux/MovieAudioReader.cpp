// The sound of movie files over FFmpeg, opened by path: decoded, mixed down to at most two
// channels and delivered on the movie's time line, where a jump in the timestamps is silence.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "framework/audioformats/MovieAudioFormat.h"
#include "framework/core/Saturating.h"
#include "framework/ffmpeg/AudioDecoder.h"
#include "framework/ffmpeg/Errors.h"
#include "framework/ffmpeg/Logging.h"
#include "framework/ffmpeg/TimeBase.h"

namespace morvel {

namespace {

using namespace morvel::ffmpeg;

// A restart begins this much before its frame, so that the decoder has settled by then; the
// frames before it are dropped.
constexpr double kPreRollSeconds = 0.1;
constexpr int kDefaultRate = 48000;

class MovieAudioReader : public AudioFormatReader {
public:
    // An empty text on success, else the failure's whole text.
    std::string open(const std::string& path);
    std::size_t readPlanarFloat(float* const* dest, std::uint64_t startFrame, std::size_t numFrames) override;

private:
    int openContainer();
    // The decoder of the chosen track, mixing down to the reader's channels at its rate.
    int attachDecoder();
    // Both afresh: a restart at the beginning reopens, so that it meets a sequential decode
    // exactly.
    int reopen() {
        const int r = openContainer();
        return r < 0 ? r : attachDecoder();
    }
    bool startAt(std::uint64_t frame);
    // Takes the next decoded chunk into `pending`; false at the end of the stream.
    bool fillPending();
    std::uint64_t unread() const noexcept { return pendingSilence_ + pendingFrames_ - pendingConsumed_; }

    std::string path_;
    FormatContextPtr format_;
    AudioStreamDecoder decoder_;
    bool running_ = false;
    bool started_ = false;  // the decoder has been used, so frame 0 needs a seek too
    // Pending frames: `pendingSilence_` silent ones (a gap in the timestamps, held as a count),
    // then `pendingFrames_` decoded ones.
    std::vector<std::vector<float>> pending_;
    std::uint64_t pendingSilence_ = 0;
    std::size_t pendingFrames_ = 0;
    std::uint64_t pendingConsumed_ = 0;
    std::uint64_t pendingStart_ = 0;
    std::uint64_t nextFrame_ = 0;
    std::uint64_t decodedEnd_ = 0;
    bool endOfStream_ = false;
    std::string lastError_;
};

int MovieAudioReader::openContainer() {
    format_.reset();
    AVFormatContext* context = nullptr;
    int r = avformat_open_input(&context, path_.c_str(), nullptr, nullptr);
    if (r < 0)
        return r;
    format_.reset(context);
    r = avformat_find_stream_info(context, nullptr);
    return r < 0 ? r : 0;
}

int MovieAudioReader::attachDecoder() {
    AVFormatContext* context = format_.get();
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return index;
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, numChannels);
    const int r = decoder_.open(context, index, layout, int(sampleRate));
    av_channel_layout_uninit(&layout);
    return r;
}

std::string MovieAudioReader::open(const std::string& path) {
    path_ = path;
    routeLogging();
    if (const int r = openContainer(); r < 0)
        return "Movie: " + describeError(r);
    AVFormatContext* context = format_.get();
    int rate = 0, channels = 0;
    double seconds = 0;
    bool anyAudio = false;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        anyAudio = true;
        if (rate <= 0 && stream->codecpar->sample_rate > 0)
            rate = stream->codecpar->sample_rate;
        channels = std::max(channels, stream->codecpar->ch_layout.nb_channels);
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
            const std::int64_t begin = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            seconds = std::max(seconds, double(begin + stream->duration) * av_q2d(stream->time_base));
        }
    }
    if (!anyAudio)
        return "Movie: no audio track";
    if (seconds <= 0 && context->duration != AV_NOPTS_VALUE && context->duration > 0)
        seconds = double(context->duration) / AV_TIME_BASE;

    formatName = "Movie audio";
    sampleRate = rate > 0 ? rate : kDefaultRate;
    numChannels = channels == 1 ? 1 : 2;
    channelMask = numChannels == 1 ? 4 : 3;
    lossless = false;
    bitsPerSample = 0;
    usesFloatingPointData = false;
    lengthInSamples = seconds > 0 ? std::uint64_t(std::max<std::int64_t>(roundToInt64(sampleRate * seconds), 0)) : 0;
    if (lengthInSamples == 0)
        return "Movie: empty audio track";

    if (attachDecoder() < 0)
        return "Movie: cannot decode the audio track";
    pending_.assign(std::size_t(numChannels), {});
    if (!startAt(0))
        return lastError_;
    return {};
}

bool MovieAudioReader::startAt(std::uint64_t frame) {
    running_ = false;
    pendingSilence_ = pendingFrames_ = 0;
    pendingConsumed_ = 0;
    endOfStream_ = false;
    const double seconds = std::max(double(frame) / sampleRate - kPreRollSeconds, 0.0);
    if (seconds == 0 && started_) {
        if (const int r = reopen(); r < 0) {
            lastError_ = "Movie: " + describeError(r);
            return false;
        }
    } else if (seconds > 0) {
        const AVStream* stream = decoder_.stream();
        if (const int r = decoder_.seek(stampOf(seconds, stream->time_base)); r < 0) {
            lastError_ = "Movie: " + describeError(r);
            return false;
        }
    }
    started_ = true;
    running_ = true;
    pendingStart_ = nextFrame_ = decodedEnd_ = frame;
    return true;
}

bool MovieAudioReader::fillPending() {
    AudioStreamDecoder::Chunk chunk;
    while (!endOfStream_) {
        if (decoder_.next(chunk) < 0) {
            endOfStream_ = true;
            break;
        }
        if (chunk.frames == 0)
            continue;
        // An untimed chunk follows on from the last one.
        std::uint64_t start = decodedEnd_;
        if (chunk.timestamp != AV_NOPTS_VALUE) {
            const std::int64_t at = toSamples(chunk.timestamp, decoder_.stream()->time_base, int(sampleRate));
            start = at > 0 ? std::uint64_t(at) : 0;
        }
        if (start + chunk.frames <= decodedEnd_)
            continue;  // pre-roll
        const std::size_t skip = decodedEnd_ > start ? std::size_t(decodedEnd_ - start) : 0;
        pendingSilence_ = start > decodedEnd_ ? start - decodedEnd_ : 0;
        pendingFrames_ = chunk.frames - skip;
        for (int c = 0; c < numChannels; ++c) {
            auto& channel = pending_[std::size_t(c)];
            if (channel.size() < pendingFrames_)
                channel.resize(pendingFrames_);
            std::memcpy(channel.data(), chunk.channels[c] + skip, pendingFrames_ * sizeof(float));
        }
        pendingStart_ = decodedEnd_;
        pendingConsumed_ = 0;
        decodedEnd_ = pendingStart_ + pendingSilence_ + pendingFrames_;
        return true;
    }
    return false;
}

std::size_t MovieAudioReader::readPlanarFloat(float* const* dest, std::uint64_t start, std::size_t n) try {
    if (start >= lengthInSamples)
        return 0;
    if ((start != nextFrame_ || !running_) && !startAt(start))
        return 0;
    const auto want = std::size_t(std::min<std::uint64_t>(lengthInSamples - start, n));
    std::size_t done = 0;
    while (done < want) {
        if (unread() == 0 && !fillPending())
            break;
        const auto count = std::size_t(std::min<std::uint64_t>(unread(), want - done));
        for (int c = 0; c < numChannels; ++c) {
            if (dest == nullptr || dest[c] == nullptr)
                continue;
            float* out = dest[c] + done;
            std::size_t written = 0;
            if (pendingConsumed_ < pendingSilence_) {
                written = std::size_t(std::min<std::uint64_t>(pendingSilence_ - pendingConsumed_, count));
                std::fill(out, out + written, 0.0f);
            }
            if (written < count) {
                const std::uint64_t from = pendingConsumed_ + written - pendingSilence_;
                std::memcpy(out + written, pending_[std::size_t(c)].data() + from, (count - written) * sizeof(float));
            }
        }
        pendingConsumed_ += count;
        done += count;
    }
    // After the end of the stream the rest of the length is silence.
    for (int c = 0; c < numChannels; ++c)
        if (dest != nullptr && dest[c] != nullptr)
            std::fill(dest[c] + done, dest[c] + want, 0.0f);
    nextFrame_ = start + want;
    return want;
} catch (const std::bad_alloc&) {
    running_ = false;
    return 0;
}

}  // namespace

AudioReaderResult MovieAudioFormat::createReaderForFile(const std::filesystem::path& path) const try {
    const std::string text = path.string();
    if (text.empty() || text.find('\0') != std::string::npos)
        return AudioReaderResult::fail("Movie: bad path");
    auto reader = std::make_unique<MovieAudioReader>();
    if (std::string error = reader->open(text); !error.empty())
        return AudioReaderResult::fail(error);
    return AudioReaderResult::ok(std::move(reader));
} catch (const std::bad_alloc&) {
    return AudioReaderResult::fail("Movie: out of memory");
}

}  // namespace morvel
