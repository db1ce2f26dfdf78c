#include "framework/metal/linux/internal/StreamRing.h"

#include <algorithm>

#include "framework/metal/linux/internal/GpuGL.h"

namespace morvel::platform {

namespace {
constexpr GLbitfield kMapping = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
}

StreamRing::~StreamRing() {
    destroy(current_);
    for (auto& chunk : retired_)
        destroy(chunk);
}

bool StreamRing::makeChunk(std::size_t size, Chunk& out) {
    const auto& gl = gpuGL();
    GLuint buffer = 0;
    gl.glCreateBuffers(1, &buffer);
    gl.glNamedBufferStorage(buffer, GLsizeiptr(size), nullptr, kMapping);
    void* data = gl.glMapNamedBufferRange(buffer, 0, GLsizeiptr(size), kMapping);
    if (data == nullptr) {
        gl.glDeleteBuffers(1, &buffer);
        return false;
    }
    out = {buffer, static_cast<std::byte*>(data), size, 0, nullptr};
    return true;
}

void StreamRing::destroy(Chunk& chunk) {
    const auto& gl = gpuGL();
    if (chunk.fence != nullptr)
        gl.glDeleteSync(static_cast<GLsync>(chunk.fence));
    if (chunk.buffer != 0) {
        gl.glUnmapNamedBuffer(chunk.buffer);
        gl.glDeleteBuffers(1, &chunk.buffer);
    }
    chunk = {};
}

bool StreamRing::passed(void* fence, bool wait) {
    if (fence == nullptr)
        return true;
    const GLuint64 timeout = wait ? GL_TIMEOUT_IGNORED : 0;
    const GLenum status = gpuGL().glClientWaitSync(static_cast<GLsync>(fence), GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
    return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

// Everything drawn from the current buffer has been issued when the next command buffer asks
// for room, so the fence placed now follows its last use.
void StreamRing::retireCurrent() {
    if (current_.buffer == 0)
        return;
    current_.fence = gpuGL().glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    retired_.push_back(current_);
    current_ = {};
}

StreamRing::Allocation StreamRing::allocate(std::size_t size, std::size_t alignment) {
    auto aligned = [alignment](std::size_t v) { return (v + alignment - 1) / alignment * alignment; };
    if (current_.buffer == 0 || aligned(current_.used) + size > current_.size) {
        retireCurrent();
        const std::size_t need = std::max(size, kChunkBytes);
        auto reusable = std::find_if(retired_.begin(), retired_.end(),
                                     [&](Chunk& c) { return c.size >= need && passed(c.fence, false); });
        if (reusable == retired_.end() && retired_.size() > kMaxRetired) {
            passed(retired_.front().fence, true);
            if (retired_.front().size >= need)
                reusable = retired_.begin();
            else {
                destroy(retired_.front());
                retired_.erase(retired_.begin());
            }
        }
        if (reusable != retired_.end()) {
            current_ = *reusable;
            retired_.erase(reusable);
            gpuGL().glDeleteSync(static_cast<GLsync>(current_.fence));
            current_.fence = nullptr;
            current_.used = 0;
        } else if (!makeChunk(need, current_)) {
            return {};
        }
    }
    const std::size_t offset = aligned(current_.used);
    current_.used = offset + size;
    return {current_.buffer, offset, current_.data + offset};
}

}  // namespace morvel::platform
