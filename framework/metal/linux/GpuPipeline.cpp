#include "framework/metal/linux/GpuPipeline.h"

#include "framework/metal/linux/GpuDevice.h"
#include "framework/metal/linux/internal/GpuGL.h"

namespace morvel::platform {

GpuRef<RenderPipeline> RenderPipeline::create(const Description& description, std::string& error) {
    GpuDevice* device = GpuDevice::shared();
    error.clear();
    if (device == nullptr || description.vertex == nullptr || description.fragment == nullptr ||
        description.vertex->stage() != ShaderStage::vertex || description.fragment->stage() != ShaderStage::fragment ||
        !device->supportsSampleCount(description.sampleCount)) {
        error = "pipeline";
        return nullptr;
    }
    std::uint32_t program = 0;
    device->run([&] { program = description.fragment->programWith(*description.vertex, error); });
    if (program == 0) {
        if (error.empty())
            error = "pipeline";
        return nullptr;
    }
    return GpuRef<RenderPipeline>::adopt(new RenderPipeline(description, program));
}

GpuRef<Sampler> Sampler::create(Filter filter, Address address) {
    GpuDevice* device = GpuDevice::shared();
    if (device == nullptr)
        return nullptr;
    auto sampler = GpuRef<Sampler>::adopt(new Sampler);
    device->run([&] {
        const auto& gl = gpuGL();
        gl.glCreateSamplers(1, &sampler->name_);
        const GLint glFilter = filter == Filter::linear ? GL_LINEAR : GL_NEAREST;
        const GLint wrap = address == Address::repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        gl.glSamplerParameteri(sampler->name_, GL_TEXTURE_MIN_FILTER, glFilter);
        gl.glSamplerParameteri(sampler->name_, GL_TEXTURE_MAG_FILTER, glFilter);
        gl.glSamplerParameteri(sampler->name_, GL_TEXTURE_WRAP_S, wrap);
        gl.glSamplerParameteri(sampler->name_, GL_TEXTURE_WRAP_T, wrap);
    });
    return sampler->name_ != 0 ? sampler : nullptr;
}

Sampler::~Sampler() {
    if (name_ == 0)
        return;
    const GLuint name = name_;
    GpuDevice::shared()->dispose([name] { gpuGL().glDeleteSamplers(1, &name); });
}

}  // namespace morvel::platform
