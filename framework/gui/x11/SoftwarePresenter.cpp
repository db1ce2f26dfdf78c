// Surface 0: the window image kept in an XImage in the window's own pixel layout, changed
// rectangles copied in and put. With MIT-SHM the images are two shared segments the server
// reads directly, written in turn, so that one frame is copied in while the server still
// reads the one before; a segment is written again only after the server's completion of its
// last put, the X11 counterpart of a GPU still reading its texture; a closed window's segments
// serve the next one. The first frame of a size goes up from an ordinary image by XPutImage
// even so: it is put whole anyway, ordinary memory paints faster than a fresh segment's, and
// no attach round trip stands before it; the segments take that picture at the second frame
// (a live resize, a new size every frame, makes none). Without MIT-SHM (a remote
// display) XPutImage sends the pixels down the connection. Where the layout is our own ARGB
// word, the image due is lent to the renderer to paint in place, and nothing is copied. A new
// frame the renderer knows to be one opaque colour is filled by the server (XFillRectangle)
// instead of read from the image: nothing to copy, and the segment stays in our cache.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/internal/PixelLayout.h"
#include "framework/gui/x11/internal/ShmSegments.h"
#include "framework/gui/x11/internal/ViewBackend.h"

namespace morvel::x11 {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class SoftwareBackend final : public ViewBackend, public NativeFramePresenter {
public:
    SoftwareBackend(::Display* d, const SurfaceTarget& target, bool allowShm)
        : d_(d), target_(target), useShm_(allowShm) {
        gc_ = XCreateGC(d_, target_.window, 0, nullptr);
    }

    ~SoftwareBackend() override {
        releaseImages();
        XFreeGC(d_, gc_);
    }

    // ---- ViewBackend ----
    NativeSurface surface() const override { return NativeSurface::software; }
    void setTransparent(bool transparent) override { transparent_ = transparent; }
    bool isOpaque() const override { return !transparent_; }
    void beginFrame(bool) override { waitSeconds_ = 0.0; }
    void endFrame() override {}
    NativeFramePresenter* presenter() override { return this; }
    bool frameWaitedForDisplay() const override { return waitSeconds_ > kDisplayWaitSkipSeconds; }
    void handleEvent(const XEvent& event) override {
        if (!useShm_ || event.type != completionEvent_)
            return;
        const ShmSeg done = reinterpret_cast<const XShmCompletionEvent&>(event).shmseg;
        for (Buffer& b : buffers_)
            if (b.attached && b.segment.info.shmseg == done)
                b.inFlight = false;
    }
    void presentExposed(std::span<const Rectangle<int>> areas) override {
        // Only a presented frame: a new image, or a segment kept from another window, holds
        // nothing of this one.
        if (count_ == 0 || buffers_[last_].blank)
            return;
        Buffer& latest = buffers_[last_];
        waitForCompletion(latest);
        stats_.pixelsUploaded = 0;
        stats_.uploadSeconds = 0.0;
        puts_.clear();
        const Rectangle<int> whole{0, 0, latest.image->width, latest.image->height};
        for (const Rectangle<int>& r : areas)
            if (const Rectangle<int> clipped = r.getIntersection(whole); !clipped.isEmpty())
                puts_.push_back(clipped);
        mergeIfMany(puts_);
        put(latest, false);
    }
    bool repaintsExposureOf(unsigned long serial) const override {
        return wholePutSerial_ != 0 && serial < wholePutSerial_;
    }
    void holdPresents() override { held_ = true; }
    void releasePresents() override {
        held_ = false;
        if (const int held = std::exchange(heldPut_, -1); held >= 0 && held < count_)
            put(buffers_[held], heldFill_);
    }

    // ---- NativeFramePresenter ----
    InPlaceFrame frameToPaint(int width, int height, std::span<const Rectangle<int>> repainted) override {
        if (width <= 0 || height <= 0 || !ensureImages(width, height))
            return {};
        Buffer& target = buffers_[next_];
        if (target.frame.isNull())
            return {};
        waitForCompletion(target);
        target.oneColour.reset();  // painted anew
        const auto start = Clock::now();
        const bool holdsLastFrame = catchUp(target, repainted);
        catchUpSeconds_ = secondsSince(start);
        return {target.frame, holdsLastFrame};
    }

    bool presentFrame(const Image& frame, std::span<const Rectangle<int>> changed) override {
        return present(frame, changed, std::nullopt);
    }

    bool presentOneColourFrame(const Image& frame, Colour colour) override {
        const Rectangle<int> whole = frame.getBounds();
        // Only a frame painted in place: the display's fill then matches what the segment holds.
        if (transparent_ || count_ == 0 || frame.getData() != buffers_[next_].frame.getData())
            return present(frame, {&whole, 1}, std::nullopt);
        const std::uint32_t rgb = layout_.redMask | layout_.greenMask | layout_.blueMask;
        return present(frame, {&whole, 1}, colour.getARGB() & (layout_.hasAlpha ? 0xFFFFFFFFu : rgb));
    }

    PresenterStats stats() const override { return stats_; }
    const char* name() const override { return useShm_ && serverHasShm(d_) ? "XShm" : "XPutImage"; }

    void setCaptureEnabled(bool enabled) override {
        captureEnabled_ = enabled;
        if (!enabled) {
            capture_ = Image();
            captureValid_ = false;
        }
    }

    Image capturePresentedFrame() override {
        if (!captureEnabled_ || !captureValid_ || capture_.isNull())
            return Image();
        return capture_.createCopy();
    }

    void presentAgain() override {
        // The server keeps no window contents: the whole image again.
        if (count_ != 0) {
            const Rectangle<int> whole{0, 0, buffers_[last_].image->width, buffers_[last_].image->height};
            presentExposed({&whole, 1});
        }
    }

private:
    // Presents a frame; with a pixel value, the frame is all that pixel and the server fills
    // the window with it instead of reading the image.
    bool present(const Image& frame, std::span<const Rectangle<int>> changed, std::optional<unsigned long> fill) {
        if (!frame.isARGB() || frame.getWidth() <= 0 || frame.getHeight() <= 0)
            return false;
        const auto start = Clock::now();
        if (!ensureImages(frame.getWidth(), frame.getHeight()))
            return false;
        Buffer& target = buffers_[next_];
        waitForCompletion(target);

        const Image::BitmapData pixels = frame.getBitmapDataForReading();
        const Rectangle<int> bounds = frame.getBounds();
        puts_.clear();
        if (putWhole_) {
            puts_.push_back(bounds);
            putWhole_ = false;
        } else {
            for (const Rectangle<int>& r : changed)
                if (const Rectangle<int> clipped = r.getIntersection(bounds); !clipped.isEmpty())
                    puts_.push_back(clipped);
        }
        // The buffer also takes what the other one was given since this one was last written,
        // so that it holds the whole frame.
        const bool inPlace = frame.getData() == target.frame.getData();
        if (inPlace) {
            catchUp(target, puts_);  // done already when the frame was lent
        } else if (target.blank) {
            copyIn(target, pixels, bounds);
        } else {
            for (const Rectangle<int>& r : puts_)
                copyIn(target, pixels, r);
            for (const Rectangle<int>& r : target.behind)
                if (std::none_of(puts_.begin(), puts_.end(), [&r](const Rectangle<int>& p) { return p.contains(r); }))
                    copyIn(target, pixels, r);
        }
        target.blank = false;
        target.behind.clear();
        target.oneColour = fill;
        for (Buffer& other : buffers_)
            if (&other != &target && !other.blank)
                markBehind(other, puts_);

        std::uint64_t uploaded = 0;
        for (const Rectangle<int>& r : puts_) {
            if (captureEnabled_)
                copyToCapture(pixels, r);
            uploaded += std::uint64_t(r.width) * std::uint64_t(r.height);
        }
        stats_.pixelsUploaded = fill ? 0 : uploaded;  // what was put; a segment's catching up is not counted
        stats_.pixelsFilled = fill ? uploaded : 0;
        stats_.uploadSeconds = secondsSince(start) + (inPlace ? catchUpSeconds_ : 0.0);
        catchUpSeconds_ = 0.0;
        captureValid_ = captureEnabled_;
        put(target, true);
        last_ = next_;
        next_ = (next_ + 1) % count_;
        return true;
    }

    // One window image. With shared memory there are two, written in turn: one is filled
    // while the server still reads the other.
    struct Buffer {
        XImage* image = nullptr;
        ShmSegment segment;  // its info is the image's, for as long as the image lives
        bool attached = false;
        bool inFlight = false;
        bool blank = true;                       // never written: takes the whole frame first
        std::optional<unsigned long> oneColour;  // the pixel every pixel holds, when known
        std::vector<Rectangle<int>> behind;      // what the other buffer was given since this one's last write
        std::vector<std::uint8_t> heap;          // XPutImage's pixels in another layout
        Image frame;                             // the pixels, when the layout is our ARGB word
    };
    static constexpr int kShmBuffers = 2;
    // More rectangles behind (or exposed) than this are merged into their bounds.
    static constexpr std::size_t kMaxRectangles = 32;

    // The images of a new size: with MIT-SHM an ordinary one until its first frame is up.
    bool makeImages(int width, int height) {
        if (!makeHeapImage(buffers_[0], width, height))
            return false;
        count_ = 1;
        const XImage& image = *buffers_[0].image;
        layout_.bitsPerPixel = image.bits_per_pixel;
        layout_.lsbFirst = image.byte_order == LSBFirst;
        layout_.redMask = std::uint32_t(image.red_mask);
        layout_.greenMask = std::uint32_t(image.green_mask);
        layout_.blueMask = std::uint32_t(image.blue_mask);
        layout_.hasAlpha = target_.depth == 32;
        if (!layout_.isSupported() || !givePixels(buffers_[0])) {
            releaseImages();
            return false;
        }
        next_ = last_ = 0;
        putWhole_ = true;
        if (captureEnabled_)
            capture_ = Image(Image::ARGB, width, height, true);
        return true;
    }

    // The ordinary image holds the window's picture: it goes into the first segment, and the
    // segments serve from now on. A server without the extension, or that refuses the
    // segments, keeps the ordinary image. The extension is asked about only now: its round
    // trips stand before no first frame.
    void makeSegments() {
        if (!serverHasShm(d_)) {
            useShm_ = false;
            return;
        }
        completionEvent_ = XShmGetEventBase(d_) + ShmCompletion;
        Buffer heap = std::exchange(buffers_[0], Buffer{});
        const int width = heap.image->width, height = heap.image->height;
        int made = 0;
        while (made < kShmBuffers && makeShmImage(buffers_[made], width, height))
            ++made;
        if (made == 0) {
            useShm_ = false;
            buffers_[0] = std::move(heap);
            return;
        }
        copyBetween(heap, buffers_[0], {0, 0, width, height});
        buffers_[0].blank = false;
        buffers_[0].oneColour = heap.oneColour;
        if (layout_.isDirect())
            for (int i = 0; i < made; ++i)
                buffers_[i].frame = Image::wrapping(Image::ARGB, width, height, buffers_[i].image->bytes_per_line,
                                                    reinterpret_cast<std::uint8_t*>(buffers_[i].image->data));
        release(heap);
        count_ = made;
        last_ = 0;
        next_ = 1 % made;
    }

    bool makeShmImage(Buffer& b, int width, int height) {
        b.image = XShmCreateImage(d_, target_.visual, unsigned(target_.depth), ZPixmap, nullptr, &b.segment.info,
                                  unsigned(width), unsigned(height));
        if (b.image == nullptr)
            return false;
        const std::size_t bytes = std::size_t(b.image->bytes_per_line) * std::size_t(height);
        const std::optional<ShmSegment> segment = takeShmSegment(d_, bytes);
        if (!segment) {
            XDestroyImage(b.image);
            b = Buffer{};
            return false;
        }
        b.segment = *segment;
        b.image->data = b.segment.info.shmaddr;
        b.attached = true;
        return true;
    }

    bool makeHeapImage(Buffer& b, int width, int height) {
        b.image = XCreateImage(d_, target_.visual, unsigned(target_.depth), ZPixmap, 0, nullptr, unsigned(width),
                               unsigned(height), 32, 0);
        return b.image != nullptr;
    }

    // An ordinary image's pixels: an image of our own where the layout is our ARGB word, so
    // that a frame still held when the buffer goes keeps its memory without a copy.
    bool givePixels(Buffer& b) {
        XImage& image = *b.image;
        if (layout_.isDirect() && image.bytes_per_line == image.width * 4) {
            b.frame = Image(Image::ARGB, image.width, image.height, true);
            image.data = reinterpret_cast<char*>(b.frame.getBitmapDataForReading().data);
        } else {
            b.heap.assign(std::size_t(image.bytes_per_line) * std::size_t(image.height), 0);
            image.data = reinterpret_cast<char*>(b.heap.data());
        }
        return image.data != nullptr;
    }

    bool ensureImages(int width, int height) {
        if (count_ == 0 || buffers_[0].image->width != width || buffers_[0].image->height != height) {
            releaseImages();
            return makeImages(width, height);
        }
        // The ordinary image of the size goes once its frame is up.
        if (useShm_ && !buffers_[0].attached && !buffers_[0].blank)
            makeSegments();
        return true;
    }

    void releaseImages() {
        heldPut_ = -1;
        for (int i = 0; i < count_; ++i)
            release(buffers_[i]);
        count_ = 0;
    }

    void release(Buffer& b) {
        waitForCompletion(b);
        // A lent segment still held elsewhere moves to a copy; if even that fails, the segment
        // is kept rather than pulled from under it. An ordinary image's memory is its frame's.
        const bool keepMemory = b.frame.getReferenceCount() > 1 && !b.frame.detachFromOutsideMemory();
        b.frame = Image();
        if (b.attached && !keepMemory)
            giveBackShmSegment(d_, b.segment);
        else if (b.attached)
            XShmDetach(d_, &b.segment.info);
        b.image->data = nullptr;  // ours, not Xlib's to free
        XDestroyImage(b.image);
        b = Buffer{};
    }

    void copyIn(Buffer& b, const Image::BitmapData& pixels, const Rectangle<int>& r) {
        XImage& image = *b.image;
        for (int y = r.y; y < r.y + r.height; ++y)
            copyRow(layout_, reinterpret_cast<const std::uint32_t*>(pixels.getPixelPointer(r.x, y)),
                    reinterpret_cast<std::uint8_t*>(image.data) + std::ptrdiff_t(y) * image.bytes_per_line +
                        std::ptrdiff_t(r.x) * (image.bits_per_pixel / 8),
                    r.width);
    }

    // Brings a buffer up to the last presented frame, from the other one, except inside the
    // rectangles the caller is about to replace whole; false when there is no presented frame
    // of this size to take.
    bool catchUp(Buffer& target, std::span<const Rectangle<int>> covered) {
        const Buffer* latest = nullptr;
        for (int i = 0; i < count_; ++i)
            if (&buffers_[i] != &target && !buffers_[i].blank)
                latest = &buffers_[i];
        const Rectangle<int> whole{0, 0, target.image->width, target.image->height};
        const auto isCovered = [covered](const Rectangle<int>& r) {
            return std::any_of(covered.begin(), covered.end(), [&r](const Rectangle<int>& c) { return c.contains(r); });
        };
        if (target.blank) {
            if (latest == nullptr)
                return false;
            if (!isCovered(whole))
                copyBetween(*latest, target, whole);
        } else if (latest != nullptr) {
            for (const Rectangle<int>& r : target.behind)
                if (!isCovered(r))
                    copyBetween(*latest, target, r);
        }
        target.blank = false;
        target.behind.clear();
        return true;
    }

    // Both buffers are in the window's layout; their rows may be padded apart.
    static void copyBetween(const Buffer& from, Buffer& to, const Rectangle<int>& r) {
        const std::ptrdiff_t pixel = to.image->bits_per_pixel / 8;
        const std::ptrdiff_t fromStride = from.image->bytes_per_line, toStride = to.image->bytes_per_line;
        const char* src = from.image->data + std::ptrdiff_t(r.y) * fromStride + std::ptrdiff_t(r.x) * pixel;
        char* dst = to.image->data + std::ptrdiff_t(r.y) * toStride + std::ptrdiff_t(r.x) * pixel;
        if (r.x == 0 && fromStride == toStride && std::ptrdiff_t(r.width) * pixel == toStride) {
            std::memcpy(dst, src, std::size_t(toStride) * std::size_t(r.height));
            return;
        }
        for (int y = 0; y < r.height; ++y, src += fromStride, dst += toStride)
            std::memcpy(dst, src, std::size_t(r.width) * std::size_t(pixel));
    }

    static void markBehind(Buffer& b, const std::vector<Rectangle<int>>& given) {
        b.behind.insert(b.behind.end(), given.begin(), given.end());
        mergeIfMany(b.behind);
    }

    static void mergeIfMany(std::vector<Rectangle<int>>& rectangles) {
        if (rectangles.size() <= kMaxRectangles)
            return;
        Rectangle<int> all = rectangles.front();
        for (const Rectangle<int>& r : rectangles)
            all = all.getUnion(r);
        rectangles.assign(1, all);
    }

    void waitForCompletion(Buffer& b) {
        if (!b.inFlight)
            return;
        const auto start = Clock::now();
        XEvent event;
        const ::Window window = target_.window;
        const int type = completionEvent_;
        const ShmSeg segment = b.segment.info.shmseg;
        Display::get().waitForEvent(
            [window, type, segment](const XEvent& e) {
                return e.type == type && e.xany.window == window &&
                       reinterpret_cast<const XShmCompletionEvent&>(e).shmseg == segment;
            },
            event, kShmCompletionTimeoutMs);
        // Given up after the time-out too: a server that lost the event must not stall us.
        b.inFlight = false;
        waitSeconds_ += secondsSince(start);
    }

    // A new frame of one colour is filled by the server; exposures are put back from the
    // image, as any other frame's.
    void put(Buffer& b, bool newFrame) {
        if (held_) {
            heldPut_ = int(&b - buffers_);
            heldFill_ = newFrame;
            return;
        }
        const std::optional<unsigned long> fill = newFrame ? b.oneColour : std::nullopt;
        const auto start = Clock::now();
        const XImage& image = *b.image;
        if (puts_.size() == 1 && puts_.front() == Rectangle<int>{0, 0, image.width, image.height})
            wholePutSerial_ = NextRequest(d_);
        if (fill)
            XSetForeground(d_, gc_, *fill);
        for (std::size_t i = 0; i < puts_.size(); ++i) {
            const Rectangle<int>& r = puts_[i];
            if (fill)
                XFillRectangle(d_, target_.window, gc_, r.x, r.y, unsigned(r.width), unsigned(r.height));
            else if (b.attached)
                XShmPutImage(d_, target_.window, gc_, b.image, r.x, r.y, r.x, r.y, unsigned(r.width),
                             unsigned(r.height), i + 1 == puts_.size() ? True : False);
            else
                XPutImage(d_, target_.window, gc_, b.image, r.x, r.y, r.x, r.y, unsigned(r.width), unsigned(r.height));
        }
        b.inFlight = b.attached && !fill && !puts_.empty();
        XFlush(d_);
        stats_.presentSeconds = secondsSince(start);
        ++stats_.framesPresented;
    }

    void copyToCapture(const Image::BitmapData& pixels, const Rectangle<int>& r) {
        if (capture_.isNull() || capture_.getWidth() != pixels.width || capture_.getHeight() != pixels.height)
            capture_ = Image(Image::ARGB, pixels.width, pixels.height, true);
        const Image::BitmapData out = capture_.getBitmapData();
        if (out.data == nullptr)
            return;
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memcpy(out.getPixelPointer(r.x, y), pixels.getPixelPointer(r.x, y), std::size_t(r.width) * 4);
    }

    ::Display* d_;
    SurfaceTarget target_;
    bool useShm_;               // until the server is found without MIT-SHM or refuses it
    int completionEvent_ = -1;  // known once the extension is asked about
    GC gc_ = nullptr;
    Buffer buffers_[kShmBuffers];
    int count_ = 0;            // buffers made for the current size
    int next_ = 0, last_ = 0;  // the buffer written next, and the one put last
    bool putWhole_ = false;    // the first frame of a size is put whole, whatever changed
    PixelLayout layout_;
    std::vector<Rectangle<int>> puts_;
    bool transparent_ = false;
    double waitSeconds_ = 0.0;
    double catchUpSeconds_ = 0.0;  // of the frame lent last
    PresenterStats stats_;
    bool captureEnabled_ = false, captureValid_ = false;
    Image capture_;
    bool held_ = false;
    int heldPut_ = -1;                  // the buffer whose put waits for the release
    bool heldFill_ = false;             // and whether it is a new frame's
    unsigned long wholePutSerial_ = 0;  // the request that last put the whole image
};

}  // namespace

std::unique_ptr<ViewBackend> createSoftwareBackend(const SurfaceTarget& target, bool allowShm) {
    ::Display* d = Display::get().handle();
    if (d == nullptr || target.window == 0 || target.visual == nullptr)
        return nullptr;
    return std::make_unique<SoftwareBackend>(d, target, allowShm);
}

std::unique_ptr<ViewBackend> ViewBackend::create(NativeSurface surface, const SurfaceTarget& target) {
    if (surface == NativeSurface::openGL)
        if (auto egl = createEglBackend(target))
            return egl;
    return createSoftwareBackend(target);
}

}  // namespace morvel::x11
