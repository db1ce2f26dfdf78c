#include "framework/video/linux/internal/ThumbnailSource.h"

#include <utility>

#include "framework/video/linux/internal/FramePicture.h"
#include "framework/video/linux/internal/MovieFile.h"
#include "framework/video/linux/internal/VideoDecoder.h"

namespace morvel::video_detail {

ThumbnailSource::ThumbnailSource(String path) : path_(std::move(path)) {}

ThumbnailSource::~ThumbnailSource() = default;

bool ThumbnailSource::ready() {
    if (decoder_ != nullptr)
        return true;
    // Opened on first use, and tried again on the next request when that fails.
    auto opened = MovieFile::open(path_);
    if (opened.failed())
        return false;
    auto file = opened.takeValue();
    auto decoder = VideoDecoder::create(*file, VideoDecoder::Threading::slices);
    frame_.reset(av_frame_alloc());
    previous_.reset(av_frame_alloc());
    if (decoder == nullptr || frame_ == nullptr || previous_ == nullptr)
        return false;
    file_ = std::move(file);
    decoder_ = std::move(decoder);
    return true;
}

const AVFrame* ThumbnailSource::frameNear(double time, double tolerance) {
    if (!ready() || !decoder_->seek(time))
        return nullptr;
    bool havePrevious = false;
    double frameTime = 0;
    while (decoder_->next(*frame_, frameTime)) {
        if (frameTime >= time - tolerance) {
            const bool near = frameTime <= time + tolerance || !havePrevious;
            return near ? frame_.get() : previous_.get();
        }
        std::swap(frame_, previous_);
        havePrevious = true;
    }
    return havePrevious ? previous_.get() : nullptr;
}

Image ThumbnailSource::picture(const AVFrame& frame, int width, int height, int rotation, PictureStore& store) {
    return framePicture(frame, converter_, std::nullopt, width, height, rotation, store);
}

}  // namespace morvel::video_detail
