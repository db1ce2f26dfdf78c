#include "framework/metal/linux/GpuDevice.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "framework/metal/linux/internal/GpuGL.h"
#include "framework/metal/linux/internal/StreamRing.h"
#include "framework/opengl/GLFunctions.h"
#include "framework/opengl/linux/EglContext.h"

namespace morvel::platform {

namespace {

// Bit n set when n samples are offered for the render buffer format.
std::uint32_t sampleCountsOf(const gl::GLFunctions& gl, GLenum format) {
    GLint count = 0;
    gl.glGetInternalformativ(GL_RENDERBUFFER, format, GL_NUM_SAMPLE_COUNTS, 1, &count);
    std::uint32_t bits = 0;
    if (count > 0 && count <= 32) {
        GLint counts[32] = {};
        gl.glGetInternalformativ(GL_RENDERBUFFER, format, GL_SAMPLES, count, counts);
        for (GLint i = 0; i < count; ++i)
            if (counts[i] > 0 && counts[i] < 32)
                bits |= 1u << counts[i];
    }
    return bits;
}

// Mesa's rasterisers that run on the CPU, by their GL_RENDERER.
bool namesSoftwareRenderer(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (name.find(software) != std::string::npos)
            return true;
    return false;
}

}  // namespace

GpuDevice* GpuDevice::shared() {
    static GpuDevice* const device = []() -> GpuDevice* {
        if (EglDisplay::isTurnedOff())
            return nullptr;
        auto* made = new GpuDevice;
        std::promise<bool> started;
        std::future<bool> ready = started.get_future();
        made->thread_ = std::thread([made, promise = std::move(started)]() mutable { made->loop(promise); });
        made->threadId_ = made->thread_.get_id();
        if (!ready.get()) {
            made->thread_.join();
            made->release();
            return nullptr;
        }
        // The device lives as long as the process: its thread is never asked to stop.
        made->thread_.detach();
        return made;
    }();
    return device;
}

GpuDevice::GpuDevice() = default;

GpuDevice::~GpuDevice() {
    // Only a device whose context failed is ever destroyed, after its thread has ended.
}

bool GpuDevice::startContext(std::string& why) {
    // An X server reachable now gives a display that can draw into windows too.
    if (auto x11 = EglDisplay::withOwnX11Connection(); x11.succeeded() && startOn(x11.getValue(), why))
        return true;
    auto surfaceless = EglDisplay::surfaceless();
    if (surfaceless.failed()) {
        why = surfaceless.getError().toStdString();
        return false;
    }
    return startOn(surfaceless.getValue(), why);
}

bool GpuDevice::startOn(const std::shared_ptr<EglDisplay>& display, std::string& why) {
    auto made = display->createContext(4, 5);
    if (made.failed()) {
        why = made.getError().toStdString();
        return false;
    }
    auto table = std::make_unique<gl::GLFunctions>();
    std::string missing;
    if (!table->load(made.getValue()->getLookup(), &missing) || !table->loaded45) {
        why = "no OpenGL entry point " + missing;
        return false;
    }
    context_ = made.takeValue();
    table_ = std::move(table);
    functions_ = table_.get();
    const gl::GLFunctions& gl = *table_;
    if (const auto* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER)))
        name_ = renderer;
    software_ = display->isSoftware() || namesSoftwareRenderer(name_);
    windowSurfaces_ = display->hasWindowSurfaces();
    GLint alignment = 0;
    gl.glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    while (uniformAlignment_ > 16 && GLint(uniformAlignment_ / 2) >= alignment)
        uniformAlignment_ /= 2;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize_);
    colourSampleCounts_ = sampleCountsOf(gl, GL_RGBA8);
    stencilSampleCounts_ = sampleCountsOf(gl, GL_STENCIL_INDEX8);

    gl.glCreateVertexArrays(1, &vertexArray_);
    gl.glEnableVertexArrayAttrib(vertexArray_, 0);
    gl.glVertexArrayAttribFormat(vertexArray_, 0, 4, GL_FLOAT, GL_FALSE, 0);
    gl.glVertexArrayAttribBinding(vertexArray_, 0, 0);
    gl.glBindVertexArray(vertexArray_);
    // Rows of every transfer are packed unless a call says otherwise.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    ring_ = std::make_unique<StreamRing>();
    return gl.glGetError() == GL_NO_ERROR;
}

void GpuDevice::loop(std::promise<bool>& started) {
    std::string why;
    const bool ok = startContext(why);
    if (!ok) {
        ring_.reset();
        context_.reset();
        functions_ = nullptr;
        EglDisplay::releaseThread();
    }
    started.set_value(ok);
    if (!ok)
        return;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !jobs_.empty(); });
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

Result<std::unique_ptr<EglSurface>> GpuDevice::createWindowSurface(unsigned long window, unsigned long visualId) {
    auto surface = context_->createWindowSurface(window, visualId);
    if (surface.succeeded() && context_->makeCurrent(surface.getValue().get())) {
        // The GPU thread serves every caller: a swap must never wait for the display.
        surface.getValue()->setSwapInterval(0);
        context_->makeCurrent(nullptr);
    }
    return surface;
}

bool GpuDevice::makeCurrent(const EglSurface* surface) {
    return context_->makeCurrent(surface);
}

bool GpuDevice::isGpuThread() const noexcept {
    return std::this_thread::get_id() == threadId_;
}

void GpuDevice::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void GpuDevice::dispose(std::function<void()> deletion) {
    if (isGpuThread())
        deletion();
    else
        post(std::move(deletion));
}

void GpuDevice::run(const std::function<void()>& job) {
    if (isGpuThread()) {
        job();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr failure;
    post([&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
    if (failure)
        std::rethrow_exception(failure);
}

bool GpuDevice::reportsNoReset() {
    GLenum status = GL_NO_ERROR;
    run([&] { status = gl().glGetGraphicsResetStatus(); });
    return status == GL_NO_ERROR;
}

bool GpuDevice::supportsSampleCount(int count) const noexcept {
    if (count == 1)
        return true;
    if (count < 1 || count >= 32)
        return false;
    const std::uint32_t bit = 1u << count;
    return (colourSampleCounts_ & bit) != 0 && (stencilSampleCounts_ & bit) != 0;
}

}  // namespace morvel::platform
