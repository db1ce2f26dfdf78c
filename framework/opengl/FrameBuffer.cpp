#include "framework/opengl/FrameBuffer.h"

#include <algorithm>

namespace morvel::gl {

FrameBuffer::~FrameBuffer() {
    release();
    colourTexture_.reset();
}

bool FrameBuffer::create(int width, int height, int samples) {
    release();
    width_ = width;
    height_ = height;
    samples_ = std::max(1, samples);
    gl_->glGenFramebuffers(1, &frameBuffer_);
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    if (samples_ == 1) {
        colourTexture_ = std::make_unique<Texture>(*gl_);
        colourTexture_->create(width, height, Texture::Format::rgba, nullptr, true, false);
        gl_->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture_->name(), 0);
    } else {
        gl_->glGenRenderbuffers(1, &colourBuffer_);
        gl_->glBindRenderbuffer(GL_RENDERBUFFER, colourBuffer_);
        gl_->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
        gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer_);
    }
    gl_->glGenRenderbuffers(1, &depthStencilBuffer_);
    gl_->glBindRenderbuffer(GL_RENDERBUFFER, depthStencilBuffer_);
    if (samples_ == 1)
        gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    else
        gl_->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
    gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencilBuffer_);
    return gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void FrameBuffer::bind() const {
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer_);
    gl_->glViewport(0, 0, width_, height_);
}

void FrameBuffer::blitTo(GLuint target, int width, int height) const {
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer_);
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    gl_->glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void FrameBuffer::release() {
    if (gl_->glDeleteFramebuffers == nullptr)
        return;
    if (frameBuffer_ != 0)
        gl_->glDeleteFramebuffers(1, &frameBuffer_);
    if (colourBuffer_ != 0)
        gl_->glDeleteRenderbuffers(1, &colourBuffer_);
    if (depthStencilBuffer_ != 0)
        gl_->glDeleteRenderbuffers(1, &depthStencilBuffer_);
    frameBuffer_ = colourBuffer_ = depthStencilBuffer_ = 0;
    colourTexture_.reset();
}

}  // namespace morvel::gl
