#include "framework/video/linux/internal/LinuxVideoReader.h"

#include <algorithm>
#include <cmath>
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
// A restart from a key frame past the decoder's last frame, rather than reading on, when it
// leaves out more than this many frames.
constexpr double kSkipWorthFrames = 8.0;
// The widest step (in frames) between planned times for which frames are averaged in bands.
constexpr double kBandedPlanStep = 1.5;
// Requests count as playing once this many steps in a row went one way, each shorter than a
// second: the reader then decodes ahead of them.
constexpr int kPlayingSteps = 2;
constexpr double kPlayingStepSeconds = 1.0;
// Forward, the frames decoded ahead reach four requests' steps past the last one, at least
// this many frames and at most a second; backwards, a second before it.
constexpr double kAheadMinFrames = 8.0;
constexpr double kAheadSeconds = 1.0;
// A backward fill seeks this far before the kept frames, doubled whenever the demuxer lands on
// their own key frame again, up to the limit.
constexpr double kFillReachFrames = 0.5;
// Pictures are made ahead for the next this many frames, when the requests step by at most
// this many frames (every frame, or every other, is shown).
constexpr int kPreparedFrames = 4;
constexpr double kPreparedStepFrames = 2.5;
constexpr double kFillReachLimit = 64.0;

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
    stopAhead();
    readAhead_.reset();
}

std::unique_ptr<LinuxVideoReader> LinuxVideoReader::open(const String& path, String& error) {
    try {
        auto opened = MovieFile::open(path);
        if (opened.failed()) {
            error = opened.getError();
            return nullptr;
        }
        return std::unique_ptr<LinuxVideoReader>(new LinuxVideoReader(path, opened.takeValue()));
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
    stopAhead();
    outputOptions = options;
    const std::lock_guard lock(decoderMutex_);
    decoder_.reset();
    lastOut_.reset();
    kept_.clear();
    current_.reset();
}

void LinuxVideoReader::stopAhead() {
    ahead_.reset();
    const std::lock_guard lock(motionMutex_);
    motion_ = Motion{};
}

void LinuxVideoReader::dropConversions() {
    currentBuffer_.reset();
    if (cachedImage_.isValid())
        pictures_.spare = std::move(cachedImage_);
    cachedFrame_.reset();
}

bool LinuxVideoReader::restart(double t, bool skipUnseen) {
    if (decoder_ == nullptr) {
        decoder_ = VideoDecoder::create(*file_, VideoDecoder::Threading::frames);
        shrinkDecoderInBands();
    }
    if (decoder_ == nullptr)
        return false;
    lastOut_.reset();
    outputs_ = 0;
    seekStart_ = std::max(t - kRestartLeadFrames * frameDuration_, 0.0);
    // The frame shown at t starts at most a frame before it; a margin of half a frame more. The
    // frames before may be skipped, so none of them is kept.
    keepFrom_ = skipUnseen ? t - kSkipMarginFrames * frameDuration_ : -1.0;
    return decoder_->seek(seekStart_, keepFrom_);
}

bool LinuxVideoReader::decodeOne() {
    if (decoder_ == nullptr || !decoder_->reading())
        return false;
    ffmpeg::FramePtr frame(av_frame_alloc());
    if (frame == nullptr)
        throw std::bad_alloc();
    double time = 0;
    if (!decoder_->next(*frame, time)) {
        kept_.markLast(lastOut_);
        return false;
    }
    ++framesDecoded_;
    const bool first = outputs_++ == 0 && seekStart_ <= 0;
    if (time < keepFrom_)
        return true;
    lastOut_ = kept_.add(std::move(frame), time, lastOut_, first);
    double anchor = 0;
    int direction = 0;
    {
        const std::lock_guard lock(motionMutex_);
        anchor = motion_.last;
        direction = motion_.direction;
    }
    kept_.trim(anchor < 0 ? time : anchor, direction);
    return true;
}

LinuxVideoReader::Motion LinuxVideoReader::noteRequest(double t) {
    const std::lock_guard lock(motionMutex_);
    const double step = t - motion_.last;
    if (motion_.last < 0 || std::abs(step) >= kPlayingStepSeconds) {
        motion_.direction = 0;
        motion_.steps = 0;
    } else if (std::abs(step) >= 0.5 * frameDuration_) {  // another frame, not the same one again
        const int direction = step > 0 ? 1 : -1;
        motion_.steps = direction == motion_.direction ? motion_.steps + 1 : 1;
        motion_.direction = direction;
        motion_.step = std::abs(step);
    }
    motion_.last = t;
    return motion_;
}

KeptFrames::Held LinuxVideoReader::frameFor(double t) {
    const Motion motion = noteRequest(t);
    if (motion.steps >= kPlayingSteps && !planned_) {
        try {
            if (ahead_ == nullptr)
                ahead_ = std::make_unique<DecodeAhead>([this] { return aheadStep(); });
            ahead_->wake();
        } catch (const std::exception&) {
            // No thread or no memory for one: the requests decode for themselves.
        }
    }
    if (KeptFrames::Held kept = kept_.find(t, kTimeSlack))
        return kept;
    const std::lock_guard lock(decoderMutex_);
    if (KeptFrames::Held kept = kept_.find(t, kTimeSlack))  // decoded ahead meanwhile
        return kept;
    return decodeFor(t, motion.direction);
}

bool LinuxVideoReader::keyFrameBetween(double from, double t) const {
    // A restart for t seeks the key frame before t less its lead; it pays for the decoder's
    // flush only when it leaves out more frames than that costs.
    const double key = file_->keyFrameBefore(std::max(t - kRestartLeadFrames * frameDuration_, 0.0));
    return key > from + kSkipWorthFrames * frameDuration_;
}

KeptFrames::Held LinuxVideoReader::decodeFor(double t, int direction) {
    const double target = t + kTimeSlack;
    // Reading on decodes every frame up to t; from a key frame past the decoder's last frame, a
    // restart decodes fewer.
    const bool readOn = decoder_ != nullptr && decoder_->reading() && lastOut_ != nullptr && lastOut_->time <= target &&
                        t < lastOut_->time + kReadOnSpan && !keyFrameBetween(lastOut_->time, t);
    if (!readOn) {
        ++decoderStarts_;
        if (!restart(t, direction >= 0))
            return nullptr;
    }
    for (;;) {
        const bool more = decodeOne();
        if (KeptFrames::Held kept = kept_.find(t, kTimeSlack))
            return kept;
        if (!more)
            return nullptr;
        if (lastOut_ != nullptr && lastOut_->time > target && seekStart_ > 0 && !kept_.isFirst(lastOut_)) {
            // The demuxer landed past the time asked for (an index that points late): read from
            // the start instead.
            seekStart_ = 0;
            lastOut_.reset();
            outputs_ = 0;
            if (!decoder_->seek(0, keepFrom_))
                return nullptr;
        }
    }
}

bool LinuxVideoReader::aheadStep() {
    Motion motion;
    {
        const std::lock_guard lock(motionMutex_);
        motion = motion_;
    }
    if (motion.steps < kPlayingSteps || motion.direction == 0)
        return false;
    if (preparePicture(motion))
        return true;
    const std::lock_guard lock(decoderMutex_);
    if (decoder_ == nullptr)
        return false;
    return motion.direction > 0 ? aheadForward(motion) : aheadBackward(motion);
}

bool LinuxVideoReader::preparePicture(const Motion& motion) {
    if (motion.boxWidth <= 0 || motion.step > kPreparedStepFrames * frameDuration_)
        return false;
    int w = 0, h = 0;
    fitSize(motion.boxWidth, motion.boxHeight, w, h);
    for (int k = 1; k <= kPreparedFrames; ++k) {
        const KeptFrames::Held frame = kept_.find(motion.last + motion.direction * k * frameDuration_, kTimeSlack);
        if (frame == nullptr)
            return false;
        const bool quarter = (rotation_ & 1) != 0;
        if ((quarter ? h : w) == frame->frame->width && (quarter ? w : h) == frame->frame->height)
            return false;  // unscaled pictures come from the frame's buffer, on the caller's side
        if (frame->picture(w, h).isValid())
            continue;
        frame->setPicture(
            framePicture(*frame->frame, aheadConverter_, outputOptions.targetColour, w, h, rotation_, aheadPictures_));
        return true;
    }
    return false;
}

bool LinuxVideoReader::pictureMadeAhead(double t, int boxWidth, int boxHeight) const {
    int w = 0, h = 0;
    fitSize(boxWidth, boxHeight, w, h);
    const KeptFrames::Held frame = kept_.find(t, kTimeSlack);
    return frame != nullptr && frame->picture(w, h).isValid();
}

bool LinuxVideoReader::aheadForward(const Motion& motion) {
    const KeptFrames::Held end = kept_.runEnd(motion.last, kTimeSlack);
    const double span = std::clamp(4.0 * motion.step, kAheadMinFrames * frameDuration_, kAheadSeconds);
    if (end == nullptr || kept_.isLast(end) || end->time >= motion.last + span)
        return false;
    if (!kept_.roomFor(end->bytes, motion.last, 1))
        return false;
    // Fallen behind the requests, past a key frame: the next one is decoded from that key frame
    // instead, and the frames between are left out.
    const double next = motion.last + motion.step;
    if (keyFrameBetween(end->time, next)) {
        const KeptFrames::Held reached = kept_.runEnd(next, kTimeSlack);
        if (reached != nullptr && (kept_.isLast(reached) || reached->time >= next + span))
            return false;
        const bool onTheWay = decoder_->reading() && lastOut_ != nullptr && lastOut_->time > end->time &&
                              !keyFrameBetween(lastOut_->time, next);
        if (!onTheWay && !restart(next, false))
            return false;
        return decodeOne();
    }
    const bool continuing = decoder_->reading() && lastOut_ != nullptr && lastOut_->time <= end->time &&
                            end->time - lastOut_->time < kReadOnSpan;
    if (!continuing) {
        // Start where the kept frames end: the frames before it are not kept, and it is decoded
        // again and joins them.
        if (!restart(end->time, true))
            return false;
        while (lastOut_ == nullptr)
            if (!decodeOne())
                return false;
        return true;
    }
    return decodeOne();
}

bool LinuxVideoReader::aheadBackward(const Motion& motion) {
    const KeptFrames::Held start = kept_.runStart(motion.last, kTimeSlack);
    if (start == nullptr || kept_.isFirst(start) || start->time <= motion.last - kAheadSeconds)
        return false;
    if (!kept_.roomFor(start->bytes, motion.last, -1))
        return false;
    const bool filling =
        fillUntil_ == start->time && lastOut_ != nullptr && lastOut_->time < start->time && decoder_->reading();
    if (!filling) {
        if (fillUntil_ != start->time)
            fillReach_ = kFillReachFrames * frameDuration_;
        else if ((fillReach_ *= 2) > kFillReachLimit)
            return false;
        fillUntil_ = start->time;
        // From the key frame before the kept ones, every frame: all are shown on the way back.
        if (!restart(start->time - fillReach_ + kRestartLeadFrames * frameDuration_, false))
            return false;
    }
    // Decoded up to the kept frames, where the frame found at their start joins them.
    return decodeOne();
}

bool LinuxVideoReader::positionAt(double t) {
    if (!(t >= 0) || t >= info.duration)
        return false;
    KeptFrames::Held frame = frameFor(t);
    if (frame == nullptr)
        return false;
    current_ = std::move(frame);
    return true;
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
    const std::lock_guard lock(decoderMutex_);
    shrinkDecoderInBands();
}

void LinuxVideoReader::shrinkDecoderInBands() {
    if (decoder_ != nullptr)
        decoder_->shrinkInBands(outputOptions.targetColour ? 0 : planWidth_, planHeight_);
}

std::int64_t LinuxVideoReader::bandShrunkFrames() const {
    return decoder_ != nullptr ? decoder_->bandShrunkFrames() : 0;
}

void LinuxVideoReader::endPlan() {
    if (readAhead_ == nullptr && planWidth_ == 0 && planHeight_ == 0)
        return;
    readAhead_.reset();
    planned_ = false;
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
    stopAhead();
    planned_ = true;
    try {
        readAhead_ = std::make_unique<FrameReadAhead>(std::move(plan), [this](double t) { return plannedFrame(t); });
    } catch (const std::exception&) {
        // No thread or no memory for one: the requests are served as usual.
    }
}

FrameReadAhead::Entry LinuxVideoReader::plannedFrame(double t) {
    FrameReadAhead::Entry entry;
    entry.time = t;
    if (!(t >= 0) || t >= info.duration)
        return entry;
    if (const KeptFrames::Held frame = frameFor(t)) {
        entry.frame.reset(av_frame_clone(frame->frame.get()));
        if (entry.frame == nullptr)
            throw std::bad_alloc();
        entry.shown = true;
        entry.serial = frame->serial;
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
        {
            const std::lock_guard lock(motionMutex_);
            motion_.boxWidth = boxWidth;
            motion_.boxHeight = boxHeight;
        }
        if (!positionAt(t))
            return {};
        return pictureOf(*current_, boxWidth, boxHeight);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

Image LinuxVideoReader::pictureOf(const KeptFrames::Frame& kept, int boxWidth, int boxHeight) {
    int w = 0, h = 0;
    fitSize(boxWidth, boxHeight, w, h);
    if (Image prepared = kept.picture(w, h); prepared.isValid()) {
        keepConversionsOf(kept.serial);
        if (cachedImage_.isValid() && cachedImage_.getUniqueId() != prepared.getUniqueId())
            pictures_.spare = std::move(cachedImage_);
        cachedImage_ = prepared;
        return cachedImage_;
    }
    return pictureOf(*kept.frame, kept.serial, boxWidth, boxHeight);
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
        keepConversionsOf(current_->serial);
        if (cachedFrame_ == nullptr) {
            auto buffer = bufferOf(*current_->frame, current_->serial);
            if (buffer == nullptr)
                return nullptr;
            cachedFrame_ = std::make_shared<LinuxVideoFrame>(std::move(buffer), rotation_, current_->time);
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
