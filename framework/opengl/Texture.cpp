/*
 * Defines, refills and binds one 2D texture through the loaded GL entry points. create makes the
 * GL name and fixes size and format; update and bind rely on that name, and update on the stored
 * format too. The filter and wrap setters act on whatever texture is bound to the active unit.
 */
#include "framework/opengl/Texture.h"

namespace morvel::gl {

namespace {

GLenum uploadFormat(Texture::Format format) {
    return format == Texture::Format::rgba ? GL_BGRA : GL_RED;
}

}  // namespace

void Texture::create(int width, int height, Format format, const void* pixels, bool linear, bool repeat) {
    if (name_ == 0)
        gl_->glGenTextures(1, &name_);
    width_ = width;
    height_ = height;
    format_ = format;
    gl_->glBindTexture(GL_TEXTURE_2D, name_);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, format == Format::rgba ? GL_RGBA8 : GL_R8, width, height, 0,
                      uploadFormat(format), GL_UNSIGNED_BYTE, pixels);
    // Both setters need the binding made above. Only level 0 exists, so GL's default minifying
    // filter, which reads mipmaps, would leave the texture incomplete.
    setLinearFiltering(linear);
    setWrapping(repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

void Texture::update(int x, int y, int width, int height, const void* pixels, int rowLength) {
    gl_->glBindTexture(GL_TEXTURE_2D, name_);
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    gl_->glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, uploadFormat(format_), GL_UNSIGNED_BYTE, pixels);
    // The row length is context state: create does not set it and relies on finding 0, which means
    // tightly packed rows.
    gl_->glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void Texture::bind(int unit) const {
    gl_->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl_->glBindTexture(GL_TEXTURE_2D, name_);
}

void Texture::setLinearFiltering(bool linear) const {
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Texture::setWrapping(GLint wrap) const {
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void Texture::release() {
    if (name_ != 0 && gl_->glDeleteTextures != nullptr)
        gl_->glDeleteTextures(1, &name_);
    name_ = 0;
}

}  // namespace morvel::gl
