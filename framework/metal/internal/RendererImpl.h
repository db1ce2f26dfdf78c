#pragma once
// The GPU renderer's state, surfaces, stencil clip, layers (MetalRenderer.cpp) and its drawing,
// buffer arena, image textures and glyph atlas (MetalRendererDraw.cpp).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/graphics/colour/PixelARGB.h"
#include "framework/graphics/fonts/Font.h"
#include "framework/graphics/paths/Path.h"
#include "framework/graphics/raster/FillType.h"
#include "framework/graphics/text/GlyphCache.h"
#include "framework/metal/MetalRenderer.h"
#include "framework/metal/linux/GpuCommands.h"
#include "framework/opengl/GlyphPacker.h"

namespace morvel::metal {

using platform::GpuRef;
using platform::GpuTexture;

// The renderer's GLSL source: one text for both stages, entry points vmain and fmain, and
// fragment entry points specialised for one mode with or without the glyph and clip masks.
const std::string& rendererShaderSource();
std::string specialisedFragmentName(int mode, bool glyph, bool clipMask);

// The fragment stage's fill uniforms: one std140 block of nine vectors.
struct Uniforms {
    float colour[4] = {0, 0, 0, 0};
    float inv0[4] = {1, 0, 0, 0};
    float inv1[4] = {0, 1, 0, 0};
    float clipInv0[4] = {1, 0, 0, 0};
    float clipInv1[4] = {0, 1, 0, 0};
    float points[4] = {0, 0, 0, 0};
    float misc[4] = {0, 1, 1, 1};          // radius, opacity, image width, image height
    float misc2[4] = {1, 1, 0, 0};         // mask width, mask height, nearest sampling
    std::int32_t flags[4] = {0, 0, 0, 0};  // mode, tiled, glyph mask, clip mask
};
static_assert(sizeof(Uniforms) == 144);

inline Path rectanglePath(Rectangle<float> r) {
    Path p;
    p.addRectangle(r);
    return p;
}

enum FragmentMode : std::int32_t { solid = 0, linear = 1, radial = 2, image = 3, texture = 4, maskStencil = 5 };
inline constexpr int kFragmentModes = 6;

class MetalRenderer::Impl {
public:
    static constexpr int kMaxSamples = 8;
    static constexpr std::uint32_t kInside = 128;  // stencil bit 7: inside the clip
    static constexpr int kAtlasSize = 1024;
    static constexpr int kMaxAtlasGlyph = kAtlasSize - 2;  // a side, with the gap on either side
    static constexpr std::size_t kInlineVertexBytes = 4096;
    static constexpr std::size_t kArenaBytes = 1048576;
    static constexpr int kTableEntries = 256;
    static constexpr float kFlatteningTolerance = 0.2f;

    // How a draw writes: blending (source-over), replacing, or only into the stencil.
    enum class Writing { blend, replace, stencil };

    struct Surface {
        GpuRef<GpuTexture> colour, resolve, stencil;
        bool inUse = false;
    };
    struct Mask {
        std::shared_ptr<const Image> image;
        AffineTransform transform;  // device pixels to the image's pixels
    };
    struct ClipPath {
        std::vector<float> fan;
        bool nonZero = true;
        Mask mask;
    };
    using ClipList = std::shared_ptr<const std::vector<ClipPath>>;
    struct State {
        AffineTransform transform;
        Rectangle<int> clip;
        ClipList clipPaths;
        Mask mask;
        FillType fill;
        float opacity = 1.0f;
        Font font{15.0f};
        ResamplingQuality quality = ResamplingQuality(1);
    };
    struct Target {
        Surface* surface = nullptr;
        float opacity = 1.0f;
        std::size_t depth = 0;
        Rectangle<int> clip;
        ClipList clipPaths;
        Mask mask;
        bool started = false;
    };
    using Slot = gl::GlyphPacker::Slot;
    struct CachedTexture {
        Texture texture;
        std::uint64_t changeCount = 0;
    };
    struct Fan {
        std::vector<float> triangles;
        Rectangle<float> bounds;
    };
    // What a draw samples: fragment textures 0 and 2, and the colour table.
    struct Bindings {
        GpuRef<GpuTexture> texture, mask;
        const PixelARGB* table = nullptr;
        bool nearest = false, repeat = false;
    };

    Impl(Texture& target, void* queue, float scale, int sampleCount, bool preserveContents);
    ~Impl();

    // Set-up, surfaces, passes, clip and layers.
    bool setUp(bool preserveContents);
    bool makeSurface(Surface& surface);
    void beginPass(bool clear);
    void endEncoder();
    void prepareStencilClip();
    void setScissor(Rectangle<int> r);
    void resolveInto(Surface& surface, const GpuRef<GpuTexture>& destination);
    void flush();
    void intersectClip(Rectangle<float> bounds);
    void addClipPath(ClipPath entry, Rectangle<float> bounds);
    void clipToPath(const Path& path, const AffineTransform& t);
    void clipToImageAlpha(const Image& image, const AffineTransform& t);
    bool clipToRectangle(const Rectangle<int>& r);
    void saveState() { states.push_back(states.back()); }
    void restoreState();
    void beginLayer(float opacity);
    void endLayer();
    State& state() { return states.back(); }
    const State& state() const { return states.back(); }
    bool canDraw() const { return valid && !state().clip.isEmpty(); }

    // Drawing.
    bool fillUniforms(const FillType& fill, float opacity, bool glyph, bool replace, Uniforms& u, Bindings& b);
    void applyMask(Uniforms& u, Bindings& b);
    Fan buildFan(const Path& path, const AffineTransform& t) const;
    void drawFan(const Fan& fan, bool nonZero, const Uniforms& u, const Bindings& b, bool replace);
    // A fan's points (two floats each) as vertices without texture coordinates.
    void drawFanTriangles(const std::vector<float>& fan, const Uniforms& u, const Bindings& b);
    void drawTriangles(const float* floats, std::size_t count, const Uniforms& u, const Bindings& b);
    void drawQuad(Rectangle<float> r, const Uniforms& u, const Bindings& b);
    std::pair<GpuRef<platform::GpuBuffer>, std::size_t> arena(std::size_t length);
    void fillRectInternal(Rectangle<float> r, bool replace);
    void fillPathInternal(const Path& path, const AffineTransform& t);
    void drawImage(const Image& image, const AffineTransform& t);
    void drawTexture(const Texture& texture, const AffineTransform& t, float opacity);
    void drawGlyphs(const PositionedGlyph* glyphs, std::size_t count, const AffineTransform& t);
    // beforeReset runs when the atlas is full, before it starts again.
    bool atlasLookup(const std::shared_ptr<const CachedGlyph>& glyph, Slot& slot, bool& reset,
                     const std::function<void()>& beforeReset);
    const Texture& textureFor(const std::shared_ptr<const Image>& image);
    void bindSamplers(const Bindings& b);
    // The pipeline for drawing with these uniforms: specialised for their mode and flags when
    // it can be made, else the general one.
    const GpuRef<platform::RenderPipeline>& pipelineFor(Writing writing, const Uniforms& u);

    Texture& target;
    int width = 0, height = 0;
    GpuRef<platform::CommandQueue> queue;
    bool waitOnFlush = true;
    int sampleCount = 1;
    float scale = 1.0f;
    bool valid = false;
    String error;

    GpuRef<platform::RenderPipeline> blendPipeline, replacePipeline, stencilPipeline;
    GpuRef<platform::GpuLibrary> shaders;
    GpuRef<platform::ShaderFunction> vertexFunction;
    // [writing][mode][glyph][clip mask], made on first use.
    GpuRef<platform::RenderPipeline> specialised[3][kFragmentModes][2][2];
    bool specialisedTried[3][kFragmentModes][2][2] = {};
    Writing writing = Writing::blend;
    GpuRef<platform::StencilState> noStencil, windingStencil, evenOddStencil, coverStencil, clipTestStencil,
        clipCutStencil, clearWindingStencil;
    // Linear and nearest, clamped and repeating: [nearest][repeat].
    GpuRef<platform::Sampler> samplers[2][2];
    GpuRef<GpuTexture> blankTexture, glyphAtlas;

    Surface rootSurface;
    std::vector<std::unique_ptr<Surface>> layerPool;
    std::vector<State> states;
    std::vector<Target> targets;

    int preparedLayer = -1;
    ClipList preparedClip;

    GpuRef<platform::CommandBuffer> commandBuffer;
    platform::RenderEncoder* encoder = nullptr;
    bool stencilDirty = false;

    std::vector<GpuRef<platform::GpuBuffer>> arenaBuffers;
    std::size_t arenaIndex = 0, arenaOffset = 0;

    std::unordered_map<std::uint64_t, CachedTexture> imageTextures;

    gl::GlyphPacker atlas{kAtlasSize};

    std::vector<float> vertices;
};

}  // namespace morvel::metal
