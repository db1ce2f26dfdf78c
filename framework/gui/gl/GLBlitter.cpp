#include "framework/gui/gl/GLBlitter.h"

#include "framework/opengl/ShaderProgram.h"

namespace morvel {

namespace {

// Image row 0 is the top: the texture coordinates flip the picture vertically.
constexpr const char* kVertexSource = R"(#version 150
in vec2 pos;
out vec2 uv;
void main() {
    uv = vec2(pos.x * 0.5 + 0.5, 0.5 - pos.y * 0.5);
    gl_Position = vec4(pos, 0.0, 1.0);
}
)";

// With keepAlpha the premultiplied alpha reaches the window server (a see-through window).
constexpr const char* kFragmentSource = R"(#version 150
uniform sampler2D tex;
uniform int keepAlpha;
in vec2 uv;
out vec4 colour;
void main() {
    vec4 texel = texture(tex, uv);
    colour = keepAlpha == 1 ? texel : vec4(texel.rgb, 1.0);
}
)";

constexpr float kCorners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

GLBlitter::~GLBlitter() {
    if (!ready_)
        return;
    if (texture_ != 0)
        gl_.glDeleteTextures(1, &texture_);
    gl_.glDeleteBuffers(1, &vertexBuffer_);
    gl_.glDeleteVertexArrays(1, &vertexArray_);
    gl_.glDeleteProgram(program_);
}

bool GLBlitter::ensureReady(const gl::ProcLookup& lookUp) {
    if (ready_)
        return true;
    if (!gl_.load(lookUp))
        return false;
    const GLuint vertex = gl::compileOne(gl_, GL_VERTEX_SHADER, kVertexSource);
    const GLuint fragment = gl::compileOne(gl_, GL_FRAGMENT_SHADER, kFragmentSource);
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0)
            gl_.glDeleteShader(vertex);
        if (fragment != 0)
            gl_.glDeleteShader(fragment);
        return false;
    }
    const GLuint program = gl_.glCreateProgram();
    gl_.glAttachShader(program, vertex);
    gl_.glAttachShader(program, fragment);
    gl_.glBindAttribLocation(program, 0, "pos");
    gl_.glLinkProgram(program);
    gl_.glDeleteShader(vertex);
    gl_.glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl_.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        gl_.glDeleteProgram(program);
        return false;
    }
    program_ = program;
    gl_.glGenVertexArrays(1, &vertexArray_);
    gl_.glGenBuffers(1, &vertexBuffer_);
    gl_.glBindVertexArray(vertexArray_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl_.glBufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners, GL_STATIC_DRAW);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    gl_.glBindVertexArray(0);
    ready_ = true;
    return true;
}

void GLBlitter::upload(const Image& image, Rectangle<int> area) {
    if (!ready_ || !image.isARGB())
        return;
    const Image::BitmapData pixels = image.getBitmapDataForReading();
    gl_.glActiveTexture(GL_TEXTURE0);
    if (texture_ != 0 && textureWidth_ == image.getWidth() && textureHeight_ == image.getHeight()) {
        area = area.getIntersection(image.getBounds());
        if (area.isEmpty())
            return;
        gl_.glBindTexture(GL_TEXTURE_2D, texture_);
        gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / 4);
        gl_.glTexSubImage2D(GL_TEXTURE_2D, 0, area.x, area.y, area.width, area.height, GL_BGRA, GL_UNSIGNED_BYTE,
                            pixels.getPixelPointer(area.x, area.y));
        gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    if (texture_ == 0)
        gl_.glGenTextures(1, &texture_);
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    textureWidth_ = image.getWidth();
    textureHeight_ = image.getHeight();
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / 4);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth_, textureHeight_, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     pixels.data);
    gl_.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void GLBlitter::draw(int width, int height, bool keepAlpha, unsigned framebuffer) {
    if (!ready_ || texture_ == 0)
        return;
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_.glViewport(0, 0, width, height);
    gl_.glDisable(GL_BLEND);
    gl_.glDisable(GL_SCISSOR_TEST);
    gl_.glUseProgram(program_);
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, texture_);
    gl_.glUniform1i(gl_.glGetUniformLocation(program_, "tex"), 0);
    gl_.glUniform1i(gl_.glGetUniformLocation(program_, "keepAlpha"), keepAlpha ? 1 : 0);
    gl_.glBindVertexArray(vertexArray_);
    gl_.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl_.glBindVertexArray(0);
}

}  // namespace morvel
