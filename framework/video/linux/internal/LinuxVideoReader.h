#pragma once
// The movie reader over FFmpeg. It decodes sequentially (on the caller's thread unless a plan
// hands that to the read-ahead), keeps decoded frames (KeptFrames) and converts one only when a
// picture or GPU frame is asked for, caching both per frame.
//
// Restarts: a request that no kept frame shows and that lies before the decoder's last frame,
// past a key frame more than 8 frames after it (by the demuxer's index), 2 s or more past it,
// after the decoder has stopped (end of file), or after the output options changed seeks the key
// frame before max(t − 2 frame durations, 0) and reads on from there. Any other request reads
// forward, and one that a kept frame shows touches no decoder. A request backwards restarts
// without skipping the frames before the time asked for: they are the next ones to be shown.
//
// Playing: once the requests step the same way twice in a row, by less than a second each, a
// thread of the reader's own decodes ahead of them. Forward, it reads on past the last request
// (fallen behind them past a key frame, it starts again from the key frame before the next);
// backwards, it decodes the group of pictures before the kept ones, forward from its key frame,
// once, so that they are shown backwards from the kept frames. At one or two frames a request it
// also makes the next frames' pictures at the size last asked for, the very ones frameAt would.
//
// Given a plan, the same decoding runs on the read-ahead's thread, which walks it through the
// planned times; the caller converts the frames it queues. Conversions are tied to the frame
// they came from by its serial, so that the threads never touch them.
#include <atomic>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/core/String.h"
#include "framework/ffmpeg/Handles.h"
#include "framework/video/PixelBuffer.h"
#include "framework/video/VideoReader.h"
#include "framework/video/internal/DisplayPicture.h"
#include "framework/video/linux/internal/DecodeAhead.h"
#include "framework/video/linux/internal/FrameConverter.h"
#include "framework/video/linux/internal/FrameReadAhead.h"
#include "framework/video/linux/internal/KeptFrames.h"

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
    // How many times the sequential decoder has been started for a request; a hook for tests,
    // not to be called while a read-ahead runs.
    int decoderStarts() const { return decoderStarts_; }
    // How many frames its decoders gave out, on any thread; the same kind of hook, for any time.
    std::int64_t framesDecoded() const { return framesDecoded_; }
    // Whether the picture for t in that box was made ahead; the same kind of hook, for any time.
    bool pictureMadeAhead(double t, int boxWidth, int boxHeight) const;
    // How many frames the running decoder averaged while decoding them; the same kind of hook.
    std::int64_t bandShrunkFrames() const;

private:
    // How the requests move: the direction of the last step between two frames and how many
    // steps in a row went that way.
    struct Motion {
        double last = -1;  // the last time asked for; negative before the first
        int direction = 0;
        int steps = 0;
        double step = 0;                  // seconds
        int boxWidth = 0, boxHeight = 0;  // of the last picture asked for
    };

    LinuxVideoReader(String path, std::unique_ptr<MovieFile> file);

    bool positionAt(double t);
    // The kept frame shown at t, decoded when there is none; any thread.
    KeptFrames::Held frameFor(double t);
    Motion noteRequest(double t);
    // Under decoderMutex_: decodes until a kept frame shows t; null when none can.
    KeptFrames::Held decodeFor(double t, int direction);
    bool restart(double t, bool skipUnseen);
    // Whether a restart for t would start from a key frame well after `from`.
    bool keyFrameBetween(double from, double t) const;
    // Under decoderMutex_: one frame more out of the decoder, kept; false at its end.
    bool decodeOne();
    bool aheadStep();  // on the decoding-ahead thread
    bool preparePicture(const Motion& motion);
    bool aheadForward(const Motion& motion);
    bool aheadBackward(const Motion& motion);
    void stopAhead();
    void dropConversions();  // the current frame's converted buffer and pictures
    // The picture of a decoded frame, through the conversions kept for its serial; a kept
    // frame's own picture when one was made ahead at that size.
    Image pictureOf(const AVFrame& frame, std::uint64_t serial, int boxWidth, int boxHeight);
    Image pictureOf(const KeptFrames::Frame& kept, int boxWidth, int boxHeight);
    std::shared_ptr<PixelBuffer> bufferOf(const AVFrame& frame, std::uint64_t serial);
    void keepConversionsOf(std::uint64_t serial);
    void shrinkInBands();
    void shrinkDecoderInBands();                   // under decoderMutex_
    void endPlan();                                // stops the read-ahead, and the averaging in bands for its pictures
    FrameReadAhead::Entry plannedFrame(double t);  // on the read-ahead's thread

    String path_;
    std::unique_ptr<MovieFile> file_;
    FrameConverter converter_;
    std::unique_ptr<ThumbnailSource> thumbnails_;  // made on the first thumbnailAt

    KeptFrames kept_;
    KeptFrames::Held current_;  // the frame shown for the caller's last request
    std::mutex motionMutex_;
    Motion motion_;

    std::mutex decoderMutex_;                // the decoder and what follows, down to decoderStarts_
    std::unique_ptr<VideoDecoder> decoder_;  // null until the first request and after an option change
    KeptFrames::Held lastOut_;               // the decoder's last frame since its last start
    double seekStart_ = 0;                   // where the running decoder was started
    int outputs_ = 0;                        // frames out of it since
    double keepFrom_ = 0;                    // frames before this were perhaps skipped: not kept
    double fillUntil_ = -1;                  // a backward fill decodes up to this kept frame
    double fillReach_ = 0;                   // how far before it the fill seeks
    int decoderStarts_ = 0;
    std::atomic<std::int64_t> framesDecoded_{0};

    FrameConverter aheadConverter_;  // the decoding-ahead thread's
    PictureStore aheadPictures_;

    std::uint64_t convertedSerial_ = 0;  // the frame the conversions below belong to
    std::shared_ptr<PixelBuffer> currentBuffer_;
    Image cachedImage_;
    std::shared_ptr<VideoFrame> cachedFrame_;
    PictureStore pictures_, thumbnailPictures_;

    double frameDuration_ = 1.0 / 30.0;
    int rotation_ = 0;
    int planWidth_ = 0, planHeight_ = 0;         // the planned pictures' size before turning; 0 without a plan
    std::atomic<bool> planned_{false};           // a plan's read-ahead runs: no decoding ahead besides
    std::unique_ptr<FrameReadAhead> readAhead_;  // these last: they stop before the decoder goes
    std::unique_ptr<DecodeAhead> ahead_;
};

}  // namespace morvel::video_detail
