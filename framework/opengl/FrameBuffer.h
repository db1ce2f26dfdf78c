#pragma once
// An off-screen frame buffer with a depth-stencil buffer: with one sample its colour is a
// texture that can be drawn from; with several, a multisampled render buffer that blitTo
// resolves.
#include <memory>

#include <GL/glcorearb.h>

#include "framework/opengl/GLFunctions.h"
#include "framework/opengl/Texture.h"

namespace morvel::gl {

class FrameBuffer {
public:
    // The entry points are not owned and must outlive the frame buffer.
    explicit FrameBuffer(const GLFunctions& gl) : gl_(&gl) {}
    // Deletes the GL objects; their context must be current.
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Makes the buffers (after releasing the old ones) and leaves the frame buffer bound;
    // true when it is complete.
    bool create(int width, int height, int samples);
    // Binds it and sets the viewport to its size.
    void bind() const;
    // Copies (resolving) its whole area to (0, 0, width, height) of the target frame buffer,
    // colour only, nearest filtering; the scissor test applies.
    void blitTo(GLuint target, int width, int height) const;
    void release();

    GLuint name() const { return frameBuffer_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }
    // The colour texture of a single-sample buffer; null otherwise.
    const Texture* colourTexture() const { return colourTexture_.get(); }

private:
    const GLFunctions* gl_;
    GLuint frameBuffer_ = 0, colourBuffer_ = 0, depthStencilBuffer_ = 0;
    std::unique_ptr<Texture> colourTexture_;
    int width_ = 0, height_ = 0, samples_ = 1;
};

}  // namespace morvel::gl
