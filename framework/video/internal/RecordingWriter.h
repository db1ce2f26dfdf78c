#pragma once
// The movie a screen recording writes, in place of the platform's asset writer: H.264 pictures
// and, when asked, a sound track of interleaved float blocks encoded as AAC, each appended as
// a real-time input on the recorder's queue (one thread). Stamps are in units of 1/kTimeScale s.
#include <cstdint>
#include <memory>

#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/video/PixelBuffer.h"

namespace morvel::video_detail {

class RecordingWriter {
public:
    struct Settings {
        int width = 0, height = 0;
        double fps = 30;
        double bitRate = 0;
        int keyFrameInterval = 60;
        bool sound = false;  // a track for appendSound, when the encoder takes it
        int soundRate = 48000, soundChannels = 2, soundBitRate = 192000;
    };

    static constexpr int kTimeScale = 60000;

    // The file at `path` (MPEG-4, else a QuickTime movie) with its header written, or the whole
    // failure text ("cannot create the file: ...", "cannot start writing: ...").
    static Result<std::unique_ptr<RecordingWriter>> create(const String& path, bool mpeg4, const Settings& settings);
    // A file still being written is cancelled.
    virtual ~RecordingWriter() = default;

    // Whether the movie has a sound track (the encoder may have refused it).
    virtual bool hasSound() const = 0;
    // Writing stopped on a failure; error() says why.
    virtual bool failed() const = 0;
    virtual String error() const = 0;

    // A BGRA frame of the settings' size shown from `stamp`, after the frames before it.
    virtual bool appendFrame(const PixelBuffer& frame, std::int64_t stamp) = 0;
    // `frames` interleaved samples of the sound's channels, after the ones before.
    virtual bool appendSound(const float* interleaved, int frames) = 0;
    // No more sound will come (the microphone did not open).
    virtual void endSound() = 0;
    // The last frame lasting until `end`, the rest encoded and the file closed; false with error().
    virtual bool finish(std::int64_t end) = 0;
    // Stops writing and removes the file.
    virtual void cancel() = 0;
};

}  // namespace morvel::video_detail
