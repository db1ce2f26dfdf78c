#pragma once
// OpenGL 4.5 core on the GPU thread: the device context's entry points (one table for the
// process, framework/opengl), reached as `gl.glName(...)` after `const auto& gl = gpuGL();`.
#include "framework/metal/linux/GpuDevice.h"
#include "framework/opengl/GLFunctions.h"

namespace morvel::platform {

// GPU thread only.
inline const gl::GLFunctions& gpuGL() noexcept {
    return GpuDevice::gl();
}

}  // namespace morvel::platform
