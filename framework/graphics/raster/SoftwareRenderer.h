#pragma once
// The processor back end of LowLevelGraphicsContext: draws into an Image (ARGB fastest, RGB
// and SingleChannel through a generic blend). A filled shape goes path → rasteriser coverage
// rows → clip → fill generator → span kernels. States share clip regions until one changes
// (copy on write through a pool of regions), transparency layers are images composited at
// their end, and every buffer is recycled through per-thread pools, so one renderer per
// paint costs no allocation once the pools are warm. A renderer is used by one thread at a
// time; renderers on different threads share nothing but the glyph cache.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "framework/graphics/raster/LowLevelGraphicsContext.h"
#include "framework/graphics/raster/internal/ClipRegion.h"
#include "framework/graphics/raster/internal/FillGenerator.h"

namespace morvel {

class Rasterizer;

class SoftwareRenderer : public LowLevelGraphicsContext {
public:
    // Spare state and clip vectors kept per thread for the next renderer.
    static constexpr std::size_t kSparePoolSize = 4;

    struct State {
        AffineTransform transform;    // user space to device pixels of the target
        std::uint64_t clipIndex = 0;  // into the pool of clip regions
        FillType fill;
        float opacity = 1.0f;
        // Empty for the default 15 px sans-serif, made when first read: a renderer that draws no
        // text never asks the typeface registry for a face.
        mutable std::optional<Font> font;
        ResamplingQuality quality = medium;
    };

    struct Layer {
        Image image;        // element 0: the target image
        Point<int> origin;  // device position of the image's pixel (0, 0)
        float opacity = 1.0f;
        std::uint64_t clipIndex = 0;   // the clip in force when the layer began
        std::uint64_t stateCount = 0;  // states right after the layer's own save
    };

    struct Buffers {
        std::vector<State> states;
        std::vector<ClipRegion> clips;
    };

    // The plain view through which every span is written: a span at device (x, y) lands at
    // pixel (x − originX, y − originY) of the layer image.
    struct Target {
        std::uint8_t* data = nullptr;  // row 0 of the layer image
        std::int32_t width = 0, height = 0, lineStride = 0;
        Image::Format format = Image::UnknownFormat;
        std::int32_t originX = 0, originY = 0;

        // Row in range and [x, x + length) within [originX, originX + width].
        bool contains(int x, int y, int length) const {
            return y >= originY && std::int64_t(y) < std::int64_t(originY) + height && x >= originX &&
                   std::int64_t(x) + length <= std::int64_t(originX) + width;
        }
        PixelARGB* pixelAt(int x, int y) const {
            return reinterpret_cast<PixelARGB*>(data + std::ptrdiff_t(y - originY) * lineStride) + (x - originX);
        }
    };

    // A renderer into target whose device pixel (0, 0) is user point −origin at scale 1;
    // device = scale × user + origin.
    explicit SoftwareRenderer(const Image& target, Point<int> origin = {}, float scale = 1.0f);
    // Composites the layers still open, then hands the state and clip storage to the
    // thread's spare pool.
    ~SoftwareRenderer() override;
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    float getPhysicalPixelScaleFactor() const override { return scale_; }
    void setOrigin(Point<float> origin) override;
    void addTransform(const AffineTransform& t) override;
    const AffineTransform& getTransform() const override { return states_.back().transform; }

    bool clipToRectangle(const Rectangle<int>& r) override;
    bool clipToRectangleList(const RectangleList& list) override;
    void excludeClipRectangle(const Rectangle<int>& r) override;
    void clipToPath(const Path& path, const AffineTransform& t) override;
    void clipToImageAlpha(const Image& image, const AffineTransform& t) override;
    bool clipRegionIntersects(const Rectangle<int>& r) override;
    Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;

    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer(float opacity) override;
    void endTransparencyLayer() override;

    void setFill(const FillType& fill) override { states_.back().fill = fill; }
    void setOpacity(float opacity) override { states_.back().opacity = opacity; }
    float getOpacity() const override { return states_.back().opacity; }
    void setInterpolationQuality(ResamplingQuality quality) override { states_.back().quality = quality; }
    void setFont(const Font& font) override { states_.back().font = font; }
    const Font& getFont() const override;

    void fillRect(const Rectangle<int>& r, bool replaceExisting) override;
    void fillRect(const Rectangle<float>& r) override;
    void fillRectList(const std::vector<Rectangle<float>>& rectangles) override;
    void fillPath(const Path& path, const AffineTransform& t) override;
    void drawImage(const Image& image, const AffineTransform& t) override;
    void drawLine(const Line<float>& line) override;
    void drawGlyphs(const PositionedGlyph* glyphs, std::size_t count, const AffineTransform& t) override;

    // What the state machinery holds, for callers that check it.
    const ClipRegion& getCurrentClip() const { return clips_[states_.back().clipIndex]; }
    std::size_t getClipsInUse() const { return clipsInUse_; }
    std::size_t getNumClipRegions() const { return clips_.size(); }
    std::size_t getNumStates() const { return states_.size(); }
    std::size_t getNumLayers() const { return layers_.size(); }
    const State& getCurrentState() const { return states_.back(); }

private:
    // The current state's clip, copied first when the state shares it with the saved one.
    ClipRegion& writableClip();
    // Pops one state (never the base one), returning a clip region it owned to the spare end.
    void popState();
    // The Target of the layer that receives drawing (raises its image's change count).
    Target beginDraw();
    // The current state's fill generator.
    FillGenerator makeFill() const;
    // The clip is not empty and the fill can change a pixel.
    bool isVisible() const;

    void fillRasterized(Rasterizer& rasterizer, bool nonZero, const FillGenerator& generator, bool replace);
    void fillDeviceRect(const Rectangle<int>& device, const FillGenerator& generator, bool replace);
    bool fillAlignedRect(const Rectangle<float>& r, const AffineTransform& t, const FillGenerator& generator,
                         bool replace);
    // The scratch-path route for a rectangle under t.
    void fillRectThroughPath(const Rectangle<float>& r, const AffineTransform& t, const FillGenerator& generator,
                             bool replace);
    void fillPathWith(const Path& path, const AffineTransform& device, const FillGenerator& generator, bool replace);
    void fillSpan(const Target& target, const FillGenerator& generator, int x, int y, int length,
                  const std::uint8_t* coverage, bool replace);
    static void solidSpan(const Target& target, int x, int y, int length, PixelARGB colour,
                          const std::uint8_t* coverage, bool replace);
    // The reference blend for spans off the fast paths: any target format, any position.
    static void blendGeneric(const Target& target, int x, int y, int length, const PixelARGB* pixels, PixelARGB colour,
                             const std::uint8_t* coverage, bool replace);
    void drawImageUnscaled(const Image& image, int x, int y);

    std::vector<State> states_;
    std::vector<ClipRegion> clips_;
    std::uint64_t clipsInUse_ = 0;
    std::vector<Layer> layers_;
    float scale_ = 1.0f;
};

}  // namespace morvel
