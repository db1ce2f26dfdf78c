#pragma once
// The facts VideoInfo holds, read from a probed movie's video stream.
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/core/String.h"
#include "framework/ffmpeg/Handles.h"
#include "framework/video/VideoReader.h"

namespace morvel::video_detail {

struct MovieDescription {
    VideoInfo info;
    int rotation = 0;  // quarter turns clockwise for display
};

class MovieFile;

MovieDescription describeMovie(const MovieFile& file);

// The codec as its four-character code: the container's tag (printable bytes only, first
// character first), or, where the container gives none (Matroska, WebM, MPEG-TS stream types),
// the code this codec has in QuickTime files.
String codecText(std::uint32_t codecTag, AVCodecID codec, int profile);
// Quarter turns clockwise (0 to 3) that a display matrix asks for; 0 when it is singular.
int quarterTurnsOf(const std::int32_t* displayMatrix);

}  // namespace morvel::video_detail
