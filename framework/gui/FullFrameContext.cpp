#include "framework/gui/internal/FullFrameContext.h"

#include <algorithm>

namespace morvel {

FullFrameContext::FullFrameContext(LowLevelGraphicsContext& inner, Image& frame) : inner_(inner), frame_(frame) {}

std::optional<Colour> FullFrameContext::finish() {
    if (drawn_ == Drawn::nothing) {
        frame_.clear(frame_.getBounds());
        drawn_ = Drawn::other;
    }
    return drawn_ == Drawn::oneColour ? std::optional<Colour>(colour_) : std::nullopt;
}

bool FullFrameContext::coversFrame(const Rectangle<float>& r) const {
    const AffineTransform& t = inner_.getTransform();
    if (t.m01 != 0.0f || t.m10 != 0.0f || !(t.m00 > 0.0f) || !(t.m11 > 0.0f))
        return false;
    const float left = r.x * t.m00 + t.m02, right = r.getRight() * t.m00 + t.m02;
    const float top = r.y * t.m11 + t.m12, bottom = r.getBottom() * t.m11 + t.m12;
    return left <= 0.0f && top <= 0.0f && right >= float(frame_.getWidth()) && bottom >= float(frame_.getHeight());
}

bool FullFrameContext::fillsFrameOpaque(const Rectangle<float>& r) const {
    const FillType& fill = states_.back().fill;
    return states_.back().wholeClip && fill.isColour() && fill.colour.getAlpha() == 255 && fill.opacity >= 1.0f &&
           inner_.getOpacity() >= 1.0f && coversFrame(r);
}

void FullFrameContext::beforeDrawing(bool setsOneColour) {
    if (!watching())
        return;
    if (setsOneColour) {
        drawn_ = Drawn::oneColour;
        colour_ = states_.back().fill.colour;
        return;
    }
    // Drawn over what the memory holds: it must hold a cleared frame first.
    if (drawn_ == Drawn::nothing)
        frame_.clear(frame_.getBounds());
    drawn_ = Drawn::other;
}

// ---- Clip and state ----

bool FullFrameContext::clipToRectangle(const Rectangle<int>& r) {
    if (watching())
        states_.back().wholeClip = states_.back().wholeClip && coversFrame(r.toFloat());
    return inner_.clipToRectangle(r);
}

bool FullFrameContext::clipToRectangleList(const RectangleList& list) {
    if (watching())
        states_.back().wholeClip =
            states_.back().wholeClip &&
            std::any_of(list.begin(), list.end(), [this](const Rectangle<int>& r) { return coversFrame(r.toFloat()); });
    return inner_.clipToRectangleList(list);
}

void FullFrameContext::excludeClipRectangle(const Rectangle<int>& r) {
    states_.back().wholeClip = false;
    inner_.excludeClipRectangle(r);
}

void FullFrameContext::clipToPath(const Path& path, const AffineTransform& t) {
    states_.back().wholeClip = false;
    inner_.clipToPath(path, t);
}

void FullFrameContext::clipToImageAlpha(const Image& image, const AffineTransform& t) {
    states_.back().wholeClip = false;
    inner_.clipToImageAlpha(image, t);
}

void FullFrameContext::saveState() {
    if (watching())
        states_.push_back(states_.back());
    inner_.saveState();
}

void FullFrameContext::restoreState() {
    if (watching() && states_.size() > 1)
        states_.pop_back();
    inner_.restoreState();
}

void FullFrameContext::beginTransparencyLayer(float opacity) {
    beforeDrawing(false);
    inner_.beginTransparencyLayer(opacity);
}

void FullFrameContext::setFill(const FillType& fill) {
    if (watching())
        states_.back().fill = fill;
    inner_.setFill(fill);
}

// ---- Drawing ----

void FullFrameContext::fillRect(const Rectangle<int>& r, bool replaceExisting) {
    beforeDrawing(watching() && fillsFrameOpaque(r.toFloat()));
    inner_.fillRect(r, replaceExisting);
}

void FullFrameContext::fillRect(const Rectangle<float>& r) {
    beforeDrawing(watching() && fillsFrameOpaque(r));
    inner_.fillRect(r);
}

void FullFrameContext::fillRectList(const std::vector<Rectangle<float>>& rectangles) {
    beforeDrawing(watching() && std::any_of(rectangles.begin(), rectangles.end(),
                                            [this](const Rectangle<float>& r) { return fillsFrameOpaque(r); }));
    inner_.fillRectList(rectangles);
}

void FullFrameContext::fillPath(const Path& path, const AffineTransform& t) {
    beforeDrawing(false);
    inner_.fillPath(path, t);
}

void FullFrameContext::drawImage(const Image& image, const AffineTransform& t) {
    beforeDrawing(false);
    inner_.drawImage(image, t);
}

void FullFrameContext::drawLine(const Line<float>& line) {
    beforeDrawing(false);
    inner_.drawLine(line);
}

void FullFrameContext::drawGlyphs(const PositionedGlyph* glyphs, std::size_t count, const AffineTransform& t) {
    beforeDrawing(false);
    inner_.drawGlyphs(glyphs, count, t);
}

}  // namespace morvel
