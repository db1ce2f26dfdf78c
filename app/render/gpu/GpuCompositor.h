#pragma once
// The GPU compositor: one frame of a sequence composed with render passes over textures, from
// the same layer plan and placement as the CPU compositor, whose picture it matches within
// small tolerances. Frames holding a Morph Cut are drawn by a CPU compositor and uploaded.
// Between frames it keeps readers, stills, titles, child compositors for nests and mattes,
// curve, mask and LUT textures, and pools of render targets and output textures.
//
// On Linux the GPU is OpenGL 4.5 through the GPU layer (framework/metal): decoded frames and
// stills are uploaded rather than wrapped, and every command buffer ends completed unless the
// driver reports the context lost.
//
// A compositor is used by one thread at a time; only setUseProxies may be called from another.
#include <cstdint>
#include <memory>

#include "app/model/values/Sequence.h"
#include "app/render/MediaAccess.h"
#include "app/render/cpu/Compositor.h"
#include "framework/core/String.h"
#include "framework/graphics/image/Image.h"
#include "framework/metal/Texture.h"

namespace ardel {

class GpuCompositor {
public:
    // Limits of the caches kept between frames (trimmed after every frame).
    static constexpr std::uint64_t kReaderIdleScenes = 90;  // a reader unused for more is closed
    static constexpr std::size_t kMaxFreeTargets = 16;
    static constexpr std::size_t kMaxStills = 32;
    static constexpr std::size_t kMaxGraphics = 96;
    static constexpr std::size_t kMaxNested = 16;
    static constexpr std::size_t kMaxMattes = 8;
    static constexpr std::size_t kMaxEffectTextures = 24;  // curve, mask and LUT textures
    static constexpr std::int32_t kMaxNestDepth = 8;       // deeper nests are not drawn
    static constexpr std::int32_t kMaxMatteDepth = 3;      // deeper layers draw without their matte
    static constexpr int kPipelineCount = 44;

    // The media must outlive the compositor.
    explicit GpuCompositor(MediaAccess& media);
    ~GpuCompositor();
    GpuCompositor(const GpuCompositor&) = delete;
    GpuCompositor& operator=(const GpuCompositor&) = delete;

    // Whether the GPU is usable: a device exists that counts as a GPU (a software rasteriser
    // does not, unless morvel::metal::kSoftwareGpuVariable says so) and the shader library
    // compiles. Probed once per process (thread-safe), which logs the outcome; later calls
    // return the first answer.
    static bool isAvailable();
    // The graphics API the GPU layer draws with here, as users know it ("OpenGL").
    static morvel::String apiName();
    // The device's renderer name; empty without a device.
    static morvel::String deviceName();

    // The shader library compiled and every pipeline made; a compositor that is not ready
    // stays so and renders nothing.
    bool isReady() const;
    // Why construction failed; empty when it succeeded.
    morvel::String lastError() const;
    int pipelineCount() const;

    // The project's sequences by id, for nest clips; without it nest clips draw nothing.
    void setLibrary(std::shared_ptr<const SequenceMap> library);
    // Decode from the media's proxy files; may be called from any thread.
    void setUseProxies(bool on);

    // The frame as a premultiplied ARGB image of max(width, 1) × max(height, 1), letterboxed
    // between opaque black bars when the aspect differs; a null image when not ready or when
    // the GPU failed the frame. The options are accepted and ignored.
    morvel::Image render(const Sequence& sequence, std::int64_t frame, int width, int height,
                         Compositor::Options options = {});
    // The frame into the caller's texture; false when not ready, for an empty texture or when
    // the GPU failed the frame (the texture's contents are then undefined).
    bool renderInto(const Sequence& sequence, std::int64_t frame, morvel::metal::Texture& target);
    // The frame into a pooled 8-bit texture, reused once every other holder has let it go;
    // empty when not ready or on failure.
    std::shared_ptr<morvel::metal::Texture> renderTexture(const Sequence& sequence, std::int64_t frame, int width,
                                                          int height);

    // "name.mp4: stats; ..." over the open readers in clip id order.
    morvel::String takeReaderStats();

    struct Impl;
    // For the tests and the benchmarks of this library.
    Impl& impl() noexcept { return *impl_; }

private:
    GpuCompositor(MediaAccess& media, std::int32_t depth, bool transparent);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ardel
