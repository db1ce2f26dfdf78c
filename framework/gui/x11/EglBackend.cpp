// Surface 1: an EGL window surface for the OpenGL renderers, with a core context that swaps
// once per display frame. Nothing is kept while the window is hidden, so an exposure repaints.
#include <chrono>

#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/internal/ViewBackend.h"
#include "framework/opengl/linux/EglContext.h"
#include "framework/system/Logger.h"

namespace morvel::x11 {

namespace {

class EglBackend final : public ViewBackend {
public:
    explicit EglBackend(std::unique_ptr<platform::EglContext> context) : context_(std::move(context)) {}

    NativeSurface surface() const override { return NativeSurface::openGL; }
    void setTransparent(bool transparent) override { transparent_ = transparent; }
    bool isOpaque() const override { return !transparent_; }
    void beginFrame(bool) override { makeCurrent(); }
    void endFrame() override {
        const auto start = std::chrono::steady_clock::now();
        context_->swapBuffers();
        swapSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void makeCurrent() override { context_->makeCurrent(); }
    void* glProc(const char* name) const override { return context_->getProcAddress(name); }
    double lastSwapSeconds() const override { return swapSeconds_; }
    bool losesHiddenFrames() const override { return true; }

private:
    std::unique_ptr<platform::EglContext> context_;
    bool transparent_ = false;
    double swapSeconds_ = 0.0;
};

}  // namespace

std::unique_ptr<ViewBackend> createEglBackend(const SurfaceTarget& target) {
    ::Display* d = Display::get().handle();
    if (d == nullptr || target.window == 0 || target.visual == nullptr)
        return nullptr;
    auto context = platform::EglContext::createForX11Window(d, target.window, XVisualIDFromVisual(target.visual));
    if (context.failed()) {
        Logger::writeToLog("X11: no OpenGL surface: " + context.getError());
        return nullptr;
    }
    return std::make_unique<EglBackend>(context.takeValue());
}

}  // namespace morvel::x11
