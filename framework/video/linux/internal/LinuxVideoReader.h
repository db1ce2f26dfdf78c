#pragma once
// The movie reader over FFmpeg. It decodes sequentially (on the caller's thread unless a plan
// hands that to the read-ahead), keeps the frame shown for the last requested time (and the
// one decoded after it), converts that frame only when a picture or GPU frame is asked for,
// and caches both per frame.
//
// Restarts: a request before the current frame, 2 s or more past it, after the decoder has
// stopped (end of file), or after the output options changed seeks the key frame before
// max(t − 2 frame durations, 0) and reads on from there. Any other request reads forward, and
// one that the current frame still covers touches nothing.
//
// Given a plan, the same decoding runs on the read-ahead's thread, which walks it through the
// planned times; the caller converts the frames it queues. Conversions are tied to the frame
// they came from by its serial, so that the thread never touches them.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/core/String.h"
#include "framework/ffmpeg/Handles.h"
#include "framework/video/PixelBuffer.h"
#include "framework/video/VideoReader.h"
#include "framework/video/internal/DisplayPicture.h"
#include "framework/video/linux/internal/FrameConverter.h"
#include "framework/video/linux/internal/FrameReadAhead.h"

namespace morvel::video_detail {

class MovieFile;
class ThumbnailSource;
class VideoDecoder;

// A decoded frame lent to the GPU layer: it holds its own reference to the pixel buffer.
class LinuxVideoFrame final : public VideoFrame {
public:
    LinuxVideoFrame(std::shared_ptr<PixelBuffer> buffer, int quarterTurns, double presentationTime);
    void* nativeHandle() const override { return buffer_.get(); }

private:
    std::shared_ptr<PixelBuffer> buffer_;
};

class LinuxVideoReader final : public VideoReader {
public:
    // The reader for a movie file, or null with one of the opener's error texts.
    static std::unique_ptr<LinuxVideoReader> open(const String& path, String& error);
    ~LinuxVideoReader() override;

    void setOutputOptions(const VideoOutputOptions& options) override;
    Image frameAt(double t, int boxWidth, int boxHeight) override;
    Image thumbnailAt(double t, int boxWidth, int boxHeight) override;
    void readAhead(FramePlan plan) override;
    std::shared_ptr<VideoFrame> nativeFrameAt(double t) override;

    // Quarter turns clockwise the pictures need for display.
    int rotation() const { return rotation_; }
    // How many times the sequential decoder has been started; a hook for tests, not to be
    // called while a read-ahead runs.
    int decoderStarts() const { return decoderStarts_; }
    // How many frames the running decoder averaged while decoding them; the same kind of hook.
    std::int64_t bandShrunkFrames() const;

private:
    LinuxVideoReader(String path, std::unique_ptr<MovieFile> file);

    bool positionAt(double t);
    bool restart(double t);
    void makeCurrent(double time);
    void clearFrames();
    void dropConversions();  // the current frame's converted buffer and pictures
    // The picture of a decoded frame, through the conversions kept for its serial.
    Image pictureOf(const AVFrame& frame, std::uint64_t serial, int boxWidth, int boxHeight);
    std::shared_ptr<PixelBuffer> bufferOf(const AVFrame& frame, std::uint64_t serial);
    void keepConversionsOf(std::uint64_t serial);
    void shrinkInBands();
    void endPlan();                                // stops the read-ahead, and the averaging in bands for its pictures
    FrameReadAhead::Entry plannedFrame(double t);  // on the read-ahead's thread

    String path_;
    std::unique_ptr<MovieFile> file_;
    std::unique_ptr<VideoDecoder> decoder_;  // null until the first request and after an option change
    FrameConverter converter_;
    std::unique_ptr<ThumbnailSource> thumbnails_;  // made on the first thumbnailAt

    ffmpeg::FramePtr current_, pending_, scratch_;
    bool hasCurrent_ = false, hasPending_ = false;
    double currentTime_ = 0, pendingTime_ = 0;
    double seekStart_ = 0;               // where the running decoder was started
    std::uint64_t frameSerial_ = 0;      // raised whenever the current frame changes or goes
    std::uint64_t convertedSerial_ = 0;  // the frame the conversions below belong to
    std::shared_ptr<PixelBuffer> currentBuffer_;
    Image cachedImage_;
    std::shared_ptr<VideoFrame> cachedFrame_;
    PictureStore pictures_, thumbnailPictures_;

    double frameDuration_ = 1.0 / 30.0;
    int rotation_ = 0;
    int decoderStarts_ = 0;
    int planWidth_ = 0, planHeight_ = 0;         // the planned pictures' size before turning; 0 without a plan
    std::unique_ptr<FrameReadAhead> readAhead_;  // last: it stops before the decoder goes
};

}  // namespace morvel::video_detail
