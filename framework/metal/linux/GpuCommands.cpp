#include "framework/metal/linux/GpuCommands.h"

#include <cstring>
#include <functional>
#include <vector>

#include "framework/metal/linux/GpuDevice.h"
#include "framework/metal/linux/internal/GpuGL.h"
#include "framework/metal/linux/internal/StreamRing.h"

namespace morvel::platform {

namespace {

GLenum glCompare(CompareFunction f) {
    static constexpr GLenum table[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                       GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return table[int(f)];
}

GLenum glOperation(StencilOperation op) {
    static constexpr GLenum table[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return table[int(op)];
}

// The pass being played back: what draws go into and how large it is.
struct PlaybackPass {
    GLuint framebuffer = 0;
    int width = 0, height = 0;
    GpuRef<GpuTexture> colour, resolve;
};

void blit(GpuTexture& source, GpuTexture& destination) {
    const auto& gl = gpuGL();
    gl.glDisable(GL_SCISSOR_TEST);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLuint from = source.framebuffer(nullptr);
    const GLuint to = destination.framebuffer(nullptr);
    gl.glBlitNamedFramebuffer(from, to, 0, 0, source.width(), source.height(), 0, 0, destination.width(),
                              destination.height(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // namespace

// Closures that replay the buffer on the GPU thread; what they capture is retained until the
// recording is dropped after playback.
struct CommandBuffer::Recording {
    std::vector<std::function<void(PlaybackPass&)>> commands;
    PlaybackPass pass;
};

GpuRef<CommandQueue> CommandQueue::create() {
    if (GpuDevice::shared() == nullptr)
        return nullptr;
    return GpuRef<CommandQueue>::adopt(new CommandQueue);
}

GpuRef<CommandBuffer> CommandQueue::commandBuffer() {
    return GpuRef<CommandBuffer>::adopt(new CommandBuffer);
}

CommandBuffer::CommandBuffer() : recording_(std::make_unique<Recording>()) {}

CommandBuffer::~CommandBuffer() {
    if (fence_ == nullptr && recording_ == nullptr)
        return;
    // A buffer dropped before playback, or with its fence never waited for.
    void* fence = fence_;
    GpuDevice::shared()->dispose([fence, recording = std::shared_ptr<Recording>(std::move(recording_))] {
        const auto& gl = gpuGL();
        if (fence != nullptr)
            gl.glDeleteSync(static_cast<GLsync>(fence));
    });
}

RenderEncoder& CommandBuffer::beginRenderPass(const PassDescription& pass) {
    endEncoding();
    passOpen_ = true;
    encoder_.forget();
    recording_->commands.push_back([pass](PlaybackPass& playing) {
        const auto& gl = gpuGL();
        playing.colour = pass.colour;
        playing.resolve = pass.resolve;
        playing.width = pass.colour->width();
        playing.height = pass.colour->height();
        playing.framebuffer = pass.colour->framebuffer(pass.stencil.get());
        gl.glBindFramebuffer(GL_FRAMEBUFFER, playing.framebuffer);
        gl.glViewport(0, 0, playing.width, playing.height);
        gl.glDisable(GL_SCISSOR_TEST);
        if (pass.clearColour) {
            gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            const GLfloat zero[4] = {0, 0, 0, 0};
            gl.glClearNamedFramebufferfv(playing.framebuffer, GL_COLOR, 0, zero);
        }
        if (pass.clearStencil && pass.stencil) {
            gl.glStencilMask(0xFF);
            const GLint value = pass.stencilClearValue;
            gl.glClearNamedFramebufferiv(playing.framebuffer, GL_STENCIL, 0, &value);
        }
    });
    return encoder_;
}

void CommandBuffer::endEncoding() {
    if (!passOpen_)
        return;
    passOpen_ = false;
    recording_->commands.push_back([](PlaybackPass& playing) {
        if (playing.resolve && playing.resolve != playing.colour)
            blit(*playing.colour, *playing.resolve);
        gpuGL().glBindFramebuffer(GL_FRAMEBUFFER, 0);
        playing = {};
    });
}

void CommandBuffer::copyTexture(const GpuRef<GpuTexture>& source, const GpuRef<GpuTexture>& destination) {
    endEncoding();
    if (!source || !destination || source == destination)
        return;
    recording_->commands.push_back([source, destination](PlaybackPass&) { blit(*source, *destination); });
}

void CommandBuffer::readTexture(const GpuRef<GpuTexture>& texture, GpuTexture::Transfer transfer, void* out,
                                std::size_t size) {
    endEncoding();
    if (!texture || texture->isRenderBuffer())
        return;
    recording_->commands.push_back(
        [texture, transfer, out, size](PlaybackPass&) { texture->read(transfer, out, size); });
}

void CommandBuffer::replaceRegion(const GpuRef<GpuTexture>& texture, int x, int y, int w, int h, const void* bytes,
                                  std::ptrdiff_t bytesPerRow, GpuTexture::Transfer transfer) {
    if (!texture || texture->isRenderBuffer() || bytes == nullptr || w < 1 || h < 1)
        return;
    const auto* first = static_cast<const std::byte*>(bytes);
    std::vector<std::byte> copy(
        first, first + bytesPerRow * (h - 1) + std::ptrdiff_t(w) * GpuTexture::bytesPerPixel(transfer));
    recording_->commands.push_back([texture, x, y, w, h, copy = std::move(copy), bytesPerRow, transfer](PlaybackPass&) {
        texture->write(x, y, w, h, copy.data(), bytesPerRow, transfer);
    });
}

void CommandBuffer::commit() {
    if (status_ != Status::recording)
        return;
    endEncoding();
    status_ = Status::committed;
    GpuDevice::shared()->post([self = GpuRef<CommandBuffer>::retain(this)] {
        const auto& gl = gpuGL();
        self->play();
        self->fence_ = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        gl.glFlush();
    });
}

void CommandBuffer::play() {
    Recording& recording = *recording_;
    for (auto& command : recording.commands)
        command(recording.pass);
    // Bytes the driver still reads are in the stream ring, not here.
    recording_.reset();
}

void CommandBuffer::waitUntilCompleted() {
    if (status_ != Status::committed)
        return;
    GpuDevice::shared()->run([this] {
        const auto& gl = gpuGL();
        if (fence_ == nullptr)
            return;
        auto sync = static_cast<GLsync>(fence_);
        while (gl.glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(1) << 30) == GL_TIMEOUT_EXPIRED) {
        }
        gl.glDeleteSync(sync);
        fence_ = nullptr;
    });
    status_ = Status::completed;
}

void RenderEncoder::forget() {
    pipeline_ = stencil_ = 0;
    reference_ = 0;
    scissor_ = {-1, -1, -1, -1};
    textures_ = {};
    samplers_ = {};
}

void RenderEncoder::setPipeline(const GpuRef<RenderPipeline>& pipeline) {
    if (!pipeline || pipeline->serial() == pipeline_)
        return;
    pipeline_ = pipeline->serial();
    owner_.recording_->commands.push_back([pipeline](PlaybackPass&) {
        const auto& gl = gpuGL();
        const auto& d = pipeline->description();
        gl.glUseProgram(pipeline->program());
        if (d.blending) {
            gl.glEnable(GL_BLEND);
            gl.glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            gl.glDisable(GL_BLEND);
        }
        const GLboolean write = d.writeColour ? GL_TRUE : GL_FALSE;
        gl.glColorMask(write, write, write, write);
    });
}

void RenderEncoder::setStencil(const GpuRef<StencilState>& state, std::uint32_t reference) {
    if (!state || (state->serial() == stencil_ && reference == reference_))
        return;
    stencil_ = state->serial();
    reference_ = reference;
    owner_.recording_->commands.push_back([state, reference](PlaybackPass&) {
        const auto& gl = gpuGL();
        const auto& d = state->description();
        if (!d.enabled) {
            gl.glDisable(GL_STENCIL_TEST);
            return;
        }
        gl.glEnable(GL_STENCIL_TEST);
        gl.glStencilFuncSeparate(GL_FRONT_AND_BACK, glCompare(d.compare), GLint(reference), d.readMask);
        gl.glStencilMaskSeparate(GL_FRONT_AND_BACK, d.writeMask);
        const GLenum fail = glOperation(d.failure);
        gl.glStencilOpSeparate(GL_FRONT, fail, fail, glOperation(d.passFront));
        gl.glStencilOpSeparate(GL_BACK, fail, fail, glOperation(d.passBack));
    });
}

void RenderEncoder::setScissor(int x, int y, int width, int height) {
    if (width < 0 || height < 0)
        width = height = 0;
    const std::array<int, 4> wanted{x, y, width, height};
    if (wanted == scissor_)
        return;
    scissor_ = wanted;
    owner_.recording_->commands.push_back([x, y, width, height](PlaybackPass&) {
        const auto& gl = gpuGL();
        gl.glEnable(GL_SCISSOR_TEST);
        gl.glScissor(x, y, width, height);
    });
}

void RenderEncoder::setVertexBytes(const void* bytes, std::size_t length) {
    const auto* first = static_cast<const std::byte*>(bytes);
    owner_.recording_->commands.push_back([copy = std::vector<std::byte>(first, first + length)](PlaybackPass&) {
        const auto slot = GpuDevice::shared()->streamRing().allocate(copy.size(), 16);
        if (slot.buffer == 0)
            return;
        std::memcpy(slot.data, copy.data(), copy.size());
        gpuGL().glBindVertexBuffer(0, slot.buffer, GLintptr(slot.offset), 4 * sizeof(float));
    });
}

void RenderEncoder::setVertexBuffer(const GpuRef<GpuBuffer>& buffer, std::size_t offset) {
    if (!buffer)
        return;
    owner_.recording_->commands.push_back([buffer, offset](PlaybackPass&) {
        gpuGL().glBindVertexBuffer(0, buffer->name(), GLintptr(offset), 4 * sizeof(float));
    });
}

void RenderEncoder::setUniformBytes(int binding, const void* bytes, std::size_t length) {
    if (binding < 0 || binding >= kMaxUniformBindings)
        return;
    const auto* first = static_cast<const std::byte*>(bytes);
    owner_.recording_->commands.push_back(
        [binding, copy = std::vector<std::byte>(first, first + length)](PlaybackPass&) {
            GpuDevice* device = GpuDevice::shared();
            const auto slot = device->streamRing().allocate(copy.size(), device->uniformAlignment());
            if (slot.buffer == 0)
                return;
            std::memcpy(slot.data, copy.data(), copy.size());
            gpuGL().glBindBufferRange(GL_UNIFORM_BUFFER, GLuint(binding), slot.buffer, GLintptr(slot.offset),
                                      GLsizeiptr(copy.size()));
        });
}

void RenderEncoder::setTexture(int unit, const GpuRef<GpuTexture>& texture) {
    if (unit < 0 || unit >= kMaxUnits || !texture || texture->isRenderBuffer() ||
        textures_[std::size_t(unit)] == texture->serial())
        return;
    textures_[std::size_t(unit)] = texture->serial();
    owner_.recording_->commands.push_back(
        [unit, texture](PlaybackPass&) { gpuGL().glBindTextureUnit(GLuint(unit), texture->name()); });
}

void RenderEncoder::setSampler(int unit, const GpuRef<Sampler>& sampler) {
    if (unit < 0 || unit >= kMaxUnits || !sampler || samplers_[std::size_t(unit)] == sampler->serial())
        return;
    samplers_[std::size_t(unit)] = sampler->serial();
    owner_.recording_->commands.push_back(
        [unit, sampler](PlaybackPass&) { gpuGL().glBindSampler(GLuint(unit), sampler->name()); });
}

void RenderEncoder::drawTriangles(int vertexCount) {
    if (vertexCount < 3)
        return;
    owner_.recording_->commands.push_back(
        [vertexCount](PlaybackPass&) { gpuGL().glDrawArrays(GL_TRIANGLES, 0, vertexCount); });
}

}  // namespace morvel::platform
