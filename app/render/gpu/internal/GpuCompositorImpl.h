#pragma once
// The GPU compositor's state and passes, shared by its construction and upkeep
// (GpuCompositor.cpp), frame encoding (GpuFrame.cpp, GpuSources.cpp) and effect passes
// (GpuEffects.cpp).
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/analysis/FrameInterpolator.h"
#include "app/analysis/MaskShapes.h"
#include "app/render/colour/CubeLut.h"
#include "app/render/colour/ToneCurves.h"
#include "app/render/cpu/Compositor.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/render/gpu/linux/GpuPasses.h"
#include "framework/metal/Device.h"
#include "framework/metal/ShaderLibrary.h"
#include "framework/metal/Texture.h"
#include "framework/metal/VideoTextureCache.h"
#include "framework/video/VideoReader.h"

namespace ardel {

struct GpuCompositor::Impl {
    using Texture = morvel::metal::Texture;
    using Format = Texture::Format;

    using Reader = Compositor::Reader;
    struct TextTex {
        std::string key;
        Texture texture;
    };
    // A curve, mask or LUT texture; a LUT's entry holds the table so that no other table can
    // take its address while the key names it.
    struct EffectTexture {
        Texture texture;
        std::shared_ptr<const CubeLut> lut;
    };

    Impl(MediaAccess& media, std::int32_t depth, bool transparent);
    ~Impl();

    MediaAccess& pool;
    morvel::metal::Device* device = nullptr;
    gpu::CommandQueue queue;
    morvel::metal::ShaderLibrary shaderLibrary;
    std::map<std::string, gpu::Pipeline> pipelines;
    morvel::metal::VideoTextureCache textureCache;
    morvel::String error;
    std::atomic<bool> useProxies{false};
    std::map<std::uint64_t, Texture> offline;
    std::map<std::int32_t, Reader> readers;
    FrameInterpolator interpolator;
    std::map<std::int32_t, Texture> stills;
    std::map<std::int32_t, TextTex> graphics;
    std::vector<Texture> freeTargets;
    std::vector<Texture> usedTargets;
    std::uint64_t stamp = 0;
    std::shared_ptr<const SequenceMap> library;
    std::map<std::int32_t, std::unique_ptr<GpuCompositor>> nested;
    std::map<std::int32_t, std::unique_ptr<GpuCompositor>> mattes;
    std::unique_ptr<Compositor> cpu;
    bool transparent = false;
    std::vector<std::shared_ptr<Texture>> keepAlive;
    std::int32_t depth = 0;
    Format targetFormat = Format::bgra8Unorm;
    Sequence::Colour colour = Sequence::Colour::sdr;
    std::map<std::string, EffectTexture> textures;
    std::vector<std::shared_ptr<Texture>> outputs;

    bool isReady() const { return !shaderLibrary.isNull() && !pipelines.empty(); }

    // Pools.
    Texture target(int width, int height, Format format);
    std::shared_ptr<Texture> outputTexture(int width, int height);
    void recycleTargets();
    void finishFrame(const Sequence& sequence);

    // Passes.
    const gpu::Pipeline& pipe(const char* name, const Texture& target) const;
    gpu::Encoder* beginPass(const gpu::CommandBuffer& cmd, const Texture& target, bool clear,
                            const std::array<float, 4>& clearColour = {0, 0, 0, 0});
    template <class Uniform>
    void pass(const gpu::CommandBuffer& cmd, const char* name, const Texture& in, const Texture& out,
              const Uniform* uniform) {
        passN(cmd, name, {&in}, out, uniform, uniform != nullptr ? sizeof(Uniform) : 0);
    }
    template <class Uniform>
    void pass2(const gpu::CommandBuffer& cmd, const char* name, const Texture& a, const Texture& b, const Texture& out,
               const Uniform* uniform) {
        passN(cmd, name, {&a, &b}, out, uniform, uniform != nullptr ? sizeof(Uniform) : 0);
    }
    void pass3(const gpu::CommandBuffer& cmd, const char* name, const Texture& a, const Texture& b, const Texture& c,
               const Texture& out) {
        passN(cmd, name, {&a, &b, &c}, out, nullptr, 0);
    }
    void passN(const gpu::CommandBuffer& cmd, const char* name, std::initializer_list<const Texture*> inputs,
               const Texture& out, const void* uniform, std::size_t size);
    // Draws the texture with "drawLayer" at alpha over the full target, loading it.
    void drawOver(const gpu::CommandBuffer& cmd, const Texture& picture, const Texture& target);
    void keep(const Texture& texture) { keepAlive.push_back(std::make_shared<Texture>(texture)); }

    // Frames.
    gpu::CommandBuffer encode(const Sequence& sequence, std::int64_t frame, const Texture& target);
    gpu::CommandBuffer encodeScene(const Sequence& sequence, std::int64_t frame, const Texture& target);
    Texture videoTexture(const Clip& clip, double t, int& rotation);
    Texture stillTexture(std::int32_t media);
    Texture graphicTexture(const Clip& clip, int width, int height, double s, std::int64_t frame,
                           const Sequence& sequence);
    Texture downsampled(const gpu::CommandBuffer& cmd, const Texture& source, int rotation, bool opaque, double rw,
                        double rh);
    Texture nestTexture(const Sequence& sequence, const Clip& clip, const MotionValues& m, double t, int width,
                        double& fw, double& fh);
    std::shared_ptr<Texture> matteTexture(const Sequence& sequence, int track, std::int64_t frame, int width,
                                          int height);
    Texture upload(const morvel::Image& image);

    // Effects.
    Texture applyEffects(const gpu::CommandBuffer& cmd, Texture texture, const Clip& clip, std::int64_t frame,
                         double scale);
    Texture curvesTexture(const CurveSet& curves);
    // A curve table or LUT lattice as a half-float texture; empty on failure.
    Texture tableTexture(const morvel::Image& image);
    Texture lutTexture(const std::string& reference, const std::shared_ptr<const CubeLut>& lut);
    Texture maskTexture(const std::string& key, const MaskState& ms, int width, int height, double scale);
    void storeEffectTexture(const std::string& key, EffectTexture entry);

    bool frameFailed = false;  // set by a child or the CPU when a part of the frame failed
};

// "name" for 8-bit targets, "name@16f" for half-float ones.
std::string pipelineKey(const char* name, bool halfFloat);
// Whether the shader library compiles on this device (counted, for the tests).
int shaderCompileCount();
// The next GpuCompositor::isAvailable() probes afresh (tests only: each test probes its own
// shader source).
void forgetProbeForTests();

}  // namespace ardel
