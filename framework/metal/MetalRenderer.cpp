#include "framework/metal/MetalRenderer.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/geometry/RectangleList.h"
#include "framework/metal/Device.h"
#include "framework/metal/ShaderLibrary.h"
#include "framework/metal/internal/FrameKeepAlive.h"
#include "framework/metal/internal/GpuAccess.h"
#include "framework/metal/internal/RendererImpl.h"

namespace morvel::metal {

namespace {

using platform::CompareFunction;
using platform::StencilOperation;
using platform::StencilState;

GpuRef<StencilState> stencilState(CompareFunction compare, std::uint8_t readMask, std::uint8_t writeMask,
                                  StencilOperation failure, StencilOperation passFront, StencilOperation passBack) {
    return StencilState::create({true, compare, readMask, writeMask, failure, passFront, passBack});
}

const ShaderLibrary& rendererLibrary() {
    static const ShaderLibrary library = ShaderLibrary::compile(rendererShaderSource());
    return library;
}

using Writing = MetalRenderer::Impl::Writing;

bool hasRotation(const AffineTransform& t) {
    return t.m01 != 0.0f || t.m10 != 0.0f;
}

int roundAway(float v) {
    return int(std::lround(v));
}

// Outwards to whole pixels, within the int range.
Rectangle<int> widened(Rectangle<float> r) {
    constexpr float limit = 1.0e9f;
    const float left = std::clamp(std::floor(r.x), -limit, limit), top = std::clamp(std::floor(r.y), -limit, limit);
    const float right = std::clamp(std::ceil(r.getRight()), -limit, limit);
    const float bottom = std::clamp(std::ceil(r.getBottom()), -limit, limit);
    return Rectangle<int>::leftTopRightBottom(int(left), int(top), int(right), int(bottom));
}

Rectangle<int> intersectOrEmpty(Rectangle<int> a, Rectangle<int> b) {
    const Rectangle<int> r = a.getIntersection(b);
    return r.isEmpty() ? Rectangle<int>() : r;
}

}  // namespace

MetalRenderer::Impl::Impl(Texture& targetTexture, void* givenQueue, float scaleFactor, int requestedSamples,
                          bool preserveContents)
    : target(targetTexture), scale(scaleFactor) {
    sampleCount = std::clamp(requestedSamples, 1, kMaxSamples);
    if (auto* given = objectAs<platform::CommandQueue>(givenQueue)) {
        queue = GpuRef<platform::CommandQueue>::retain(given);
        waitOnFlush = false;
    }
    valid = setUp(preserveContents);
}

MetalRenderer::Impl::~Impl() = default;

bool MetalRenderer::Impl::setUp(bool preserveContents) {
    Device* device = Device::getShared();
    if (device == nullptr) {
        error = "Metal is not available";
        return false;
    }
    if (objectAs<GpuTexture>(target.handle) == nullptr || target.width < 1 || target.height < 1) {
        error = "invalid target texture";
        return false;
    }
    while (sampleCount >= 2 && !device->supportsTextureSampleCount(sampleCount))
        sampleCount /= 2;
    if (!queue)
        queue = platform::CommandQueue::create();
    width = target.width;
    height = target.height;

    const ShaderLibrary& library = rendererLibrary();
    if (library.isNull()) {
        error = "shader library did not compile";
        return false;
    }
    shaders = toGpuRef<platform::GpuLibrary>(library.getLibrary());
    vertexFunction = toGpuRef<platform::ShaderFunction>(library.getFunction("vmain"));
    const auto& vertex = vertexFunction;
    auto fragment = toGpuRef<platform::ShaderFunction>(library.getFunction("fmain"));
    auto makePipeline = [&](bool blending, bool writeColour) {
        std::string why;
        auto made = platform::RenderPipeline::create({vertex, fragment, blending, writeColour, sampleCount}, why);
        if (!made)
            error = String(why.empty() ? std::string("pipeline") : why);
        return made;
    };
    blendPipeline = makePipeline(true, true);
    replacePipeline = makePipeline(false, true);
    stencilPipeline = makePipeline(false, false);
    if (!blendPipeline || !replacePipeline || !stencilPipeline)
        return false;

    using C = CompareFunction;
    using O = StencilOperation;
    noStencil = StencilState::create({});
    windingStencil = stencilState(C::always, 255, 127, O::keep, O::incrementWrap, O::decrementWrap);
    evenOddStencil = stencilState(C::always, 255, 1, O::keep, O::invert, O::invert);
    coverStencil = stencilState(C::less, 255, 127, O::zero, O::zero, O::zero);
    clipTestStencil = stencilState(C::equal, 128, 0, O::keep, O::keep, O::keep);
    clipCutStencil = stencilState(C::equal, 255, 255, O::keep, O::zero, O::zero);
    clearWindingStencil = stencilState(C::always, 255, 127, O::zero, O::zero, O::zero);
    using F = platform::Sampler::Filter;
    using A = platform::Sampler::Address;
    for (int nearest = 0; nearest < 2; ++nearest)
        for (int repeat = 0; repeat < 2; ++repeat)
            samplers[nearest][repeat] =
                platform::Sampler::create(nearest ? F::nearest : F::linear, repeat ? A::repeat : A::clampToEdge);

    blankTexture = GpuTexture::create({GpuTexture::Format::bgra8, 1, 1, 1});
    glyphAtlas = GpuTexture::create({GpuTexture::Format::r8, kAtlasSize, kAtlasSize, 1});
    const std::uint32_t zeroPixel = 0;
    const std::vector<std::uint8_t> zeros(std::size_t(kAtlasSize) * kAtlasSize, 0);
    if (!blankTexture || !glyphAtlas ||
        !blankTexture->replaceRegion(0, 0, 1, 1, &zeroPixel, 4, GpuTexture::Transfer::bgraBytes) ||
        !glyphAtlas->replaceRegion(0, 0, kAtlasSize, kAtlasSize, zeros.data(), kAtlasSize,
                                   GpuTexture::Transfer::redBytes) ||
        !makeSurface(rootSurface)) {
        error = "cannot create off-screen targets";
        return false;
    }

    State first;
    first.transform = AffineTransform::scale(scale);
    first.clip = {0, 0, width, height};
    first.clipPaths = std::make_shared<const std::vector<ClipPath>>();
    states.push_back(first);
    targets.push_back({&rootSurface, 1.0f, 0, first.clip, first.clipPaths, {}, false});
    commandBuffer = queue->commandBuffer();
    beginPass(true);
    valid = true;
    if (preserveContents) {
        Uniforms u;
        u.flags[0] = FragmentMode::texture;
        Bindings b;
        b.texture = toGpuRef<GpuTexture>(target.handle);
        b.nearest = true;
        writing = Writing::replace;
        encoder->setStencil(noStencil, 0);
        setScissor({0, 0, width, height});
        const float w = float(width), h = float(height);
        const float quad[] = {0, 0, 0, 0, w, 0, 1, 0, w, h, 1, 1, 0, 0, 0, 0, w, h, 1, 1, 0, h, 0, 1};
        drawTriangles(quad, std::size(quad), u, b);
    }
    return true;
}

bool MetalRenderer::Impl::makeSurface(Surface& surface) {
    surface.colour = GpuTexture::create({GpuTexture::Format::bgra8, width, height, sampleCount});
    surface.stencil = GpuTexture::create({GpuTexture::Format::stencil8, width, height, sampleCount});
    surface.resolve =
        sampleCount == 1 ? surface.colour : GpuTexture::create({GpuTexture::Format::bgra8, width, height, 1});
    if (!surface.colour || !surface.stencil || !surface.resolve) {
        error = "cannot create off-screen targets";
        return false;
    }
    return true;
}

void MetalRenderer::Impl::endEncoder() {
    if (encoder != nullptr)
        commandBuffer->endEncoding();
    encoder = nullptr;
}

void MetalRenderer::Impl::beginPass(bool clear) {
    endEncoder();
    Target& top = targets.back();
    if (top.surface == nullptr)
        return;
    platform::CommandBuffer::PassDescription pass;
    pass.colour = top.surface->colour;
    pass.stencil = top.surface->stencil;
    pass.clearColour = clear || !top.started;
    pass.clearStencil = !top.started || stencilDirty;
    pass.stencilClearValue = std::uint8_t(kInside);
    top.started = true;
    stencilDirty = false;
    encoder = &commandBuffer->beginRenderPass(pass);
    const float viewport[4] = {float(width), float(height), 0, 0};
    encoder->setUniformBytes(1, viewport, sizeof viewport);
    encoder->setTexture(0, blankTexture);
    encoder->setTexture(1, glyphAtlas);
    encoder->setTexture(2, blankTexture);
    encoder->setSampler(1, samplers[0][0]);
    encoder->setSampler(2, samplers[0][0]);
    static const std::array<std::uint32_t, kTableEntries> noLut{};
    encoder->setUniformBytes(2, noLut.data(), sizeof noLut);
}

void MetalRenderer::Impl::setScissor(Rectangle<int> r) {
    const Rectangle<int> s = intersectOrEmpty(r, {0, 0, width, height});
    encoder->setScissor(s.x, s.y, s.width, s.height);
}

void MetalRenderer::Impl::prepareStencilClip() {
    if (encoder == nullptr)
        beginPass(false);
    if (encoder == nullptr)
        return;
    const int layer = int(targets.size()) - 1;
    if (preparedLayer != layer || preparedClip != state().clipPaths) {
        preparedLayer = layer;
        preparedClip = state().clipPaths;
        stencilDirty = true;
        beginPass(false);
        if (encoder == nullptr)
            return;
        if (!preparedClip->empty()) {
            setScissor({0, 0, width, height});
            writing = Writing::stencil;
            const Uniforms plain;
            const Bindings none;
            const Rectangle<float> whole{0, 0, float(width), float(height)};
            for (const ClipPath& entry : *preparedClip) {
                encoder->setStencil(entry.nonZero ? windingStencil : evenOddStencil, 0);
                if (entry.mask.image != nullptr) {
                    Uniforms u;
                    Bindings b;
                    u.flags[0] = FragmentMode::maskStencil;
                    const AffineTransform& m = entry.mask.transform;
                    const float c0[4] = {m.m00, m.m01, m.m02, 0}, c1[4] = {m.m10, m.m11, m.m12, 0};
                    std::copy(c0, c0 + 4, u.clipInv0);
                    std::copy(c1, c1 + 4, u.clipInv1);
                    u.misc2[0] = float(entry.mask.image->getWidth());
                    u.misc2[1] = float(entry.mask.image->getHeight());
                    b.mask = toGpuRef<GpuTexture>(textureFor(entry.mask.image).handle);
                    drawFanTriangles(entry.fan, u, b);
                } else {
                    drawFanTriangles(entry.fan, plain, none);
                }
                encoder->setStencil(clipCutStencil, kInside);
                drawQuad(whole, plain, none);
                encoder->setStencil(clearWindingStencil, 0);
                drawQuad(whole, plain, none);
            }
        }
    }
    setScissor(state().clip);
}

void MetalRenderer::Impl::resolveInto(Surface& surface, const GpuRef<GpuTexture>& destination) {
    endEncoder();
    if (surface.colour != destination)
        commandBuffer->copyTexture(surface.colour, destination);
}

void MetalRenderer::Impl::flush() {
    if (!valid)
        return;
    while (targets.size() > 1)
        endLayer();
    resolveInto(rootSurface, toGpuRef<GpuTexture>(target.handle));
    endEncoder();
    commandBuffer->commit();
    if (waitOnFlush)
        commandBuffer->waitUntilCompleted();
    else
        arenaBuffers.clear();  // the committed buffer keeps what it still reads
    commandBuffer = queue->commandBuffer();
    arenaIndex = arenaOffset = 0;
    preparedLayer = -1;
    writeBackToFrame(target);
}

void MetalRenderer::Impl::intersectClip(Rectangle<float> bounds) {
    state().clip = intersectOrEmpty(state().clip, widened(bounds));
}

void MetalRenderer::Impl::addClipPath(ClipPath entry, Rectangle<float> bounds) {
    auto list = std::make_shared<std::vector<ClipPath>>(*state().clipPaths);
    list->push_back(std::move(entry));
    state().clipPaths = std::move(list);
    intersectClip(bounds);
}

void MetalRenderer::Impl::clipToPath(const Path& path, const AffineTransform& t) {
    Fan fan = buildFan(path, t.andThen(state().transform));
    addClipPath({std::move(fan.triangles), path.isUsingNonZeroWinding(), {}}, fan.bounds);
}

void MetalRenderer::Impl::clipToImageAlpha(const Image& image, const AffineTransform& t) {
    if (image.isNull())
        return;
    const AffineTransform full = t.andThen(state().transform);
    Fan fan = buildFan(rectanglePath(image.getBounds().toFloat()), full);
    const Mask mask{std::make_shared<const Image>(image), full.inverted()};
    state().mask = mask;
    addClipPath({std::move(fan.triangles), true, mask}, fan.bounds);
}

bool MetalRenderer::Impl::clipToRectangle(const Rectangle<int>& r) {
    const AffineTransform& t = state().transform;
    if (hasRotation(t)) {
        clipToPath(rectanglePath(r.toFloat()), {});
    } else {
        const Rectangle<float> box = t.transformRect(r.toFloat());
        const Rectangle<int> device = Rectangle<int>::leftTopRightBottom(
            roundAway(box.x), roundAway(box.y), roundAway(box.getRight()), roundAway(box.getBottom()));
        state().clip = intersectOrEmpty(state().clip, device);
    }
    return !state().clip.isEmpty();
}

void MetalRenderer::Impl::restoreState() {
    if (states.size() <= 1)
        return;
    if (targets.size() > 1 && states.size() == targets.back().depth)
        endLayer();
    else
        states.pop_back();
}

void MetalRenderer::Impl::beginLayer(float opacity) {
    Surface* surface = nullptr;
    for (auto& pooled : layerPool)
        if (!pooled->inUse) {
            surface = pooled.get();
            break;
        }
    if (surface == nullptr) {
        auto made = std::make_unique<Surface>();
        if (makeSurface(*made)) {
            layerPool.push_back(std::move(made));
            surface = layerPool.back().get();
        }
    }
    if (surface != nullptr)
        surface->inUse = true;
    // Without a surface of its own, the layer's drawing is dropped (nothing is drawn into the
    // parent without the layer's opacity).
    Target layer{surface, opacity, 0, state().clip, state().clipPaths, state().mask, false};
    saveState();
    layer.depth = states.size();
    endEncoder();
    targets.push_back(layer);
    preparedLayer = -1;
    if (surface != nullptr)
        beginPass(true);
}

void MetalRenderer::Impl::endLayer() {
    if (targets.size() <= 1)
        return;
    const Target layer = targets.back();
    targets.pop_back();
    while (states.size() >= layer.depth && states.size() > 1)
        states.pop_back();
    GpuRef<GpuTexture> texture;
    if (layer.surface != nullptr) {
        resolveInto(*layer.surface, layer.surface->resolve);
        texture = layer.surface->resolve;
        layer.surface->inUse = false;
    }
    endEncoder();
    preparedLayer = -1;
    if (!texture)
        return;
    const State saved = state();
    state().clip = layer.clip;
    state().clipPaths = layer.clipPaths;
    state().mask = layer.mask;
    prepareStencilClip();
    if (encoder != nullptr) {
        Uniforms u;
        Bindings b;
        u.flags[0] = FragmentMode::texture;
        u.misc[1] = std::clamp(layer.opacity, 0.0f, 1.0f);
        b.texture = texture;
        b.nearest = true;
        applyMask(u, b);
        writing = Writing::blend;
        encoder->setStencil(clipTestStencil, kInside);
        const Rectangle<float> r = layer.clip.toFloat();
        const float w = float(width), h = float(height);
        const float x0 = r.x, y0 = r.y, x1 = r.getRight(), y1 = r.getBottom();
        const float quad[] = {x0, y0, x0 / w, y0 / h, x1, y0, x1 / w, y0 / h, x1, y1, x1 / w, y1 / h,
                              x0, y0, x0 / w, y0 / h, x1, y1, x1 / w, y1 / h, x0, y1, x0 / w, y1 / h};
        drawTriangles(quad, std::size(quad), u, b);
    }
    state() = saved;
}

// The public object forwards to its Impl; drawing does nothing on an invalid renderer.

MetalRenderer::MetalRenderer(Texture& target, float scale, int sampleCount, bool preserveContents)
    : impl_(std::make_unique<Impl>(target, nullptr, scale, sampleCount, preserveContents)) {}

MetalRenderer::MetalRenderer(Texture& target, void* commandQueue, float scale, int sampleCount, bool preserveContents)
    : impl_(std::make_unique<Impl>(target, commandQueue, scale, sampleCount, preserveContents)) {}

MetalRenderer::~MetalRenderer() {
    impl_->flush();
}

bool MetalRenderer::isValid() const {
    return impl_->valid;
}
const String& MetalRenderer::getError() const {
    return impl_->error;
}
void MetalRenderer::flush() {
    impl_->flush();
}
int MetalRenderer::getSampleCount() const {
    return impl_->sampleCount;
}
int MetalRenderer::getAtlasResets() const {
    return impl_->atlas.generation();
}
int MetalRenderer::getAtlasGlyphCount() const {
    return int(impl_->atlas.numGlyphs());
}

float MetalRenderer::getPhysicalPixelScaleFactor() const {
    return impl_->scale;
}
void MetalRenderer::setOrigin(Point<float> origin) {
    addTransform(AffineTransform::translation(origin.x, origin.y));
}
void MetalRenderer::addTransform(const AffineTransform& t) {
    if (impl_->valid)
        impl_->state().transform = t.andThen(impl_->state().transform);
}
const AffineTransform& MetalRenderer::getTransform() const {
    static const AffineTransform identity;
    return impl_->valid ? impl_->state().transform : identity;
}

bool MetalRenderer::clipToRectangle(const Rectangle<int>& r) {
    return impl_->valid && impl_->clipToRectangle(r);
}

bool MetalRenderer::clipToRectangleList(const RectangleList& list) {
    if (!impl_->valid)
        return false;
    if (list.getNumRectangles() == 1)
        return impl_->clipToRectangle(list.getRectangle(0));
    if (list.isEmpty()) {
        impl_->state().clip = {};
        return false;
    }
    Path path;
    for (std::size_t i = 0; i < list.getNumRectangles(); ++i)
        path.addRectangle(list.getRectangle(i).toFloat());
    path.setUsingNonZeroWinding(true);
    impl_->clipToPath(path, {});
    return !isClipEmpty();
}

void MetalRenderer::excludeClipRectangle(const Rectangle<int>& r) {
    if (!impl_->valid)
        return;
    Path path;
    path.addRectangle(impl_->state().transform.inverted().transformRect(impl_->state().clip.toFloat()));
    path.addRectangle(r.toFloat());
    path.setUsingNonZeroWinding(false);
    impl_->clipToPath(path, {});
}

void MetalRenderer::clipToPath(const Path& path, const AffineTransform& t) {
    if (impl_->valid)
        impl_->clipToPath(path, t);
}

void MetalRenderer::clipToImageAlpha(const Image& image, const AffineTransform& t) {
    if (impl_->valid)
        impl_->clipToImageAlpha(image, t);
}

bool MetalRenderer::clipRegionIntersects(const Rectangle<int>& r) {
    if (!impl_->valid)
        return false;
    const Rectangle<int> box = widened(impl_->state().transform.transformRect(r.toFloat()));
    return box.intersects(impl_->state().clip);
}

Rectangle<int> MetalRenderer::getClipBounds() const {
    if (!impl_->valid)
        return {};
    return widened(impl_->state().transform.inverted().transformRect(impl_->state().clip.toFloat()));
}

bool MetalRenderer::isClipEmpty() const {
    return !impl_->valid || impl_->state().clip.isEmpty();
}

void MetalRenderer::saveState() {
    if (impl_->valid)
        impl_->saveState();
}
void MetalRenderer::restoreState() {
    if (impl_->valid)
        impl_->restoreState();
}
void MetalRenderer::beginTransparencyLayer(float opacity) {
    if (impl_->valid)
        impl_->beginLayer(opacity);
}
void MetalRenderer::endTransparencyLayer() {
    if (impl_->valid)
        impl_->endLayer();
}

void MetalRenderer::setFill(const FillType& fill) {
    if (impl_->valid)
        impl_->state().fill = fill;
}
void MetalRenderer::setOpacity(float opacity) {
    if (impl_->valid)
        impl_->state().opacity = opacity;
}
float MetalRenderer::getOpacity() const {
    return impl_->valid ? impl_->state().opacity : 1.0f;
}
void MetalRenderer::setInterpolationQuality(ResamplingQuality quality) {
    if (impl_->valid)
        impl_->state().quality = quality;
}
void MetalRenderer::setFont(const Font& font) {
    if (impl_->valid)
        impl_->state().font = font;
}
const Font& MetalRenderer::getFont() const {
    static const Font fallback(15.0f);
    return impl_->valid ? impl_->state().font : fallback;
}

void MetalRenderer::fillRect(const Rectangle<int>& r, bool replaceExisting) {
    if (impl_->canDraw())
        impl_->fillRectInternal(r.toFloat(), replaceExisting);
}
void MetalRenderer::fillRect(const Rectangle<float>& r) {
    if (impl_->canDraw())
        impl_->fillRectInternal(r, false);
}
void MetalRenderer::fillRectList(const std::vector<Rectangle<float>>& rectangles) {
    for (const auto& r : rectangles)
        fillRect(r);
}
void MetalRenderer::fillPath(const Path& path, const AffineTransform& t) {
    if (impl_->canDraw())
        impl_->fillPathInternal(path, t);
}
void MetalRenderer::drawImage(const Image& image, const AffineTransform& t) {
    if (impl_->canDraw())
        impl_->drawImage(image, t);
}
void MetalRenderer::drawLine(const Line<float>& line) {
    if (!impl_->canDraw())
        return;
    Path path;
    path.addLineSegment(line, 1.0f / std::max(impl_->state().transform.getScaleFactor(), 1e-6f));
    impl_->fillPathInternal(path, {});
}
void MetalRenderer::drawGlyphs(const PositionedGlyph* glyphs, std::size_t count, const AffineTransform& t) {
    if (impl_->canDraw() && glyphs != nullptr)
        impl_->drawGlyphs(glyphs, count, t);
}
void MetalRenderer::drawTexture(const Texture& texture, const AffineTransform& t, float opacity) {
    if (impl_->canDraw())
        impl_->drawTexture(texture, t, opacity);
}

}  // namespace morvel::metal
