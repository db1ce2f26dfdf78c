#pragma once
// The tests and benchmarks of the OpenGL back end, over the process's headless context
// (tests/framework/opengl/GLTestEnvironment.h): frame buffer objects as render targets read
// back into images, lookups that count entry points, and the same drawing through the OpenGL
// renderer and the software renderer.
#include <cstring>
#include <functional>

#include "framework/graphics/raster/Graphics.h"
#include "framework/graphics/raster/SoftwareRenderer.h"
#include "framework/gui/gl/OpenGLRenderer.h"
#include "framework/opengl/FrameBuffer.h"
#include "tests/framework/opengl/GLTestEnvironment.h"

namespace gltest {

// Counts glDrawArrays and stencil clears made through the entry points of table().
struct CallCounter {
    static inline int drawArrays = 0;
    static inline int stencilClears = 0;
    static inline PFNGLDRAWARRAYSPROC realDrawArrays = nullptr;
    static inline PFNGLCLEARPROC realClear = nullptr;

    static void APIENTRY drawArraysCounted(GLenum mode, GLint first, GLsizei count) {
        ++drawArrays;
        realDrawArrays(mode, first, count);
    }
    static void APIENTRY clearCounted(GLbitfield mask) {
        if ((mask & GL_STENCIL_BUFFER_BIT) != 0)
            ++stencilClears;
        realClear(mask);
    }
    static void reset() { drawArrays = stencilClears = 0; }

    // Entry points with the two counted ones in place.
    static const gl::GLFunctions& table() {
        static gl::GLFunctions* const functions = [] {
            auto* f = new gl::GLFunctions;
            realDrawArrays = environment().functions.glDrawArrays;
            realClear = environment().functions.glClear;
            f->load(lookupWith({{"glDrawArrays", reinterpret_cast<void*>(&drawArraysCounted)},
                                {"glClear", reinterpret_cast<void*>(&clearCounted)}}));
            return f;
        }();
        return *functions;
    }
};

// Multisampled storage that is never made (so the buffer is incomplete), and counts its calls:
// a driver without multisampling.
struct BrokenMultisampling {
    static inline int calls = 0;
    static inline bool breakSingleSample = false;
    static void APIENTRY multisample(GLenum, GLsizei, GLenum, GLsizei, GLsizei) { ++calls; }
    static void APIENTRY storage(GLenum target, GLenum format, GLsizei w, GLsizei h) {
        if (!breakSingleSample)
            environment().functions.glRenderbufferStorage(target, format, w, h);
    }
    // The context's entry points with these two in place.
    static gl::ProcLookup lookup() {
        return lookupWith({{"glRenderbufferStorageMultisample", reinterpret_cast<void*>(&multisample)},
                           {"glRenderbufferStorage", reinterpret_cast<void*>(&storage)}});
    }
};

// A single-sample frame buffer object with a stencil buffer: the target of a frame.
class TargetBuffer {
public:
    TargetBuffer(int width, int height) : buffer_(environment().functions) {
        complete_ = buffer_.create(width, height, 1);
        clear(0);
    }
    bool isComplete() const { return complete_; }
    GLuint name() const { return buffer_.name(); }
    int width() const { return buffer_.width(); }
    int height() const { return buffer_.height(); }

    // Fills the colour with one premultiplied ARGB value.
    void clear(PixelARGB colour) const {
        const gl::GLFunctions& gl = environment().functions;
        buffer_.bind();
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glClearColor(float(pixelRed(colour)) / 255.0f, float(pixelGreen(colour)) / 255.0f,
                        float(pixelBlue(colour)) / 255.0f, float(pixelAlpha(colour)) / 255.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
    }

    // The colour as an ARGB image, row 0 at the top.
    Image readBack() const {
        const gl::GLFunctions& gl = environment().functions;
        Image image(Image::ARGB, width(), height(), true);
        const Image::BitmapData bd = image.getBitmapData();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, buffer_.name());
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        for (int y = 0; y < height(); ++y)
            gl.glReadPixels(0, height() - 1 - y, width(), 1, GL_BGRA, GL_UNSIGNED_BYTE, bd.getLinePointer(y));
        return image;
    }

private:
    gl::FrameBuffer buffer_;
    bool complete_ = false;
};

using Drawing = std::function<void(Graphics&)>;

// One frame of the drawing through a new OpenGL renderer with the given samples.
inline Image drawWithOpenGL(int width, int height, int samples, const Drawing& draw, float scale = 1.0f) {
    TargetBuffer target(width, height);
    gl::OpenGLRenderer renderer(environment().functions, samples);
    if (!renderer.beginFrame(width, height, scale, target.name()))
        return {};
    {
        Graphics g(renderer);
        draw(g);
    }
    renderer.flush();
    return target.readBack();
}

inline Image drawWithSoftware(int width, int height, const Drawing& draw, float scale = 1.0f) {
    Image image(Image::ARGB, width, height, true);
    SoftwareRenderer renderer(image, {}, scale);
    Graphics g(renderer);
    draw(g);
    return image;
}

inline bool samePixels(const Image& a, const Image& b) {
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.isNull())
        return false;
    const auto da = a.getBitmapDataForReading(), db = b.getBitmapDataForReading();
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(da.getLinePointer(y), db.getLinePointer(y), std::size_t(a.getWidth()) * 4) != 0)
            return false;
    return true;
}

// The largest difference of one byte between the two images (256 when their sizes differ).
inline int largestDifference(const Image& a, const Image& b) {
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight() || a.isNull())
        return 256;
    const auto da = a.getBitmapDataForReading(), db = b.getBitmapDataForReading();
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int i = 0; i < a.getWidth() * 4; ++i)
            largest = std::max(largest, std::abs(int(da.getLinePointer(y)[i]) - int(db.getLinePointer(y)[i])));
    return largest;
}

}  // namespace gltest
