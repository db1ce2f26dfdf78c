#pragma once
// The sound of a file's first audio track, in place of the platform's asset reader and its
// track output: decoded and converted into planar float at the rate and channel count asked
// for, from the start up to an end time, exactly to the sample.
#include <cstdint>
#include <memory>

#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/ffmpeg/AudioDecoder.h"

namespace morvel::video_detail {

class MovieFile;

class SoundReader {
public:
    // Planar samples, valid until the next call.
    struct Block {
        const float* const* channels = nullptr;
        int frames = 0;
    };

    // The file's first audio track; the opener's text when it has none or cannot be read.
    static Result<std::unique_ptr<SoundReader>> open(const String& path);
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    // What the track says of itself; 0 when it does not say.
    int sourceChannels() const;
    int sourceRate() const;

    // Sets up the decoder and the conversion into `rate` and `channels` up to `end` seconds;
    // the libraries' description when either is refused.
    Result<void> start(int rate, int channels, double end);
    // The next block; no frames at the end and on a failure (then error() says why).
    Block next();
    bool failed() const { return !error_.isEmpty(); }
    const String& error() const { return error_; }

private:
    explicit SoundReader(std::unique_ptr<MovieFile> file);

    std::unique_ptr<MovieFile> file_;
    ffmpeg::AudioStreamDecoder decoder_;
    std::int64_t samplesLeft_ = 0;  // before the end time
    String error_;
};

}  // namespace morvel::video_detail
