#pragma once
// The context a full frame is painted through when its memory holds anything (a segment lent
// by the presenter, last written for another frame or window): the memory is cleared only
// when the first drawing does not set every pixel to one opaque colour, and whether each
// drawing did so is known at the end, so that the frame can be presented as that colour.
// Forwards everything to the renderer over that memory.
#include <optional>
#include <vector>

#include "framework/graphics/raster/LowLevelGraphicsContext.h"

namespace morvel {

class FullFrameContext final : public LowLevelGraphicsContext {
public:
    FullFrameContext(LowLevelGraphicsContext& inner, Image& frame);

    // After the paint: the frame's one colour when every drawing set every pixel to it (the
    // last such fill decides); a frame nothing was drawn into is cleared.
    std::optional<Colour> finish();

    float getPhysicalPixelScaleFactor() const override { return inner_.getPhysicalPixelScaleFactor(); }
    void setOrigin(Point<float> origin) override { inner_.setOrigin(origin); }
    void addTransform(const AffineTransform& t) override { inner_.addTransform(t); }
    const AffineTransform& getTransform() const override { return inner_.getTransform(); }

    bool clipToRectangle(const Rectangle<int>& r) override;
    bool clipToRectangleList(const RectangleList& list) override;
    void excludeClipRectangle(const Rectangle<int>& r) override;
    void clipToPath(const Path& path, const AffineTransform& t) override;
    void clipToImageAlpha(const Image& image, const AffineTransform& t) override;
    bool clipRegionIntersects(const Rectangle<int>& r) override { return inner_.clipRegionIntersects(r); }
    Rectangle<int> getClipBounds() const override { return inner_.getClipBounds(); }
    bool isClipEmpty() const override { return inner_.isClipEmpty(); }

    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer(float opacity) override;
    void endTransparencyLayer() override { inner_.endTransparencyLayer(); }

    void setFill(const FillType& fill) override;
    void setOpacity(float opacity) override { inner_.setOpacity(opacity); }
    float getOpacity() const override { return inner_.getOpacity(); }
    void setInterpolationQuality(ResamplingQuality quality) override { inner_.setInterpolationQuality(quality); }
    void setFont(const Font& font) override { inner_.setFont(font); }
    const Font& getFont() const override { return inner_.getFont(); }

    void fillRect(const Rectangle<int>& r, bool replaceExisting) override;
    void fillRect(const Rectangle<float>& r) override;
    void fillRectList(const std::vector<Rectangle<float>>& rectangles) override;
    void fillPath(const Path& path, const AffineTransform& t) override;
    void drawImage(const Image& image, const AffineTransform& t) override;
    void drawLine(const Line<float>& line) override;
    void drawGlyphs(const PositionedGlyph* glyphs, std::size_t count, const AffineTransform& t) override;

private:
    // What the tracking needs of a saved state: the clip still the whole frame, and the fill.
    struct State {
        bool wholeClip = true;
        FillType fill;
    };
    enum class Drawn { nothing, oneColour, other };

    bool watching() const { return drawn_ != Drawn::other; }
    // Whether a user-space rectangle covers every pixel of the frame.
    bool coversFrame(const Rectangle<float>& r) const;
    // Before a drawing: setsOneColour when it sets every pixel to the opaque fill colour.
    void beforeDrawing(bool setsOneColour);
    bool fillsFrameOpaque(const Rectangle<float>& r) const;

    LowLevelGraphicsContext& inner_;
    Image& frame_;
    Drawn drawn_ = Drawn::nothing;
    Colour colour_;
    std::vector<State> states_{State{}};
};

}  // namespace morvel
