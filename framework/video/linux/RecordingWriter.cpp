// The screen recording's movie over FFmpeg: the muxer with an H.264 encoder and, when asked,
// an AAC one.
#include "framework/video/internal/RecordingWriter.h"

#include <vector>

#include "framework/video/linux/internal/MovieMuxer.h"
#include "framework/video/linux/internal/SoundEncoder.h"
#include "framework/video/linux/internal/VideoEncoder.h"

namespace morvel::video_detail {

namespace {

static_assert(RecordingWriter::kTimeScale == VideoEncoder::kTimeScale);

class MuxedRecording : public RecordingWriter {
public:
    explicit MuxedRecording(std::unique_ptr<MovieMuxer> muxer) : muxer_(std::move(muxer)) {}

    // A failure text, or empty once the header is written.
    String start(const Settings& settings) {
        VideoEncoder::Settings video;
        video.codec = VideoEncoder::Codec::h264;
        video.width = settings.width;
        video.height = settings.height;
        video.fps = settings.fps;
        video.bitRate = settings.bitRate;
        video.keyFrameInterval = settings.keyFrameInterval;
        video_ = VideoEncoder::create(video, *muxer_);
        if (!video_)
            return "cannot start writing: the H.264 encoder refused the settings";
        if (settings.sound) {
            sound_ = SoundEncoder::create(settings.soundRate, settings.soundChannels, settings.soundBitRate, *muxer_);
            channels_ = settings.soundChannels;
        }
        if (!muxer_->start())
            return "cannot start writing: " + muxer_->error();
        return {};
    }

    bool hasSound() const override { return sound_ != nullptr; }
    bool failed() const override { return muxer_->status() == MovieMuxer::Status::failed; }
    String error() const override { return muxer_->error(); }

    bool appendFrame(const PixelBuffer& frame, std::int64_t stamp) override { return video_->append(frame, stamp); }

    bool appendSound(const float* interleaved, int frames) override {
        if (!sound_ || frames < 0)
            return false;
        planes_.resize(std::size_t(channels_));
        std::vector<const float*> pointers;
        for (int c = 0; c < channels_; ++c) {
            auto& plane = planes_[std::size_t(c)];
            plane.resize(std::size_t(frames));
            for (int i = 0; i < frames; ++i)
                plane[std::size_t(i)] = interleaved[std::size_t(i) * std::size_t(channels_) + std::size_t(c)];
            pointers.push_back(plane.data());
        }
        return sound_->append(pointers.data(), frames);
    }

    void endSound() override {
        if (sound_)
            muxer_->finishInput(sound_->streamIndex());
    }

    bool finish(std::int64_t end) override {
        video_->finish(end);
        if (sound_)
            sound_->finish();
        return muxer_->finish();
    }

    void cancel() override { muxer_->cancel(); }

private:
    std::unique_ptr<MovieMuxer> muxer_;
    std::unique_ptr<VideoEncoder> video_;
    std::unique_ptr<SoundEncoder> sound_;
    int channels_ = 0;
    std::vector<std::vector<float>> planes_;
};

}  // namespace

Result<std::unique_ptr<RecordingWriter>> RecordingWriter::create(const String& path, bool mpeg4,
                                                                 const Settings& settings) {
    using Created = Result<std::unique_ptr<RecordingWriter>>;
    auto muxer = MovieMuxer::create(path, mpeg4);
    if (!muxer)
        return Created::fail("cannot create the file: " + muxer.error().text);
    auto writer = std::make_unique<MuxedRecording>(muxer.takeValue());
    if (String failure = writer->start(settings); failure.isNotEmpty())
        return Created::fail(failure);
    return Created::ok(std::move(writer));
}

}  // namespace morvel::video_detail
