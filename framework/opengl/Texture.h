#pragma once
// One 2D texture of the framework's GL objects: RGBA8 storage filled from premultiplied ARGB
// words (BGRA bytes), or R8 storage for one coverage byte a pixel. Uploads use unpack
// alignment 1 and an explicit row length, so padded rows and tightly packed bytes need no copy.
#include <GL/glcorearb.h>

#include "framework/opengl/GLFunctions.h"

namespace morvel::gl {

class Texture {
public:
    enum class Format : int { rgba = 0, red = 1 };

    // The entry points are not owned and must outlive the texture.
    explicit Texture(const GLFunctions& gl) : gl_(&gl) {}
    // Deletes the texture; its context must be current.
    ~Texture() { release(); }
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Defines level 0 at the size (pixels may be null: left undefined), with linear or nearest
    // filtering and repeating or clamped edges. Makes the name on first use.
    void create(int width, int height, Format format, const void* pixels, bool linear, bool repeat);
    // Replaces a sub-rectangle; rowLength is the source's row length in pixels.
    void update(int x, int y, int width, int height, const void* pixels, int rowLength);
    // Binds the texture to the texture unit, leaving that unit active.
    void bind(int unit) const;
    // Switches between linear and nearest filtering (the texture must be bound).
    void setLinearFiltering(bool linear) const;
    // Sets how both coordinates wrap: GL_REPEAT, GL_CLAMP_TO_EDGE or GL_CLAMP_TO_BORDER (the
    // border is transparent black); the texture must be bound.
    void setWrapping(GLint wrap) const;
    // Deletes the name (when the delete entry point was loaded); the name becomes 0.
    void release();

    GLuint name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Format format() const { return format_; }

private:
    const GLFunctions* gl_;
    GLuint name_ = 0;
    int width_ = 0, height_ = 0;
    Format format_ = Format::rgba;
};

}  // namespace morvel::gl
