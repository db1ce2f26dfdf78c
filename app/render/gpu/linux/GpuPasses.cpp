#include "app/render/gpu/linux/GpuPasses.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "framework/metal/linux/GpuDevice.h"

namespace ardel::gpu {

namespace {

using morvel::metal::Texture;
using morvel::platform::GpuObject;
using morvel::platform::GpuRef;
using morvel::platform::GpuTexture;
using morvel::platform::Sampler;
using morvel::platform::ShaderFunction;

template <class T>
GpuRef<T> platformObject(void* object) {
    return GpuRef<T>::retain(dynamic_cast<T*>(static_cast<GpuObject*>(object)));
}

GpuRef<GpuTexture> platformTexture(const Texture& texture) {
    return platformObject<GpuTexture>(texture.handle.get());
}

const GpuRef<Sampler>& linearClamp() {
    static const GpuRef<Sampler> sampler = Sampler::create(Sampler::Filter::linear, Sampler::Address::clampToEdge);
    return sampler;
}

std::atomic<int> framesToFail{0};

}  // namespace

Quad fullTargetQuad() {
    return {{{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}}};
}

std::array<float, 2> toClip(double x, double y, int width, int height) {
    return {float(2.0 * x / width - 1.0), float(2.0 * y / height - 1.0)};
}

Pipeline makePipeline(const morvel::metal::ShaderLibrary& library, const char* vertex, const char* fragment,
                      bool blending, std::string& error) {
    morvel::platform::RenderPipeline::Description description;
    description.vertex = platformObject<ShaderFunction>(library.getFunction(vertex).get());
    description.fragment = platformObject<ShaderFunction>(library.getFunction(fragment).get());
    description.blending = blending;
    if (!description.vertex || !description.fragment) {
        error = "?";
        return nullptr;
    }
    return morvel::platform::RenderPipeline::create(description, error);
}

CommandQueue newCommandQueue() {
    return morvel::platform::CommandQueue::create();
}

CommandBuffer newCommandBuffer(const CommandQueue& queue) {
    return queue ? queue->commandBuffer() : nullptr;
}

Encoder* beginPass(const CommandBuffer& cmd, const Texture& target, bool clear, const std::array<float, 4>& clearColour,
                   const Pipeline& solid) {
    auto colour = platformTexture(target);
    if (!cmd || !colour)
        return nullptr;
    morvel::platform::CommandBuffer::PassDescription pass;
    pass.colour = colour;
    pass.clearColour = clear;
    Encoder& encoder = cmd->beginRenderPass(pass);
    const bool zero = std::all_of(clearColour.begin(), clearColour.end(), [](float v) { return v == 0; });
    if (clear && !zero)
        draw(encoder, solid, {}, clearColour.data(), sizeof(float) * 4, fullTargetQuad());
    return &encoder;
}

void draw(Encoder& encoder, const Pipeline& pipeline, std::initializer_list<const Texture*> inputs, const void* uniform,
          std::size_t uniformSize, const Quad& quad) {
    if (!pipeline)
        return;
    encoder.setPipeline(pipeline);
    int unit = 0;
    for (const Texture* input : inputs) {
        if (input != nullptr) {
            encoder.setTexture(unit, platformTexture(*input));
            encoder.setSampler(unit, linearClamp());
        }
        ++unit;
    }
    if (uniform != nullptr && uniformSize > 0) {
        // The bound range must cover the whole block, whatever the record's own size.
        std::array<std::byte, kUniformBlockSize> padded{};
        std::memcpy(padded.data(), uniform, std::min(uniformSize, padded.size()));
        encoder.setUniformBytes(0, padded.data(), padded.size());
    }
    // The strip 0, 1, 2, 3 as the two triangles the layer draws.
    const std::array<std::array<float, 4>, 6> triangles{quad[0], quad[1], quad[2], quad[2], quad[1], quad[3]};
    encoder.setVertexBytes(triangles.data(), sizeof(triangles));
    encoder.drawTriangles(6);
}

void copyTexture(const CommandBuffer& cmd, const Texture& source, const Texture& destination) {
    auto from = platformTexture(source), to = platformTexture(destination);
    if (!cmd || !from || !to || source.width != destination.width || source.height != destination.height)
        return;
    cmd->copyTexture(from, to);
}

bool frameSucceeded() {
    int failing = framesToFail.load();
    while (failing > 0)
        if (framesToFail.compare_exchange_weak(failing, failing - 1))
            return false;
    auto* device = morvel::platform::GpuDevice::shared();
    if (device == nullptr)
        return false;
    return device->reportsNoReset();
}

bool commitAndWait(const CommandBuffer& cmd) {
    if (!cmd)
        return false;
    cmd->commit();
    cmd->waitUntilCompleted();
    return frameSucceeded();
}

void failFramesForTests(int count) {
    framesToFail.store(count);
}

void* queueObject(const CommandQueue& queue) {
    return static_cast<GpuObject*>(queue.get());
}

}  // namespace ardel::gpu
