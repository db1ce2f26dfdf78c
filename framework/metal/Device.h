#pragma once
// The one GPU device of the process (an OpenGL 4.5 core context on its own thread, see
// linux/GpuDevice.h). MORVEL_NO_GPU=1, or a machine without an EGL display, leaves it null, and
// every user then takes its CPU path. On a machine without a GPU the device is a software
// rasteriser (Mesa's llvmpipe), slower than the CPU paths on the same cores: renderers then
// count it as no GPU (hasUsableGpu) unless MORVEL_SOFTWARE_GPU says otherwise.
#include "framework/core/String.h"
#include "framework/metal/ObjectRef.h"

namespace morvel::platform {
class GpuDevice;
}

namespace morvel::metal {

class Device {
public:
    // The process's device, made by the first call (thread-safe) and never destroyed; null,
    // for the rest of the process, when there is none. Later calls never retry.
    static Device* getShared();

    // A new command queue, owned by the reference.
    ObjectRef newCommandQueue() const;
    // The driver's renderer name (GL_RENDERER).
    String getName() const;
    // Whether render targets may have this many samples.
    bool supportsTextureSampleCount(int count) const;
    // Whether the driver rasterises on the CPU (llvmpipe, softpipe, swrast).
    bool isSoftware() const;

    platform::GpuDevice& gpu() const noexcept { return gpu_; }

private:
    explicit Device(platform::GpuDevice& gpu) : gpu_(gpu) {}
    platform::GpuDevice& gpu_;
};

// Whether getShared() gives a device.
bool isAvailable();

// Set to anything but "" or "0", a software device counts as a GPU: the GPU paths' own tests
// run on llvmpipe so.
inline constexpr const char* kSoftwareGpuVariable = "MORVEL_SOFTWARE_GPU";
// Whether renderers should take the device: there is one, and it is graphics hardware, or a
// software one that kSoftwareGpuVariable lets count.
bool hasUsableGpu();

}  // namespace morvel::metal
