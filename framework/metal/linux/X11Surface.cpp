// The child window is made and moved on the message thread through the GUI's connection; its
// EGL surface lives on the GPU thread, on the device's own connection. The render thread draws
// each frame into one of three textures and hands the GPU thread a blit and a swap (interval
// 0: that thread serves every caller and must never wait for the display).
#include "framework/metal/linux/internal/X11Surface.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "framework/metal/Device.h"
#include "framework/metal/internal/GpuAccess.h"
#include "framework/metal/linux/GpuCommands.h"
#include "framework/metal/linux/GpuDevice.h"
#include "framework/metal/linux/GpuTexture.h"
#include "framework/opengl/GLFunctions.h"
#include "framework/opengl/linux/EglContext.h"

// Xlib last: its macros (Status among them) would break the headers above.
#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/Platform.h"

#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

namespace morvel::metal::native_view {

namespace {

constexpr auto kPacing = std::chrono::microseconds(8300);
constexpr int kDrawables = 3;

int toPixels(int points, float scale) {
    return std::max(1, int(std::lround(double(points) * double(scale))));
}

// The server clears an exposed window: each exposure asks for a frame again.
class X11Surface final : public Surface, public x11::EventTarget {
public:
    X11Surface(::Display* display, ::Window parent, int x, int y, int width, int height, MetalView::Renderer* renderer,
               bool continuous)
        : display_(display), renderer_(renderer), continuous_(continuous) {
        scale_ = std::max(x11::desktopScale(), 0.01f);
        XWindowAttributes parentAttributes{};
        XGetWindowAttributes(display_, parent, &parentAttributes);
        visualId_ = parentAttributes.visual != nullptr ? XVisualIDFromVisual(parentAttributes.visual) : 0;
        XSetWindowAttributes attributes{};
        attributes.background_pixel = BlackPixel(display_, DefaultScreen(display_));
        window_ = XCreateWindow(display_, parent, toPixels(x, scale_), toPixels(y, scale_), toPixels(width, scale_),
                                toPixels(height, scale_), 0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel,
                                &attributes);
        // Clicks fall through to the window and thus to the component tree.
        const XserverRegion empty = XFixesCreateRegion(display_, nullptr, 0);
        XFixesSetWindowShapeRegion(display_, window_, ShapeInput, 0, 0, empty);
        XFixesDestroyRegion(display_, empty);
        XSelectInput(display_, window_, ExposureMask);
        x11::Display::get().setOwner(window_, this);
        XMapWindow(display_, window_);
        // The device's own connection must find the window.
        XSync(display_, False);
        measure(width, height);
        thread_ = std::thread([this] { run(); });
    }

    ~X11Surface() override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopRequested_ = true;
        }
        wake_.notify_all();
        thread_.join();
        x11::Display::get().setOwner(window_, nullptr);
        if (x11::Display::get().openHandle() == display_) {
            XDestroyWindow(display_, window_);
            XFlush(display_);
        }
    }

    void setBounds(int x, int y, int width, int height) override {
        if (x11::Display::get().openHandle() == display_) {
            XMoveResizeWindow(display_, window_, toPixels(x, scale_), toPixels(y, scale_), toPixels(width, scale_),
                              toPixels(height, scale_));
            XFlush(display_);
        }
        measure(width, height);
        requestFrame();
    }

    void setVisible(bool visible) override {
        if (x11::Display::get().openHandle() == display_) {
            if (visible)
                XMapWindow(display_, window_);
            else
                XUnmapWindow(display_, window_);
            XFlush(display_);
        }
        hidden_ = !visible;
        if (visible)
            requestFrame();
    }

    void setContinuous(bool continuous) override {
        continuous_ = continuous;
        requestFrame();
    }

    void requestFrame() override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            frameRequested_ = true;
        }
        wake_.notify_all();
    }

    float scale() const override { return scale_; }

    void handleEvent(XEvent& event) override {
        if (event.type == Expose && event.xexpose.count == 0)
            requestFrame();
    }

private:
    void measure(int width, int height) {
        pixelWidth_ = toPixels(width, scale_);
        pixelHeight_ = toPixels(height, scale_);
    }

    // False when the thread is to stop.
    bool waitForFrame(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!continuous_ || hidden_) {
            wake_.wait(lock, [&] { return stopRequested_ || frameRequested_; });
            if (stopRequested_)
                return false;
            frameRequested_ = false;
            return true;
        }
        while (!stopRequested_ && std::chrono::steady_clock::now() < deadline)
            wake_.wait_until(lock, deadline);
        frameRequested_ = false;
        return !stopRequested_;
    }

    void run() {
        platform::GpuDevice* device = platform::GpuDevice::shared();
        device->run([&] {
            if (auto made = device->createWindowSurface(window_, visualId_); made.succeeded())
                eglSurface_ = made.takeValue();
            platform::GpuDevice::gl().glGenFramebuffers(1, &readFramebuffer_);
        });
        const ObjectRef queue = Device::getShared()->newCommandQueue();
        auto* commandQueue = objectAs<platform::CommandQueue>(queue);
        renderer_->metalViewStarted();
        auto deadline = std::chrono::steady_clock::now();
        int next = 0;
        while (waitForFrame(deadline)) {
            if (hidden_)
                continue;
            const auto start = std::chrono::steady_clock::now();
            const int width = pixelWidth_, height = pixelHeight_;
            Texture& drawable = drawables_[std::size_t(next)];
            next = (next + 1) % kDrawables;
            if (drawable.width != width || drawable.height != height)
                drawable = Texture::create(width, height, Texture::Usage::renderTarget, Texture::Format::bgra8Unorm);
            if (!drawable.isEmpty() && commandQueue != nullptr) {
                platform::GpuRef<platform::CommandBuffer> buffer = commandQueue->commandBuffer();
                Texture instead;
                const MetalView::Frame frame{drawable, buffer.get(), queue.get(), width, height, scale_, &instead};
                renderer_->renderMetal(frame);
                buffer->commit();
                present(*device, instead.isEmpty() ? drawable : instead);
            }
            deadline = std::max(start + kPacing, std::chrono::steady_clock::now());
        }
        renderer_->metalViewStopping();
        device->run([&] {
            platform::GpuDevice::gl().glDeleteFramebuffers(1, &readFramebuffer_);
            eglSurface_.reset();
        });
    }

    // Runs after the frame's committed work, on the GPU thread, in commit order.
    void present(platform::GpuDevice& device, const Texture& drawable) {
        auto* texture = objectAs<platform::GpuTexture>(drawable.handle);
        if (texture == nullptr)
            return;
        const int width = drawable.width, height = drawable.height;
        device.run([&] {
            if (eglSurface_ == nullptr || !device.makeCurrent(eglSurface_.get()))
                return;
            const gl::GLFunctions& gl = platform::GpuDevice::gl();
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
            gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name(), 0);
            gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            gl.glDisable(GL_SCISSOR_TEST);
            // Texture row 0 is the top; the window's row 0 is its bottom.
            gl.glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            if (!eglSurface_->swapBuffers())
                eglSurface_.reset();  // the window or its server is gone
            device.makeCurrent(nullptr);
        });
    }

    ::Display* display_;
    ::Window window_ = 0;
    unsigned long visualId_ = 0;
    MetalView::Renderer* renderer_;
    float scale_ = 1.0f;
    std::atomic<bool> continuous_;
    std::atomic<bool> hidden_{false};
    std::atomic<int> pixelWidth_{1}, pixelHeight_{1};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    bool frameRequested_ = true;  // the first frame at once
    std::array<Texture, kDrawables> drawables_;
    std::unique_ptr<platform::EglSurface> eglSurface_;  // GPU thread only
    std::uint32_t readFramebuffer_ = 0;                 // GPU thread only
    std::thread thread_;
};

}  // namespace

std::unique_ptr<Surface> createX11Surface(void* parent, int x, int y, int width, int height,
                                          MetalView::Renderer* renderer, bool continuous) {
    platform::GpuDevice* device = platform::GpuDevice::shared();
    if (parent == nullptr || renderer == nullptr || device == nullptr || !device->hasWindowSurfaces())
        return nullptr;
    ::Display* display = x11::Display::get().openHandle();
    if (display == nullptr)
        return nullptr;
    const auto window = ::Window(reinterpret_cast<std::uintptr_t>(parent));
    return std::make_unique<X11Surface>(display, window, x, y, width, height, renderer, continuous);
}

}  // namespace morvel::metal::native_view
