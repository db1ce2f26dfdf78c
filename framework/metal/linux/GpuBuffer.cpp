#include "framework/metal/linux/GpuBuffer.h"

#include "framework/metal/linux/GpuDevice.h"
#include "framework/metal/linux/internal/GpuGL.h"

namespace morvel::platform {

namespace {
constexpr GLbitfield kMapping = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
}

GpuRef<GpuBuffer> GpuBuffer::create(std::size_t length) {
    GpuDevice* device = GpuDevice::shared();
    if (device == nullptr || length == 0 || length > std::size_t(PTRDIFF_MAX))
        return nullptr;
    auto buffer = GpuRef<GpuBuffer>::adopt(new GpuBuffer(length));
    device->run([&] {
        const auto& gl = gpuGL();
        while (gl.glGetError() != GL_NO_ERROR) {
        }
        gl.glCreateBuffers(1, &buffer->name_);
        gl.glNamedBufferStorage(buffer->name_, GLsizeiptr(length), nullptr, kMapping);
        if (gl.glGetError() == GL_NO_ERROR)
            buffer->contents_ =
                static_cast<std::byte*>(gl.glMapNamedBufferRange(buffer->name_, 0, GLsizeiptr(length), kMapping));
    });
    return buffer->contents_ != nullptr ? buffer : nullptr;
}

GpuBuffer::~GpuBuffer() {
    if (name_ == 0)
        return;
    const GLuint name = name_;
    const bool mapped = contents_ != nullptr;
    GpuDevice::shared()->dispose([name, mapped] {
        const auto& gl = gpuGL();
        if (mapped)
            gl.glUnmapNamedBuffer(name);
        gl.glDeleteBuffers(1, &name);
    });
}

}  // namespace morvel::platform
