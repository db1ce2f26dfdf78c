#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "framework/graphics/colour/ColourGradient.h"
#include "framework/graphics/paths/PathFlattener.h"
#include "framework/graphics/text/GlyphArrangement.h"
#include "framework/metal/internal/GpuAccess.h"
#include "framework/metal/internal/RendererImpl.h"

namespace morvel::metal {

namespace {

using Writing = MetalRenderer::Impl::Writing;

void setRows(const AffineTransform& m, float* row0, float* row1) {
    row0[0] = m.m00, row0[1] = m.m01, row0[2] = m.m02, row0[3] = 0;
    row1[0] = m.m10, row1[1] = m.m11, row1[2] = m.m12, row1[3] = 0;
}

void appendQuad(std::vector<float>& out, Rectangle<float> r, float u0 = 0, float v0 = 0, float u1 = 0, float v1 = 0) {
    const float x0 = r.x, y0 = r.y, x1 = r.getRight(), y1 = r.getBottom();
    const float quad[] = {x0, y0, u0, v0, x1, y0, u1, v0, x1, y1, u1, v1,
                          x0, y0, u0, v0, x1, y1, u1, v1, x0, y1, u0, v1};
    out.insert(out.end(), std::begin(quad), std::end(quad));
}

}  // namespace

void MetalRenderer::Impl::applyMask(Uniforms& u, Bindings& b) {
    const Mask& mask = state().mask;
    if (mask.image == nullptr)
        return;
    b.mask = toGpuRef<GpuTexture>(textureFor(mask.image).handle);
    setRows(mask.transform, u.clipInv0, u.clipInv1);
    u.misc2[0] = float(mask.image->getWidth());
    u.misc2[1] = float(mask.image->getHeight());
    u.flags[3] = 1;
}

bool MetalRenderer::Impl::fillUniforms(const FillType& fill, float opacity, bool glyph, bool replace, Uniforms& u,
                                       Bindings& b) {
    const bool invisible = fill.kind == FillType::gradient
                               ? (fill.gradientFill == nullptr || fill.gradientFill->isInvisible())
                               : fill.kind == FillType::solidColour && fill.colour.getAlpha() == 0;
    if (!replace && (!(fill.opacity > 0.0f) || !(opacity > 0.0f) || invisible))
        return false;
    applyMask(u, b);
    u.misc[1] = std::clamp(opacity * fill.opacity, 0.0f, 1.0f);
    u.flags[2] = glyph ? 1 : 0;
    setRows(fill.transform.andThen(state().transform).inverted(), u.inv0, u.inv1);
    switch (fill.kind) {
        case FillType::image: {
            if (fill.imageFill == nullptr)
                return false;
            const Texture& texture = textureFor(fill.imageFill);
            if (texture.isEmpty())
                return false;
            b.texture = toGpuRef<GpuTexture>(texture.handle);
            b.nearest = state().quality == ResamplingQuality(0);
            b.repeat = true;
            u.flags[0] = FragmentMode::image;
            u.flags[1] = 1;
            u.misc[2] = float(texture.width);
            u.misc[3] = float(texture.height);
            u.misc2[2] = b.nearest ? 1.0f : 0.0f;
            break;
        }
        case FillType::gradient: {
            if (fill.gradientFill == nullptr)
                return false;
            static thread_local std::array<PixelARGB, kTableEntries> table;
            fill.gradientFill->createLookupTable(table.data(), table.size());
            b.table = table.data();
            const ColourGradient& g = *fill.gradientFill;
            u.flags[0] = g.isRadial ? FragmentMode::radial : FragmentMode::linear;
            u.points[0] = g.point1.x, u.points[1] = g.point1.y, u.points[2] = g.point2.x, u.points[3] = g.point2.y;
            u.misc[0] = std::hypot(g.point2.x - g.point1.x, g.point2.y - g.point1.y);
            break;
        }
        case FillType::solidColour: {
            const PixelARGB p = fill.colour.getPixelARGB();
            u.colour[0] = float(pixelRed(p)) / 255.0f;
            u.colour[1] = float(pixelGreen(p)) / 255.0f;
            u.colour[2] = float(pixelBlue(p)) / 255.0f;
            u.colour[3] = float(pixelAlpha(p)) / 255.0f;
            u.flags[0] = FragmentMode::solid;
            break;
        }
    }
    return true;
}

MetalRenderer::Impl::Fan MetalRenderer::Impl::buildFan(const Path& path, const AffineTransform& t) const {
    Fan fan;
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (const auto& line : PathFlattener::toPolylines(path, t, kFlatteningTolerance)) {
        const auto& p = line.points;
        if (p.size() < 3)
            continue;
        for (std::size_t i = 2; i < p.size(); ++i) {
            const float tri[] = {p[0].x, p[0].y, p[i - 1].x, p[i - 1].y, p[i].x, p[i].y};
            fan.triangles.insert(fan.triangles.end(), std::begin(tri), std::end(tri));
        }
        for (const auto& q : p) {
            minX = std::min(minX, q.x), minY = std::min(minY, q.y);
            maxX = std::max(maxX, q.x), maxY = std::max(maxY, q.y);
        }
    }
    if (minX <= maxX)
        fan.bounds = {minX, minY, maxX - minX, maxY - minY};
    return fan;
}

std::pair<GpuRef<platform::GpuBuffer>, std::size_t> MetalRenderer::Impl::arena(std::size_t length) {
    arenaOffset = (arenaOffset + 15) / 16 * 16;
    while (arenaIndex < arenaBuffers.size()) {
        if (arenaBuffers[arenaIndex]->length() >= arenaOffset + length)
            break;
        ++arenaIndex;
        arenaOffset = 0;
    }
    if (arenaIndex == arenaBuffers.size()) {
        auto made = platform::GpuBuffer::create(std::max(length, kArenaBytes));
        if (!made)
            return {nullptr, 0};
        arenaBuffers.push_back(std::move(made));
    }
    const std::size_t offset = arenaOffset;
    arenaOffset += length;
    return {arenaBuffers[arenaIndex], offset};
}

void MetalRenderer::Impl::bindSamplers(const Bindings& b) {
    encoder->setSampler(0, samplers[b.nearest ? 1 : 0][b.repeat ? 1 : 0]);
}

const GpuRef<platform::RenderPipeline>& MetalRenderer::Impl::pipelineFor(Writing how, const Uniforms& u) {
    const GpuRef<platform::RenderPipeline>& general = how == Writing::blend     ? blendPipeline
                                                      : how == Writing::replace ? replacePipeline
                                                                                : stencilPipeline;
    const int mode = u.flags[0];
    if (mode < 0 || mode >= kFragmentModes)
        return general;
    const int w = int(how), glyph = u.flags[2] == 1 ? 1 : 0, mask = u.flags[3] == 1 ? 1 : 0;
    GpuRef<platform::RenderPipeline>& made = specialised[w][mode][glyph][mask];
    if (!specialisedTried[w][mode][glyph][mask]) {
        specialisedTried[w][mode][glyph][mask] = true;
        auto fragment = shaders->function(specialisedFragmentName(mode, glyph == 1, mask == 1));
        std::string ignored;
        if (fragment)
            made = platform::RenderPipeline::create(
                {vertexFunction, fragment, how == Writing::blend, how != Writing::stencil, sampleCount}, ignored);
    }
    return made ? made : general;
}

void MetalRenderer::Impl::drawTriangles(const float* floats, std::size_t count, const Uniforms& u, const Bindings& b) {
    if (encoder == nullptr || count < 12)
        return;
    const std::size_t bytes = count * sizeof(float);
    if (bytes <= kInlineVertexBytes) {
        encoder->setVertexBytes(floats, bytes);
    } else {
        auto [buffer, offset] = arena(bytes);
        if (!buffer)
            return;
        std::memcpy(buffer->contents() + offset, floats, bytes);
        encoder->setVertexBuffer(buffer, offset);
    }
    encoder->setPipeline(pipelineFor(writing, u));
    encoder->setUniformBytes(0, &u, sizeof u);
    if (b.table != nullptr)
        encoder->setUniformBytes(2, b.table, sizeof(PixelARGB) * kTableEntries);
    encoder->setTexture(0, b.texture ? b.texture : blankTexture);
    encoder->setTexture(2, b.mask ? b.mask : blankTexture);
    bindSamplers(b);
    encoder->drawTriangles(int(count / 4));
    if (b.table != nullptr) {
        // Later draws see no table unless they bring one.
        static const std::array<std::uint32_t, kTableEntries> noLut{};
        encoder->setUniformBytes(2, noLut.data(), sizeof noLut);
    }
}

void MetalRenderer::Impl::drawQuad(Rectangle<float> r, const Uniforms& u, const Bindings& b) {
    vertices.clear();
    appendQuad(vertices, r);
    drawTriangles(vertices.data(), vertices.size(), u, b);
}

void MetalRenderer::Impl::drawFanTriangles(const std::vector<float>& fan, const Uniforms& u, const Bindings& b) {
    vertices.clear();
    vertices.reserve(fan.size() * 2);
    for (std::size_t i = 0; i + 1 < fan.size(); i += 2)
        vertices.insert(vertices.end(), {fan[i], fan[i + 1], 0.0f, 0.0f});
    drawTriangles(vertices.data(), vertices.size(), u, b);
}

void MetalRenderer::Impl::drawFan(const Fan& fan, bool nonZero, const Uniforms& u, const Bindings& b, bool replace) {
    if (encoder == nullptr || fan.triangles.empty() || !(fan.bounds.width > 0) || !(fan.bounds.height > 0))
        return;
    writing = Writing::stencil;
    encoder->setStencil(nonZero ? windingStencil : evenOddStencil, 0);
    drawFanTriangles(fan.triangles, Uniforms(), Bindings());
    writing = replace ? Writing::replace : Writing::blend;
    encoder->setStencil(coverStencil, kInside);
    const Rectangle<float> cover{fan.bounds.x - 1, fan.bounds.y - 1, fan.bounds.width + 2, fan.bounds.height + 2};
    drawQuad(cover, u, b);
}

void MetalRenderer::Impl::fillRectInternal(Rectangle<float> r, bool replace) {
    const AffineTransform& t = state().transform;
    if (t.m01 != 0.0f || t.m10 != 0.0f) {
        const Fan fan = buildFan(rectanglePath(r), t);
        prepareStencilClip();
        Uniforms u;
        Bindings b;
        if (fillUniforms(state().fill, state().opacity, false, replace, u, b))
            drawFan(fan, true, u, b, replace);
        return;
    }
    const Rectangle<float> box = t.transformRect(r);
    prepareStencilClip();
    Uniforms u;
    Bindings b;
    if (encoder == nullptr || !fillUniforms(state().fill, state().opacity, false, replace, u, b))
        return;
    writing = replace ? Writing::replace : Writing::blend;
    encoder->setStencil(clipTestStencil, kInside);
    drawQuad(box, u, b);
}

void MetalRenderer::Impl::fillPathInternal(const Path& path, const AffineTransform& t) {
    const Fan fan = buildFan(path, t.andThen(state().transform));
    prepareStencilClip();
    Uniforms u;
    Bindings b;
    if (fillUniforms(state().fill, state().opacity, false, false, u, b))
        drawFan(fan, path.isUsingNonZeroWinding(), u, b, false);
}

void MetalRenderer::Impl::drawImage(const Image& image, const AffineTransform& t) {
    if (image.isNull())
        return;
    const Path frame = rectanglePath(image.getBounds().toFloat());
    if (image.isSingleChannel()) {
        saveState();
        clipToImageAlpha(image, t);
        if (!state().clip.isEmpty())
            fillPathInternal(frame, t);
        restoreState();
        return;
    }
    FillType fill;
    fill.kind = FillType::image;
    fill.imageFill = std::make_shared<const Image>(image);
    fill.transform = t;
    const Fan fan = buildFan(frame, t.andThen(state().transform));
    prepareStencilClip();
    Uniforms u;
    Bindings b;
    if (!fillUniforms(fill, state().opacity, false, false, u, b))
        return;
    u.flags[1] = 0;  // nothing outside the image
    b.repeat = false;
    drawFan(fan, true, u, b, false);
}

void MetalRenderer::Impl::drawTexture(const Texture& texture, const AffineTransform& t, float opacity) {
    auto gpuTexture = toGpuRef<GpuTexture>(texture.handle);
    if (!gpuTexture)
        return;
    const AffineTransform full = t.andThen(state().transform);
    const Fan fan = buildFan(rectanglePath({0, 0, float(texture.width), float(texture.height)}), full);
    prepareStencilClip();
    Uniforms u;
    Bindings b;
    setRows(full.inverted(), u.inv0, u.inv1);
    u.flags[0] = FragmentMode::image;
    u.misc[1] = std::clamp(opacity * state().opacity, 0.0f, 1.0f);
    u.misc[2] = float(texture.width);
    u.misc[3] = float(texture.height);
    b.texture = gpuTexture;
    b.nearest = state().quality == ResamplingQuality(0);
    u.misc2[2] = b.nearest ? 1.0f : 0.0f;
    applyMask(u, b);
    if (u.misc[1] > 0.0f)
        drawFan(fan, true, u, b, false);
}

const Texture& MetalRenderer::Impl::textureFor(const std::shared_ptr<const Image>& image) {
    const std::uint64_t key = image != nullptr ? image->getUniqueId() : 0;
    const std::uint64_t changes = image != nullptr ? image->getChangeCount() : 0;
    CachedTexture& entry = imageTextures[key];
    if (entry.texture.isEmpty() || entry.changeCount != changes) {
        entry.texture = image != nullptr ? Texture::fromImage(*image, Texture::Usage::shaderRead) : Texture();
        entry.changeCount = changes;
    }
    return entry.texture;
}

bool MetalRenderer::Impl::atlasLookup(const std::shared_ptr<const CachedGlyph>& glyph, Slot& slot, bool& reset,
                                      const std::function<void()>& beforeReset) {
    const int generation = atlas.generation();
    const auto emptyAtlas = [&] {
        // Draws already recorded still read the old slots: let them finish first.
        beforeReset();
        endEncoder();
        commandBuffer->commit();
        commandBuffer->waitUntilCompleted();
        commandBuffer = queue->commandBuffer();
        arenaIndex = arenaOffset = 0;
    };
    const bool found = atlas.lookup(glyph, slot, emptyAtlas, [&](const Slot& at) {
        return glyphAtlas->replaceRegion(at.x, at.y, at.width, at.height, glyph->coverage.data(), at.width,
                                         GpuTexture::Transfer::redBytes);
    });
    reset = atlas.generation() != generation;
    return found;
}

void MetalRenderer::Impl::drawGlyphs(const PositionedGlyph* glyphs, std::size_t count, const AffineTransform& t) {
    const AffineTransform m = t.andThen(state().transform);
    const float s = m.m00;
    const bool fast = m.m01 == 0.0f && m.m10 == 0.0f && s > 0.0f && std::fabs(m.m11 - s) <= 1e-4f;
    if (!fast) {
        for (std::size_t i = 0; i < count; ++i)
            if (!glyphs[i].isWhitespace() && glyphs[i].font.getTypeface() != nullptr)
                fillPathInternal(glyphs[i].getPath(), t);
        return;
    }
    prepareStencilClip();
    Uniforms u;
    Bindings b;
    if (encoder == nullptr || !fillUniforms(state().fill, state().opacity, true, false, u, b))
        return;

    struct Placed {
        float x, y;
        Slot slot;
    };
    std::vector<Placed> placed;
    auto drawPlaced = [&] {
        if (placed.empty())
            return;
        if (encoder == nullptr)
            beginPass(false);
        setScissor(state().clip);
        writing = Writing::blend;
        encoder->setStencil(clipTestStencil, kInside);
        vertices.clear();
        constexpr float a = 1.0f / float(kAtlasSize);
        for (const Placed& p : placed)
            appendQuad(vertices, {p.x, p.y, float(p.slot.width), float(p.slot.height)}, float(p.slot.x) * a,
                       float(p.slot.y) * a, float(p.slot.x + p.slot.width) * a, float(p.slot.y + p.slot.height) * a);
        drawTriangles(vertices.data(), vertices.size(), u, b);
        placed.clear();
    };

    GlyphCache& cache = GlyphCache::getInstance();
    for (std::size_t i = 0; i < count; ++i) {
        const PositionedGlyph& g = glyphs[i];
        const auto& typeface = g.font.getTypeface();
        if (g.isWhitespace() || typeface == nullptr)
            continue;
        const float x = s * g.x + m.m02;
        const float column = std::floor(x);
        const int phase = std::clamp(int(std::floor((x - column) * 4.0f)), 0, 3);
        const bool syntheticItalic = g.font.isItalic() && !typeface->getFont().isItalic();
        const auto cached = cache.get(typeface.get(), g.glyph, s * g.font.getHeight(), g.font.getHorizontalScale(),
                                      phase, syntheticItalic, false);
        if (cached == nullptr)
            continue;
        // A bitmap larger than the atlas would be lost: its outline is filled instead.
        if (cached->useOutline || cached->width > kMaxAtlasGlyph || cached->height > kMaxAtlasGlyph) {
            drawPlaced();
            fillPathInternal(g.getPath(), t);
            prepareStencilClip();
            continue;
        }
        if (cached->width < 1)
            continue;
        Slot slot;
        bool reset = false;
        // Glyphs placed before the atlas starts again are drawn from it as it was; looking them
        // up anew could reset it again without end.
        if (!atlasLookup(cached, slot, reset, drawPlaced))
            continue;
        if (reset) {
            beginPass(false);
            prepareStencilClip();
        }
        const float y = float(std::lround(s * g.y + m.m12));
        placed.push_back({column + float(cached->x), y + float(cached->y), slot});
    }
    drawPlaced();
}

}  // namespace morvel::metal
