#pragma once
// Draws a window's software-painted image through OpenGL, for a view whose surface has no
// frame presenter: changed rectangles are uploaded into one texture (with a row length, not
// repacked), and the texture is drawn over the whole viewport.
#include <GL/glcorearb.h>

#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"
#include "framework/opengl/GLFunctions.h"

namespace morvel {

class GLBlitter {
public:
    GLBlitter() = default;
    // Deletes the GL objects; the context they were made in must be current.
    ~GLBlitter();
    GLBlitter(const GLBlitter&) = delete;
    GLBlitter& operator=(const GLBlitter&) = delete;

    // Loads the entry points and builds the program once; true when the blitter can draw.
    bool ensureReady(const gl::ProcLookup& lookUp);
    bool isReady() const { return ready_; }
    // Copies an area of an ARGB image into the texture (the whole image when the texture is
    // new or of another size).
    void upload(const Image& image, Rectangle<int> area);
    // The texture over the viewport (0, 0, width, height) of the framebuffer; without
    // keepAlpha the window gets opaque pixels.
    void draw(int width, int height, bool keepAlpha, unsigned framebuffer);

private:
    gl::GLFunctions gl_;
    bool ready_ = false;
    GLuint program_ = 0, vertexArray_ = 0, vertexBuffer_ = 0, texture_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
};

}  // namespace morvel
