#pragma once
// The fast, approximate path behind thumbnailAt: a second demuxer and decoder of the movie,
// kept apart from the sequential reader so that a strip of thumbnails does not disturb it.
// Each request seeks to the key frame before the time and decodes only until a frame lies
// within the tolerance, so a key frame close enough answers at once.
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/core/String.h"
#include "framework/ffmpeg/Handles.h"
#include "framework/graphics/image/Image.h"
#include "framework/video/internal/DisplayPicture.h"
#include "framework/video/linux/internal/FrameConverter.h"

namespace morvel::video_detail {

class MovieFile;
class VideoDecoder;

class ThumbnailSource {
public:
    explicit ThumbnailSource(String path);
    ~ThumbnailSource();

    // The first frame at or after time − tolerance when it is no later than time + tolerance,
    // else the frame shown at `time`; valid until the next call, null when none can be decoded.
    const AVFrame* frameNear(double time, double tolerance);
    // A frame of this source as the reader's pictures are made, in the source's own colour.
    Image picture(const AVFrame& frame, int width, int height, int rotation, PictureStore& store);

private:
    bool ready();

    String path_;
    std::unique_ptr<MovieFile> file_;
    std::unique_ptr<VideoDecoder> decoder_;
    FrameConverter converter_;
    ffmpeg::FramePtr frame_, previous_;
};

}  // namespace morvel::video_detail
