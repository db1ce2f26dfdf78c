#include "framework/video/linux/internal/LinuxVideoReader.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "framework/video/internal/DisplayPicture.h"
#include "framework/video/internal/HalfFloat.h"
#include "framework/video/internal/NativeVideo.h"
#include "framework/video/linux/internal/FramePicture.h"
#include "framework/video/linux/internal/MovieDescription.h"
#include "framework/video/linux/internal/MovieFile.h"
#include "framework/video/linux/internal/ThumbnailSource.h"
#include "framework/video/linux/internal/VideoDecoder.h"

namespace morvel::video_detail {

namespace {

// A frame counts as shown at t when its time is no later than t plus this slack.
constexpr double kTimeSlack = 0.0001;
// How far ahead a request may lie and still be read on to rather than sought.
constexpr double kReadOnSpan = 2.0;
// A restart begins this many frames early, so the frame shown at t is among the first read.
constexpr double kRestartLeadFrames = 2.0;
// Frames that end this many frame durations before the time asked for are never shown.
constexpr double kSkipMarginFrames = 1.5;
// The widest step (in frames) between planned times for which frames are averaged in bands.
constexpr double kBandedPlanStep = 1.5;

}  // namespace

LinuxVideoFrame::LinuxVideoFrame(std::shared_ptr<PixelBuffer> buffer, int quarterTurns, double presentationTime)
    : buffer_(std::move(buffer)) {
    halfFloat = buffer_->format() == PixelBuffer::rgha;
    width = buffer_->width();
    height = buffer_->height();
    rotation = quarterTurns;
    time = presentationTime;
}

LinuxVideoReader::LinuxVideoReader(String path, std::unique_ptr<MovieFile> file)
    : path_(std::move(path)), file_(std::move(file)) {
    const MovieDescription description = describeMovie(*file_);
    info = description.info;
    rotation_ = description.rotation;
    frameDuration_ = info.fps > 0 ? 1.0 / info.fps : 1.0 / 30.0;
}

LinuxVideoReader::~LinuxVideoReader() {
    readAhead_.reset();
}

std::unique_ptr<LinuxVideoReader> LinuxVideoReader::open(const String& path, String& error) {
    try {
        auto opened = MovieFile::open(path);
        if (opened.failed()) {
            error = opened.getError();
            return nullptr;
        }
        std::unique_ptr<LinuxVideoReader> reader(new LinuxVideoReader(path, opened.takeValue()));
        reader->current_.reset(av_frame_alloc());
        reader->pending_.reset(av_frame_alloc());
        reader->scratch_.reset(av_frame_alloc());
        if (reader->current_ == nullptr || reader->pending_ == nullptr || reader->scratch_ == nullptr)
            throw std::bad_alloc();
        return reader;
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        return nullptr;
    }
}

std::unique_ptr<VideoReader> openNative(const String& path, String& error) {
    return LinuxVideoReader::open(path, error);
}

void LinuxVideoReader::setOutputOptions(const VideoOutputOptions& options) {
    if (options == outputOptions)
        return;
    endPlan();
    outputOptions = options;
    decoder_.reset();
    clearFrames();
}

void LinuxVideoReader::clearFrames() {
    av_frame_unref(current_.get());
    av_frame_unref(pending_.get());
    hasCurrent_ = hasPending_ = false;
    ++frameSerial_;
}

void LinuxVideoReader::makeCurrent(double time) {
    std::swap(current_, scratch_);
    av_frame_unref(scratch_.get());
    currentTime_ = time;
    hasCurrent_ = true;
    ++frameSerial_;
}

void LinuxVideoReader::dropConversions() {
    currentBuffer_.reset();
    if (cachedImage_.isValid())
        pictures_.spare = std::move(cachedImage_);
    cachedFrame_.reset();
}

bool LinuxVideoReader::restart(double t) {
    clearFrames();
    if (decoder_ == nullptr) {
        decoder_ = VideoDecoder::create(*file_, VideoDecoder::Threading::frames);
        shrinkInBands();
    }
    if (decoder_ == nullptr)
        return false;
    ++decoderStarts_;
    seekStart_ = std::max(t - kRestartLeadFrames * frameDuration_, 0.0);
    // The frame shown at t starts at most a frame before it; a margin of half a frame more.
    return decoder_->seek(seekStart_, t - kSkipMarginFrames * frameDuration_);
}

bool LinuxVideoReader::positionAt(double t) {
    if (!(t >= 0) || t >= info.duration)
        return false;
    const double target = t + kTimeSlack;
    if (hasCurrent_ && currentTime_ <= target &&
        (hasPending_ ? target < pendingTime_ : t < currentTime_ + frameDuration_))
        return true;
    const bool readOn = decoder_ != nullptr && decoder_->reading() && hasCurrent_ && target >= currentTime_ &&
                        t < currentTime_ + kReadOnSpan;
    if (!readOn && !restart(t))
        return false;

    for (;;) {
        double time = 0;
        if (hasPending_) {
            std::swap(scratch_, pending_);
            time = pendingTime_;
            hasPending_ = false;
        } else if (!decoder_->next(*scratch_, time)) {
            break;  // the last frame read stays current; the next uncovered request restarts
        }
        if (time <= target) {
            makeCurrent(time);
            continue;
        }
        if (hasCurrent_) {
            std::swap(scratch_, pending_);
            pendingTime_ = time;
            hasPending_ = true;
            return true;
        }
        if (seekStart_ > 0) {
            // The demuxer landed past the time asked for (an index that points late): read
            // from the start instead.
            seekStart_ = 0;
            if (!decoder_->seek(0))
                break;
            continue;
        }
        makeCurrent(time);  // the first frame lies after t, and shows until then
        break;
    }
    return hasCurrent_;
}

void LinuxVideoReader::keepConversionsOf(std::uint64_t serial) {
    if (serial != convertedSerial_) {
        dropConversions();
        convertedSerial_ = serial;
    }
}

std::shared_ptr<PixelBuffer> LinuxVideoReader::bufferOf(const AVFrame& frame, std::uint64_t serial) {
    keepConversionsOf(serial);
    if (currentBuffer_ == nullptr)
        currentBuffer_ = converter_.convert(frame, outputOptions);
    return currentBuffer_;
}

void LinuxVideoReader::shrinkInBands() {
    if (decoder_ != nullptr)
        decoder_->shrinkInBands(outputOptions.targetColour ? 0 : planWidth_, planHeight_);
}

std::int64_t LinuxVideoReader::bandShrunkFrames() const {
    return decoder_ != nullptr ? decoder_->bandShrunkFrames() : 0;
}

void LinuxVideoReader::endPlan() {
    readAhead_.reset();
    planWidth_ = planHeight_ = 0;
    shrinkInBands();
}

void LinuxVideoReader::readAhead(FramePlan plan) {
    endPlan();
    // Every planned picture is fitted into the plan's box: frames can be averaged for it as
    // they are decoded. That averages every frame decoded, so only for a plan of most of them.
    const double step =
        plan.count > 1 && plan.timeOf ? (plan.timeOf(plan.count - 1) - plan.timeOf(0)) / double(plan.count - 1) : 0;
    if (step > 0 && step <= kBandedPlanStep * frameDuration_) {
        int w = 0, h = 0;
        fitSize(plan.boxWidth, plan.boxHeight, w, h);
        planWidth_ = (rotation_ & 1) != 0 ? h : w;
        planHeight_ = (rotation_ & 1) != 0 ? w : h;
    }
    shrinkInBands();
    if (plan.count <= 0 || !plan.timeOf)
        return;
    try {
        readAhead_ = std::make_unique<FrameReadAhead>(std::move(plan), [this](double t) { return plannedFrame(t); });
    } catch (const std::exception&) {
        // No thread or no memory for one: the requests are served as usual.
    }
}

FrameReadAhead::Entry LinuxVideoReader::plannedFrame(double t) {
    FrameReadAhead::Entry entry;
    entry.time = t;
    if (positionAt(t)) {
        entry.frame.reset(av_frame_clone(current_.get()));
        if (entry.frame == nullptr)
            throw std::bad_alloc();
        entry.shown = true;
        entry.serial = frameSerial_;
    }
    return entry;
}

Image LinuxVideoReader::frameAt(double t, int boxWidth, int boxHeight) {
    try {
        if (readAhead_ != nullptr) {
            const FramePlan& plan = readAhead_->plan();
            if (plan.boxWidth == boxWidth && plan.boxHeight == boxHeight)
                if (std::optional<FrameReadAhead::Entry> entry = readAhead_->take(t))
                    return entry->shown ? pictureOf(*entry->frame, entry->serial, boxWidth, boxHeight) : Image();
            endPlan();
        }
        if (!positionAt(t))
            return {};
        return pictureOf(*current_, frameSerial_, boxWidth, boxHeight);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

Image LinuxVideoReader::pictureOf(const AVFrame& frame, std::uint64_t serial, int boxWidth, int boxHeight) {
    keepConversionsOf(serial);
    int w = 0, h = 0;
    fitSize(boxWidth, boxHeight, w, h);
    if (cachedImage_.getWidth() == w && cachedImage_.getHeight() == h)
        return cachedImage_;
    if (cachedImage_.isValid())  // another size of the same frame
        pictures_.spare = std::move(cachedImage_);
    const bool quarter = (rotation_ & 1) != 0;
    const bool scaled = (quarter ? h : w) != frame.width || (quarter ? w : h) != frame.height;
    if (scaled || (currentBuffer_ == nullptr && rotation_ == 0 && !outputOptions.halfFloat)) {
        // Converted straight into the picture, scaled on the way when it is smaller; a GPU
        // frame's buffer serves only pictures of its own size.
        cachedImage_ = framePicture(frame, converter_, outputOptions.targetColour, w, h, rotation_, pictures_);
        return cachedImage_;
    }
    const auto buffer = bufferOf(frame, serial);
    if (buffer == nullptr)
        return {};
    const std::uint8_t* pixels = buffer->data();
    std::ptrdiff_t stride = buffer->stride();
    std::vector<std::uint8_t> bytes;
    if (buffer->format() == PixelBuffer::rgha) {
        stride = std::ptrdiff_t(buffer->width()) * 4;
        bytes.resize(std::size_t(stride) * std::size_t(buffer->height()));
        for (int y = 0; y < buffer->height(); ++y)
            halfRowToBgra(reinterpret_cast<const std::uint16_t*>(buffer->row(y)), bytes.data() + y * stride,
                          buffer->width());
        pixels = bytes.data();
    }
    cachedImage_ = imageFromBGRA(pixels, buffer->width(), buffer->height(), stride, w, h, rotation_, &pictures_);
    return cachedImage_;
}

std::shared_ptr<VideoFrame> LinuxVideoReader::nativeFrameAt(double t) {
    try {
        endPlan();
        if (!positionAt(t))
            return nullptr;
        keepConversionsOf(frameSerial_);
        if (cachedFrame_ == nullptr) {
            auto buffer = bufferOf(*current_, frameSerial_);
            if (buffer == nullptr)
                return nullptr;
            cachedFrame_ = std::make_shared<LinuxVideoFrame>(std::move(buffer), rotation_, currentTime_);
        }
        return cachedFrame_;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

Image LinuxVideoReader::thumbnailAt(double t, int boxWidth, int boxHeight) {
    try {
        if (!(t >= 0) || t >= info.duration)
            return {};
        int w = 0, h = 0;
        fitSize(boxWidth, boxHeight, w, h);
        if (thumbnails_ == nullptr)
            thumbnails_ = std::make_unique<ThumbnailSource>(path_);
        const AVFrame* frame = thumbnails_->frameNear(t + 0.25 * frameDuration_, 0.5 * frameDuration_);
        if (frame == nullptr)
            return {};
        Image thumbnail = thumbnails_->picture(*frame, w, h, rotation_, thumbnailPictures_);
        thumbnailPictures_.spare = thumbnail;
        return thumbnail;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace morvel::video_detail
