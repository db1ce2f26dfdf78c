#pragma once
// The one GPU of the process: an OpenGL 4.5 core context made through EGL (framework/opengl),
// current on a thread of its own, the GPU thread, for the life of the process. Its display is
// chosen when the device is made: on the X11 platform through a connection of its own when an X
// server is reachable then, so that the device can also draw into windows (which any client may
// make); else, or when that display gives no OpenGL 4.5 core context, Mesa's surfaceless
// platform, off-screen only. Every OpenGL call of the layer runs on the GPU thread, through the
// context's entry-point table: other threads hand it jobs, in order, and may wait for one.
// Command buffers are such jobs; `run` and `post` carry the rest (creating and deleting
// objects, uploads, compiling shaders).
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/core/Result.h"
#include "framework/metal/linux/GpuObject.h"

namespace morvel::gl {
struct GLFunctions;
}

namespace morvel::platform {

class EglContext;
class EglDisplay;
class EglSurface;
class StreamRing;

class GpuDevice final : public GpuObject {
public:
    // The process's device, made by the first call (thread-safe) and never destroyed; null,
    // for the rest of the process, when MORVEL_NO_GPU turns the GPU off or no EGL display or
    // OpenGL 4.5 core context can be had.
    static GpuDevice* shared();

    // Runs the job on the GPU thread and waits for it; on the GPU thread itself it runs at
    // once. An exception thrown by the job is thrown here.
    void run(const std::function<void()>& job);
    // Queues the job behind those already queued and returns.
    void post(std::function<void()> job);
    // Deletes OpenGL objects: at once on the GPU thread, else queued. For destructors, which
    // may run on any thread.
    void dispose(std::function<void()> deletion);
    bool isGpuThread() const noexcept;

    // GL_RENDERER.
    const std::string& getName() const noexcept { return name_; }
    // Whether the driver rasterises on the CPU (llvmpipe, softpipe, swrast): no GPU to speak of.
    bool isSoftware() const noexcept { return software_; }
    // Whether the device can draw into windows (its display is an X server's).
    bool hasWindowSurfaces() const noexcept { return windowSurfaces_; }
    // Whether the context has reported no reset since this was last asked (waits for the work
    // queued before it).
    bool reportsNoReset();
    // Whether colour and stencil render buffers can have this many samples (1 always can).
    bool supportsSampleCount(int count) const noexcept;
    // Offsets of uniform blocks in a buffer are multiples of this (a power of two, at least 16).
    std::size_t uniformAlignment() const noexcept { return uniformAlignment_; }
    int maxTextureSize() const noexcept { return maxTextureSize_; }

    // GPU thread only: the ring that inline bytes of command buffers pass through, and the
    // one vertex array (four floats a vertex at attribute 0, buffer binding 0).
    StreamRing& streamRing() noexcept { return *ring_; }
    std::uint32_t vertexArray() const noexcept { return vertexArray_; }

    // GPU thread only: the context's OpenGL entry points.
    static const gl::GLFunctions& gl() noexcept { return *functions_; }
    // GPU thread only: a surface drawing into an X11 window of the visual (0: any), made by any
    // client's connection; fails on a device without window surfaces or when the window (or its
    // server) is gone. Presenting waits for no display frame.
    Result<std::unique_ptr<EglSurface>> createWindowSurface(unsigned long window, unsigned long visualId);
    // GPU thread only: the default frame buffer becomes the surface's (null: none).
    bool makeCurrent(const EglSurface* surface);

    ~GpuDevice() override;

private:
    GpuDevice();
    // On the GPU thread: makes the context current and reads its limits; false with the
    // reason when there is no usable context.
    bool startContext(std::string& why);
    bool startOn(const std::shared_ptr<EglDisplay>& display, std::string& why);
    void loop(std::promise<bool>& started);

    std::thread thread_;
    std::thread::id threadId_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;

    std::unique_ptr<EglContext> context_;
    std::unique_ptr<gl::GLFunctions> table_;
    static inline const gl::GLFunctions* functions_ = nullptr;
    std::string name_;
    bool software_ = false, windowSurfaces_ = false;
    std::uint32_t colourSampleCounts_ = 0, stencilSampleCounts_ = 0;  // bit n set: n samples supported
    std::size_t uniformAlignment_ = 256;
    int maxTextureSize_ = 0;
    std::uint32_t vertexArray_ = 0;
    std::unique_ptr<StreamRing> ring_;
};

}  // namespace morvel::platform
