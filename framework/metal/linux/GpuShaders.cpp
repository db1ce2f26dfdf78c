#include "framework/metal/linux/GpuShaders.h"

#include <vector>

#include "framework/metal/linux/GpuDevice.h"
#include "framework/metal/linux/internal/GpuGL.h"
#include "framework/opengl/ShaderProgram.h"

namespace morvel::platform {

namespace {

bool isIdentifier(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || !letter(name[0]))
        return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9'))
            return false;
    return true;
}

// A compiler's or linker's log without the line breaks and spaces it ends with.
std::string trimmed(std::string log) {
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ' || log.back() == '\0'))
        log.pop_back();
    return log;
}

// GPU thread: the compiled shader object, or 0 with its log.
GLuint compileStage(const std::string& text, ShaderStage stage, std::string& log) {
    const GLuint shader =
        gl::compileShader(gpuGL(), stage == ShaderStage::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, text, &log);
    log = trimmed(std::move(log));
    return shader;
}

}  // namespace

std::string glslStageSource(std::string_view source, ShaderStage stage, std::string_view entry) {
    std::string text = "#version 450 core\n";
    text += stage == ShaderStage::vertex ? "#define MORVEL_VERTEX 1\n" : "#define MORVEL_FRAGMENT 1\n";
    text += "#line 1\n";
    text += source;
    if (!entry.empty()) {
        text += "\nvoid main() { ";
        text += entry;
        text += "(); }\n";
    }
    return text;
}

ShaderFunction::~ShaderFunction() {
    const GLuint shader = shader_;
    std::vector<GLuint> programs;
    for (const auto& [serial, program] : programs_)
        programs.push_back(program);
    GpuDevice::shared()->dispose([shader, programs = std::move(programs)] {
        const auto& gl = gpuGL();
        for (GLuint program : programs)
            gl.glDeleteProgram(program);
        gl.glDeleteShader(shader);
    });
}

std::uint32_t ShaderFunction::programWith(const ShaderFunction& vertex, std::string& log) {
    if (const auto found = programs_.find(vertex.serial()); found != programs_.end())
        return found->second;
    const auto& gl = gpuGL();
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, vertex.shader_);
    gl.glAttachShader(program, shader_);
    gl.glLinkProgram(program);
    gl.glDetachShader(program, vertex.shader_);
    gl.glDetachShader(program, shader_);
    GLint ok = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        log = trimmed(gl::programLog(gl, program));
        gl.glDeleteProgram(program);
        return 0;
    }
    programs_.emplace(vertex.serial(), program);
    return program;
}

GpuRef<GpuLibrary> GpuLibrary::compile(std::string_view source, std::string& log) {
    log.clear();
    GpuDevice* device = GpuDevice::shared();
    if (device == nullptr)
        return nullptr;
    bool ok = true;
    device->run([&] {
        for (ShaderStage stage : {ShaderStage::vertex, ShaderStage::fragment}) {
            const GLuint shader = compileStage(glslStageSource(source, stage, {}), stage, log);
            if (shader == 0) {
                ok = false;
                return;
            }
            gpuGL().glDeleteShader(shader);
        }
    });
    if (!ok)
        return nullptr;
    return GpuRef<GpuLibrary>::adopt(new GpuLibrary(std::string(source)));
}

GpuRef<ShaderFunction> GpuLibrary::function(std::string_view name) {
    if (!isIdentifier(name))
        return nullptr;
    GpuRef<ShaderFunction> result;
    GpuDevice::shared()->run([&] {
        if (const auto found = functions_.find(name); found != functions_.end()) {
            result = found->second;
            return;
        }
        for (ShaderStage stage : {ShaderStage::vertex, ShaderStage::fragment}) {
            std::string ignored;
            const GLuint shader = compileStage(glslStageSource(source_, stage, name), stage, ignored);
            if (shader != 0) {
                result = GpuRef<ShaderFunction>::adopt(new ShaderFunction(stage, shader));
                functions_.emplace(std::string(name), result);
                return;
            }
        }
    });
    return result;
}

}  // namespace morvel::platform
