#include "framework/video/linux/internal/BandShrinker.h"

#include <algorithm>
#include <functional>
#include <new>

#include "framework/video/linux/internal/AreaShrink.h"

namespace morvel::video_detail {

namespace {

// Marks the opaque_ref of a frame that carries its averaged planes.
constexpr char kCarriedTag = 0;

// What such a frame carries: its picture buffer, which keeps the planes alive, and the planes.
struct Carried {
    AVBufferRef* picture;
    int box;
    const AVFrame* planes;
};

void dropCarried(void*, std::uint8_t* data) {
    auto* carried = reinterpret_cast<Carried*>(data);
    av_buffer_unref(&carried->picture);
    delete carried;
}

// The decoder's own default allocator, as a new context holds it. The name
// avcodec_default_get_buffer2 is the program's forwarder to it (framework/ffmpeg), another address.
using GetBuffer = int (*)(AVCodecContext*, AVFrame*, int);
GetBuffer defaultGetBuffer() {
    static const GetBuffer value = [] {
        const ffmpeg::CodecContextPtr context(avcodec_alloc_context3(nullptr));
        return context != nullptr ? context->get_buffer2 : nullptr;
    }();
    return value;
}

}  // namespace

// One wrapped picture buffer. Its layout is set at allocation, before the decoder sees the
// buffer; the bands are then averaged by whichever thread decodes the picture, and the reader
// reads `done` (acquire) once the frame is out.
struct BandShrinker::Picture {
    std::atomic<bool> used{false};
    std::shared_ptr<BandShrinker> owner;  // kept while the buffer lives
    AVBufferRef* pooled = nullptr;        // the decoder pool's buffer, which the wrapper stands for
    const std::uint8_t* planes[3] = {};
    int strides[3] = {};
    int format = -1, width = 0, height = 0, box = 1, rows = 0;
    ffmpeg::FramePtr shrunk;
    std::vector<std::uint16_t> sums;
    std::atomic<int> finalRows{0};  // source rows reported final, each band after the last; -1 once not
    std::atomic<int> done{0};       // output rows averaged

    void average(int y, int count);
};

void BandShrinker::Picture::average(int y, int count) {
    int reached = finalRows.load(std::memory_order_relaxed);
    if (reached < 0 || count <= 0)
        return;
    if (y != reached) {
        // Rows skipped or decoded again (damage): the whole frame is averaged once it is out.
        finalRows.store(-1, std::memory_order_relaxed);
        return;
    }
    reached = std::min(reached + count, height);
    finalRows.store(reached, std::memory_order_relaxed);
    const int ready = reached >= height ? rows : reached / box;
    const int from = done.load(std::memory_order_relaxed);
    if (ready <= from)
        return;
    shrinkPictureRows(planes, strides, format, width, height, box, from, ready, *shrunk, sums);
    done.store(ready, std::memory_order_release);
}

BandShrinker::BandShrinker() : pictures_(std::make_unique<std::array<Picture, kBandedPictures>>()) {}

BandShrinker::~BandShrinker() = default;

void BandShrinker::prepare(AVCodecContext& context) {
#if LIBAVCODEC_VERSION_MAJOR < 60
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    context.thread_safe_callbacks = 1;  // getBuffer is: its slots are taken by compare-and-swap
#pragma GCC diagnostic pop
#else
    static_cast<void>(context);
#endif
}

std::shared_ptr<BandShrinker> BandShrinker::install(AVCodecContext& context) {
    // H.264 reports each picture's own rows once deblocked (without claiming the capability).
    // MPEG-4 Part 2, which claims it, reports a reference picture's rows while the next is
    // decoded, and they do not match it as it comes out; other codecs are left untried.
    if (context.codec == nullptr || context.codec->id != AV_CODEC_ID_H264 ||
        (context.codec->capabilities & AV_CODEC_CAP_DR1) == 0 || (context.active_thread_type & FF_THREAD_SLICE) != 0 ||
        context.hwaccel != nullptr || context.get_buffer2 != defaultGetBuffer())
        return nullptr;
    std::shared_ptr<BandShrinker> shrinker(new (std::nothrow) BandShrinker());
    if (shrinker == nullptr)
        return nullptr;
    // Frame threads take the callbacks and opaque over from here with every packet.
    context.opaque = shrinker.get();
    context.get_buffer2 = getBuffer;
    context.draw_horiz_band = band;
    context.slice_flags = 0;  // whole frames (a first field reports nothing), in display order
    return shrinker;
}

void BandShrinker::setTarget(int width, int height) {
    const bool none = width < 1 || height < 1;
    target_.store(none ? 0 : std::uint64_t(std::uint32_t(width)) << 32 | std::uint32_t(height),
                  std::memory_order_relaxed);
}

int BandShrinker::getBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
    const int got = avcodec_default_get_buffer2(context, frame, flags);
    if (got >= 0)
        static_cast<BandShrinker*>(context->opaque)->wrap(*context, *frame);
    return got;
}

void BandShrinker::wrap(const AVCodecContext& context, AVFrame& frame) {
    const std::uint64_t target = target_.load(std::memory_order_relaxed);
    if (target == 0 || frame.buf[0] == nullptr || frame.data[0] != frame.buf[0]->data)
        return;
    // The frame holds the coded size here; it comes out at the context's.
    const int box =
        pictureBoxFor(frame.format, context.width, context.height, int(target >> 32), int(target & 0xffffffffu));
    if (box == 1)
        return;
    Picture* picture = nullptr;
    for (Picture& candidate : *pictures_) {
        bool unused = false;
        if (candidate.used.compare_exchange_strong(unused, true, std::memory_order_acquire)) {
            picture = &candidate;
            break;
        }
    }
    if (picture == nullptr)
        return;
    const int outWidth = (context.width + box - 1) / box, outHeight = (context.height + box - 1) / box;
    ffmpeg::FramePtr& shrunk = picture->shrunk;
    if (shrunk == nullptr || shrunk->width != outWidth || shrunk->height != outHeight) {
        shrunk.reset(av_frame_alloc());
        if (shrunk != nullptr) {
            shrunk->format = AV_PIX_FMT_YUV444P;
            shrunk->width = outWidth;
            shrunk->height = outHeight;
            if (av_frame_get_buffer(shrunk.get(), 0) < 0)
                shrunk.reset();
        }
    }
    AVBufferRef* wrapper =
        shrunk == nullptr ? nullptr : av_buffer_create(frame.buf[0]->data, frame.buf[0]->size, release, picture, 0);
    if (wrapper == nullptr) {
        picture->used.store(false, std::memory_order_release);
        return;
    }
    for (int p = 0; p < 3; ++p) {
        picture->planes[p] = frame.data[p];
        picture->strides[p] = frame.linesize[p];
    }
    picture->format = frame.format;
    picture->width = context.width;
    picture->height = context.height;
    picture->box = box;
    picture->rows = outHeight;
    picture->finalRows.store(0, std::memory_order_relaxed);
    picture->done.store(0, std::memory_order_relaxed);
    picture->owner = shared_from_this();
    picture->pooled = frame.buf[0];
    frame.buf[0] = wrapper;
}

void BandShrinker::release(void* opaque, std::uint8_t*) {
    auto* picture = static_cast<Picture*>(opaque);
    av_buffer_unref(&picture->pooled);
    // The last buffer of a closed decoder takes the shrinker, and this picture, with it.
    const std::shared_ptr<BandShrinker> owner = std::move(picture->owner);
    picture->used.store(false, std::memory_order_release);
}

BandShrinker::Picture* BandShrinker::pictureOf(const AVBufferRef* buffer) {
    if (buffer == nullptr)
        return nullptr;
    // Only this shrinker's wrappers have one of its pictures as their opaque.
    auto* opaque = static_cast<Picture*>(av_buffer_get_opaque(buffer));
    Picture* first = pictures_->data();
    if (std::less<Picture*>()(opaque, first) || !std::less<Picture*>()(opaque, first + kBandedPictures))
        return nullptr;
    return opaque;
}

void BandShrinker::band(AVCodecContext* context, const AVFrame* source, int*, int y, int, int height) {
    Picture* picture =
        source == nullptr ? nullptr : static_cast<BandShrinker*>(context->opaque)->pictureOf(source->buf[0]);
    if (picture != nullptr && source->data[0] == picture->planes[0])
        picture->average(y, height);
}

void BandShrinker::finish(AVFrame& frame) {
    Picture* picture = pictureOf(frame.buf[0]);
    if (picture == nullptr)
        return;
    const int done = picture->done.load(std::memory_order_acquire);
    if (done != picture->rows || frame.decode_error_flags != 0 || (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0 ||
        frame.format != picture->format || frame.width != picture->width || frame.height != picture->height)
        return;
    for (int p = 0; p < 3; ++p)
        if (frame.data[p] != picture->planes[p] || frame.linesize[p] != picture->strides[p])
            return;
    auto* carried = new (std::nothrow) Carried{av_buffer_ref(frame.buf[0]), picture->box, picture->shrunk.get()};
    if (carried == nullptr || carried->picture == nullptr) {
        if (carried != nullptr)
            dropCarried(nullptr, reinterpret_cast<std::uint8_t*>(carried));
        return;
    }
    AVBufferRef* ref = av_buffer_create(reinterpret_cast<std::uint8_t*>(carried), sizeof(Carried), dropCarried,
                                        const_cast<char*>(&kCarriedTag), AV_BUFFER_FLAG_READONLY);
    if (ref == nullptr) {
        dropCarried(nullptr, reinterpret_cast<std::uint8_t*>(carried));
        return;
    }
    av_buffer_unref(&frame.opaque_ref);
    frame.opaque_ref = ref;
    carried_.fetch_add(1, std::memory_order_relaxed);
}

const AVFrame* bandShrunkPlanes(const AVFrame& frame, int box) {
    const AVBufferRef* ref = frame.opaque_ref;
    if (ref == nullptr || av_buffer_get_opaque(ref) != &kCarriedTag || ref->size != sizeof(Carried))
        return nullptr;
    const auto* carried = reinterpret_cast<const Carried*>(ref->data);
    return carried->box == box ? carried->planes : nullptr;
}

}  // namespace morvel::video_detail
