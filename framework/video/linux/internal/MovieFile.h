#pragma once
// One opened movie or sound file through libavformat: its first video stream (attached pictures
// such as cover art do not count) or its first audio stream, read packet by packet and seekable
// by time. Times are seconds from
// the movie's start (its earliest stream's first stamp), so a source whose stamps begin late
// (MPEG-TS) still starts at 0 while a picture track that begins after the sound keeps its
// offset. A reader may open the same path twice for two independent positions.
#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/ffmpeg/Handles.h"

namespace morvel::video_detail {

class MovieFile {
public:
    // Opens and probes the file for its first stream of that type: "File not found",
    // "Unsupported or unreadable file" when the probe fails, "No video track" or "No audio
    // track" when it succeeds without one.
    static Result<std::unique_ptr<MovieFile>> open(const String& path, AVMediaType type = AVMEDIA_TYPE_VIDEO);

    const AVFormatContext& format() const { return *format_; }
    // For a decoder that reads the packets itself, from the start, without seeking.
    AVFormatContext& demuxer() { return *format_; }
    const AVStream& stream() const { return *stream_; }

    // The movie's start in stream time stamps.
    std::int64_t origin() const { return origin_; }
    // Seconds of a stream time stamp, and back (rounded to the nearest stamp).
    double secondsOf(std::int64_t stamp) const;
    std::int64_t stampOf(double seconds) const;

    // Moves to the key frame at or before `seconds`; false when the demuxer cannot seek.
    bool seek(double seconds);
    // Where that key frame lies by the demuxer's index (its decoding time, no later than its
    // presentation); NaN when the index does not say.
    double keyFrameBefore(double seconds) const;
    // The next packet of the stream: 0, AVERROR_EOF at the end, or another error.
    int readPacket(AVPacket& packet);

private:
    MovieFile(ffmpeg::FormatContextPtr format, AVStream* stream);

    ffmpeg::FormatContextPtr format_;
    AVStream* stream_;
    std::int64_t origin_;    // the movie's start, in stream stamps
    bool untouched_ = true;  // nothing read or sought since the probe
};

}  // namespace morvel::video_detail
