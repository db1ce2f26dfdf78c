#include "framework/video/linux/internal/SoundReader.h"

#include <algorithm>

#include "framework/core/Saturating.h"
#include "framework/ffmpeg/Errors.h"
#include "framework/video/linux/internal/MovieFile.h"

namespace morvel::video_detail {

SoundReader::SoundReader(std::unique_ptr<MovieFile> file) : file_(std::move(file)) {}

SoundReader::~SoundReader() = default;

Result<std::unique_ptr<SoundReader>> SoundReader::open(const String& path) {
    using Opened = Result<std::unique_ptr<SoundReader>>;
    auto file = MovieFile::open(path, AVMEDIA_TYPE_AUDIO);
    if (file.failed())
        return Opened::fail(file.error());
    return Opened::ok(std::unique_ptr<SoundReader>(new SoundReader(file.takeValue())));
}

int SoundReader::sourceChannels() const {
    return std::max(file_->stream().codecpar->ch_layout.nb_channels, 0);
}

int SoundReader::sourceRate() const {
    return std::max(file_->stream().codecpar->sample_rate, 0);
}

Result<void> SoundReader::start(int rate, int channels, double end) {
    if (rate < 1 || channels < 1)
        return Result<void>::fail(ffmpeg::describeError(AVERROR(EINVAL)));
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    const int opened = decoder_.open(&file_->demuxer(), file_->stream().index, layout, rate);
    av_channel_layout_uninit(&layout);
    if (opened < 0)
        return Result<void>::fail(ffmpeg::describeError(opened));
    samplesLeft_ = std::max<std::int64_t>(0, roundToInt64(end * rate));
    return Result<void>::ok();
}

SoundReader::Block SoundReader::next() {
    ffmpeg::AudioStreamDecoder::Chunk chunk;
    while (samplesLeft_ > 0 && decoder_.codec() != nullptr) {
        const int decoded = decoder_.next(chunk);
        if (decoded == AVERROR_EOF)
            break;
        if (decoded < 0) {
            error_ = ffmpeg::describeError(decoded);
            break;
        }
        const auto frames = std::int64_t(std::min<std::size_t>(chunk.frames, std::size_t(samplesLeft_)));
        samplesLeft_ -= frames;
        if (frames > 0)
            return {chunk.channels, int(frames)};
    }
    samplesLeft_ = 0;
    return {};
}

}  // namespace morvel::video_detail
