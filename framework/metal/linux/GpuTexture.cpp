#include "framework/metal/linux/GpuTexture.h"

#include "framework/metal/linux/GpuDevice.h"
#include "framework/metal/linux/internal/GpuGL.h"

namespace morvel::platform {

namespace {

GLenum internalFormat(GpuTexture::Format f) {
    switch (f) {
        case GpuTexture::Format::bgra8:
            return GL_RGBA8;
        case GpuTexture::Format::rgba16Float:
            return GL_RGBA16F;
        case GpuTexture::Format::r8:
            return GL_R8;
        case GpuTexture::Format::stencil8:
            return GL_STENCIL_INDEX8;
    }
    return GL_RGBA8;
}

struct TransferLayout {
    GLenum format, type;
};

TransferLayout layoutOf(GpuTexture::Transfer t) {
    switch (t) {
        case GpuTexture::Transfer::bgraBytes:
            return {GL_BGRA, GL_UNSIGNED_BYTE};
        case GpuTexture::Transfer::rgbaHalf:
            return {GL_RGBA, GL_HALF_FLOAT};
        case GpuTexture::Transfer::rgbaFloat:
            return {GL_RGBA, GL_FLOAT};
        case GpuTexture::Transfer::redBytes:
            return {GL_RED, GL_UNSIGNED_BYTE};
    }
    return {GL_BGRA, GL_UNSIGNED_BYTE};
}

}  // namespace

bool GpuTexture::isRenderBuffer() const noexcept {
    return description_.format == Format::stencil8 || description_.sampleCount > 1;
}

GpuRef<GpuTexture> GpuTexture::create(const Description& description) {
    GpuDevice* device = GpuDevice::shared();
    if (device == nullptr || description.width < 1 || description.height < 1 ||
        description.width > device->maxTextureSize() || description.height > device->maxTextureSize() ||
        !device->supportsSampleCount(description.sampleCount))
        return nullptr;
    auto texture = GpuRef<GpuTexture>::adopt(new GpuTexture(description));
    bool made = false;
    device->run([&] {
        const auto& gl = gpuGL();
        while (gl.glGetError() != GL_NO_ERROR) {
        }
        GLuint name = 0;
        const GLenum format = internalFormat(description.format);
        if (texture->isRenderBuffer()) {
            gl.glCreateRenderbuffers(1, &name);
            gl.glNamedRenderbufferStorageMultisample(name, description.sampleCount > 1 ? description.sampleCount : 0,
                                                     format, description.width, description.height);
        } else {
            gl.glCreateTextures(GL_TEXTURE_2D, 1, &name);
            gl.glTextureStorage2D(name, 1, format, description.width, description.height);
            gl.glTextureParameteri(name, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl.glTextureParameteri(name, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        }
        texture->name_ = name;
        made = name != 0 && gl.glGetError() == GL_NO_ERROR;
    });
    return made ? texture : nullptr;
}

GpuTexture::~GpuTexture() {
    if (name_ == 0 && framebuffer_ == 0)
        return;
    const GLuint name = name_, framebuffer = framebuffer_;
    const bool renderBuffer = isRenderBuffer();
    GpuDevice::shared()->dispose([name, framebuffer, renderBuffer] {
        const auto& gl = gpuGL();
        if (framebuffer != 0)
            gl.glDeleteFramebuffers(1, &framebuffer);
        if (renderBuffer)
            gl.glDeleteRenderbuffers(1, &name);
        else
            gl.glDeleteTextures(1, &name);
    });
}

bool GpuTexture::replaceRegion(int x, int y, int w, int h, const void* bytes, std::ptrdiff_t bytesPerRow,
                               Transfer transfer) {
    if (isRenderBuffer() || bytes == nullptr || x < 0 || y < 0 || w < 1 || h < 1 || w > width() - x ||
        h > height() - y || bytesPerRow < std::ptrdiff_t(w) * bytesPerPixel(transfer) ||
        bytesPerRow % bytesPerPixel(transfer) != 0)
        return false;
    GpuDevice::shared()->run([&] { write(x, y, w, h, bytes, bytesPerRow, transfer); });
    return true;
}

void GpuTexture::write(int x, int y, int w, int h, const void* bytes, std::ptrdiff_t bytesPerRow,
                       Transfer transfer) const {
    const auto& gl = gpuGL();
    const TransferLayout layout = layoutOf(transfer);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(bytesPerRow / bytesPerPixel(transfer)));
    gl.glTextureSubImage2D(name_, 0, x, y, w, h, layout.format, layout.type, bytes);
    gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GpuTexture::read(Transfer transfer, void* out, std::size_t size) const {
    const TransferLayout layout = layoutOf(transfer);
    gpuGL().glGetTextureImage(name_, 0, layout.format, layout.type, GLsizei(size), out);
}

std::uint32_t GpuTexture::framebuffer(const GpuTexture* stencil) {
    const auto& gl = gpuGL();
    if (framebuffer_ == 0) {
        gl.glCreateFramebuffers(1, &framebuffer_);
        if (isRenderBuffer())
            gl.glNamedFramebufferRenderbuffer(framebuffer_, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name_);
        else
            gl.glNamedFramebufferTexture(framebuffer_, GL_COLOR_ATTACHMENT0, name_, 0);
    }
    const std::uint64_t wanted = stencil != nullptr ? stencil->serial() : 0;
    if (wanted != attachedStencil_) {
        gl.glNamedFramebufferRenderbuffer(framebuffer_, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                          stencil != nullptr ? stencil->name() : 0);
        attachedStencil_ = wanted;
    }
    return framebuffer_;
}

}  // namespace morvel::platform
