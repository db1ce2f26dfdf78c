#pragma once
// A GLSL program of a vertex and a fragment stage, with the attributes "aPos" at location 0
// and "aUV" at location 1. Sources without a "#version" line get "#version 150" (the OpenGL
// 3.2 core language, which every later core context also compiles).
#include <string>
#include <string_view>
#include <unordered_map>

#include <GL/glcorearb.h>

#include "framework/opengl/GLFunctions.h"

namespace morvel::gl {

// Compiles one stage from the text as it stands; 0 on failure, with the compiler's log in log
// when it is given.
GLuint compileShader(const GLFunctions& gl, GLenum stage, std::string_view text, std::string* log = nullptr);
// Compiles one stage (a source without "#version" gets "#version 150"); 0 on failure, with
// "vertex: " or "fragment: " and the compiler's log in error when it is given.
GLuint compileOne(const GLFunctions& gl, GLenum stage, std::string_view source, std::string* error = nullptr);
// The info log of a program (its linker's messages).
std::string programLog(const GLFunctions& gl, GLuint program);

class ShaderProgram {
public:
    // The entry points are not owned and must outlive the program.
    explicit ShaderProgram(const GLFunctions& gl) : gl_(&gl) {}
    // Deletes the program; its context must be current.
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles and links both stages; on failure error (when given) holds the stage prefix or
    // "link: " and GL's log, and the program is 0.
    bool compile(std::string_view vertexSource, std::string_view fragmentSource, std::string* error = nullptr);
    // The uniform's location (−1 when the program has none), asked of GL once per name.
    GLint uniform(const std::string& name);

    GLuint name() const { return program_; }

private:
    const GLFunctions* gl_;
    GLuint program_ = 0;
    std::unordered_map<std::string, GLint> locations_;
};

}  // namespace morvel::gl
