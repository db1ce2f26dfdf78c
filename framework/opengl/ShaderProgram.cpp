#include "framework/opengl/ShaderProgram.h"

#include <algorithm>
#include <vector>

namespace morvel::gl {

namespace {

// The info log of a shader or program (a buffer of the log's length, at least one byte).
template <class GetLength, class GetLog>
std::string infoLog(GLuint object, GetLength getLength, GetLog getLog) {
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(std::size_t(std::max(length, 1)), '\0');
    GLsizei written = 0;
    getLog(object, GLsizei(log.size()), &written, log.data());
    return std::string(log.data(), std::size_t(std::clamp<GLsizei>(written, 0, GLsizei(log.size()))));
}

}  // namespace

GLuint compileShader(const GLFunctions& gl, GLenum stage, std::string_view text, std::string* log) {
    const GLuint shader = gl.glCreateShader(stage);
    const char* pointer = text.data();
    const GLint length = GLint(text.size());
    gl.glShaderSource(shader, 1, &pointer, &length);
    gl.glCompileShader(shader);
    GLint compiled = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    if (log != nullptr)
        *log = infoLog(shader, gl.glGetShaderiv, gl.glGetShaderInfoLog);
    gl.glDeleteShader(shader);
    return 0;
}

GLuint compileOne(const GLFunctions& gl, GLenum stage, std::string_view source, std::string* error) {
    std::string text;
    if (source.find("#version") == std::string_view::npos)
        text = "#version 150\n";
    text.append(source);
    std::string log;
    const GLuint shader = compileShader(gl, stage, text, &log);
    if (shader == 0 && error != nullptr)
        *error = (stage == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log;
    return shader;
}

std::string programLog(const GLFunctions& gl, GLuint program) {
    return infoLog(program, gl.glGetProgramiv, gl.glGetProgramInfoLog);
}

ShaderProgram::~ShaderProgram() {
    if (program_ != 0 && gl_->glDeleteProgram != nullptr)
        gl_->glDeleteProgram(program_);
}

bool ShaderProgram::compile(std::string_view vertexSource, std::string_view fragmentSource, std::string* error) {
    const GLuint vertex = compileOne(*gl_, GL_VERTEX_SHADER, vertexSource, error);
    if (vertex == 0)
        return false;
    const GLuint fragment = compileOne(*gl_, GL_FRAGMENT_SHADER, fragmentSource, error);
    if (fragment == 0) {
        gl_->glDeleteShader(vertex);
        return false;
    }
    if (program_ != 0)
        gl_->glDeleteProgram(program_);
    locations_.clear();
    program_ = gl_->glCreateProgram();
    gl_->glAttachShader(program_, vertex);
    gl_->glAttachShader(program_, fragment);
    gl_->glBindAttribLocation(program_, 0, "aPos");
    gl_->glBindAttribLocation(program_, 1, "aUV");
    gl_->glLinkProgram(program_);
    gl_->glDeleteShader(vertex);
    gl_->glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    gl_->glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (linked == GL_TRUE)
        return true;
    if (error != nullptr)
        *error = "link: " + programLog(*gl_, program_);
    gl_->glDeleteProgram(program_);
    program_ = 0;
    return false;
}

GLint ShaderProgram::uniform(const std::string& name) {
    if (const auto found = locations_.find(name); found != locations_.end())
        return found->second;
    const GLint location = gl_->glGetUniformLocation(program_, name.c_str());
    locations_.emplace(name, location);
    return location;
}

}  // namespace morvel::gl
