// Surface 0: the window image kept in an XImage in the window's own pixel layout, changed
// rectangles copied in and put. With MIT-SHM the image is a shared segment the server reads
// directly; the next write waits for the server's completion of the last put, the X11
// counterpart of a GPU still reading its texture. Without it (a remote display) XPutImage
// sends the pixels down the connection.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/internal/PixelLayout.h"
#include "framework/gui/x11/internal/ViewBackend.h"

namespace morvel::x11 {

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class SoftwareBackend final : public ViewBackend, public NativeFramePresenter {
public:
    SoftwareBackend(::Display* d, const SurfaceTarget& target, bool useShm, int completionEvent)
        : d_(d), target_(target), useShm_(useShm), completionEvent_(completionEvent) {
        gc_ = XCreateGC(d_, target_.window, 0, nullptr);
    }

    ~SoftwareBackend() override {
        waitForCompletion();
        releaseImage();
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
        if (useShm_ && event.type == completionEvent_)
            inFlight_ = false;
    }

    // ---- NativeFramePresenter ----
    bool presentFrame(const Image& frame, std::span<const Rectangle<int>> changed) override {
        if (!frame.isARGB() || frame.getWidth() <= 0 || frame.getHeight() <= 0)
            return false;
        const auto start = Clock::now();
        bool full = false;
        if (image_ == nullptr || image_->width != frame.getWidth() || image_->height != frame.getHeight()) {
            waitForCompletion();
            releaseImage();
            if (!makeImage(frame.getWidth(), frame.getHeight()))
                return false;
            full = true;
        }
        waitForCompletion();

        const Image::BitmapData pixels = frame.getBitmapDataForReading();
        const Rectangle<int> bounds = frame.getBounds();
        puts_.clear();
        std::uint64_t uploaded = 0;
        const auto copyIn = [&](const Rectangle<int>& r) {
            for (int y = r.y; y < r.y + r.height; ++y)
                copyRow(layout_, reinterpret_cast<const std::uint32_t*>(pixels.getPixelPointer(r.x, y)),
                        reinterpret_cast<std::uint8_t*>(image_->data) + std::ptrdiff_t(y) * image_->bytes_per_line +
                            std::ptrdiff_t(r.x) * (image_->bits_per_pixel / 8),
                        r.width);
            if (captureEnabled_)
                copyToCapture(pixels, r);
            uploaded += std::uint64_t(r.width) * std::uint64_t(r.height);
            puts_.push_back(r);
        };
        if (full) {
            copyIn(bounds);
        } else {
            for (const Rectangle<int>& r : changed)
                if (const Rectangle<int> clipped = r.getIntersection(bounds); !clipped.isEmpty())
                    copyIn(clipped);
        }
        stats_.pixelsUploaded = uploaded;
        stats_.uploadSeconds = secondsSince(start);
        captureValid_ = captureEnabled_;
        put();
        return true;
    }

    void presentAgain() override {
        // The server keeps no window contents: an exposure puts the whole image again.
        if (image_ == nullptr)
            return;
        waitForCompletion();
        stats_.pixelsUploaded = 0;
        stats_.uploadSeconds = 0.0;
        puts_.assign(1, Rectangle<int>{0, 0, image_->width, image_->height});
        put();
    }

    PresenterStats stats() const override { return stats_; }
    const char* name() const override { return useShm_ ? "XShm" : "XPutImage"; }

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

private:
    bool makeImage(int width, int height) {
        if (useShm_) {
            image_ = XShmCreateImage(d_, target_.visual, unsigned(target_.depth), ZPixmap, nullptr, &shm_,
                                     unsigned(width), unsigned(height));
            if (image_ != nullptr) {
                const std::size_t bytes = std::size_t(image_->bytes_per_line) * std::size_t(height);
                shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
                shm_.shmaddr =
                    shm_.shmid >= 0 ? static_cast<char*>(shmat(shm_.shmid, nullptr, 0)) : reinterpret_cast<char*>(-1);
                shm_.readOnly = False;
                Display& x = Display::get();
                const std::uint64_t errors = x.errorCount();
                bool attached = shm_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d_, &shm_);
                if (attached) {
                    XSync(d_, False);
                    attached = x.errorCount() == errors;
                }
                // Marked for removal at once: the segment goes when both sides detach, even
                // if this process dies.
                if (shm_.shmid >= 0)
                    shmctl(shm_.shmid, IPC_RMID, nullptr);
                if (attached) {
                    image_->data = shm_.shmaddr;
                    attachedShm_ = true;
                } else {
                    if (shm_.shmaddr != reinterpret_cast<char*>(-1))
                        shmdt(shm_.shmaddr);
                    shm_ = {};
                    image_->data = nullptr;
                    XDestroyImage(image_);
                    image_ = nullptr;
                    useShm_ = false;  // a server that refuses the segment gets XPutImage
                }
            }
        }
        if (image_ == nullptr) {
            image_ = XCreateImage(d_, target_.visual, unsigned(target_.depth), ZPixmap, 0, nullptr, unsigned(width),
                                  unsigned(height), 32, 0);
            if (image_ == nullptr)
                return false;
            heap_.assign(std::size_t(image_->bytes_per_line) * std::size_t(height), 0);
            image_->data = reinterpret_cast<char*>(heap_.data());
        }
        layout_.bitsPerPixel = image_->bits_per_pixel;
        layout_.lsbFirst = image_->byte_order == LSBFirst;
        layout_.redMask = std::uint32_t(image_->red_mask);
        layout_.greenMask = std::uint32_t(image_->green_mask);
        layout_.blueMask = std::uint32_t(image_->blue_mask);
        layout_.hasAlpha = target_.depth == 32;
        if (!layout_.isSupported()) {
            releaseImage();
            return false;
        }
        if (captureEnabled_)
            capture_ = Image(Image::ARGB, width, height, true);
        return true;
    }

    void releaseImage() {
        if (image_ == nullptr)
            return;
        if (attachedShm_) {
            XShmDetach(d_, &shm_);
            XSync(d_, False);
            shmdt(shm_.shmaddr);
            shm_ = {};
            attachedShm_ = false;
        }
        image_->data = nullptr;  // ours, not Xlib's to free
        XDestroyImage(image_);
        image_ = nullptr;
        heap_.clear();
    }

    void waitForCompletion() {
        if (!inFlight_)
            return;
        const auto start = Clock::now();
        XEvent event;
        const ::Window window = target_.window;
        const int type = completionEvent_;
        Display::get().waitForEvent(
            [window, type](const XEvent& e) { return e.type == type && e.xany.window == window; }, event,
            kShmCompletionTimeoutMs);
        // Given up after the time-out too: a server that lost the event must not stall us.
        inFlight_ = false;
        waitSeconds_ += secondsSince(start);
    }

    void put() {
        const auto start = Clock::now();
        for (std::size_t i = 0; i < puts_.size(); ++i) {
            const Rectangle<int>& r = puts_[i];
            if (useShm_)
                XShmPutImage(d_, target_.window, gc_, image_, r.x, r.y, r.x, r.y, unsigned(r.width), unsigned(r.height),
                             i + 1 == puts_.size() ? True : False);
            else
                XPutImage(d_, target_.window, gc_, image_, r.x, r.y, r.x, r.y, unsigned(r.width), unsigned(r.height));
        }
        inFlight_ = useShm_ && !puts_.empty();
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
    bool useShm_;
    int completionEvent_;
    GC gc_ = nullptr;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
    bool attachedShm_ = false;
    std::vector<std::uint8_t> heap_;
    PixelLayout layout_;
    std::vector<Rectangle<int>> puts_;
    bool inFlight_ = false;
    bool transparent_ = false;
    double waitSeconds_ = 0.0;
    PresenterStats stats_;
    bool captureEnabled_ = false, captureValid_ = false;
    Image capture_;
};

}  // namespace

std::unique_ptr<ViewBackend> createSoftwareBackend(const SurfaceTarget& target, bool allowShm) {
    ::Display* d = Display::get().handle();
    if (d == nullptr || target.window == 0 || target.visual == nullptr)
        return nullptr;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    const bool shm = allowShm && XShmQueryExtension(d) && XShmQueryVersion(d, &major, &minor, &pixmaps);
    return std::make_unique<SoftwareBackend>(d, target, shm, shm ? XShmGetEventBase(d) + ShmCompletion : -1);
}

std::unique_ptr<ViewBackend> ViewBackend::create(NativeSurface surface, const SurfaceTarget& target) {
    if (surface == NativeSurface::openGL)
        if (auto egl = createEglBackend(target))
            return egl;
    return createSoftwareBackend(target);
}

}  // namespace morvel::x11
