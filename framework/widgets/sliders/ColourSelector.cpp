/*
 * Holds one colour as hue, saturation, brightness and alpha, and lets the user change it by
 * dragging, clicking a swatch or typing hex text. User input ends in setCurrentColour, setHSV or
 * setAlpha, which drop a request that changes nothing and otherwise pass through changed() to
 * refresh the hex field, repaint and notify. resized() computes the rectangles that painting and
 * hit testing share, leaving a part that is switched off with an empty one. The square and the hue
 * strip are drawn from cached images that resized() invalidates. Notification runs synchronously,
 * so code that touches the selector afterwards first checks that it still exists.
 */
#include "framework/widgets/sliders/ColourSelector.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "framework/core/Saturating.h"
#include "framework/graphics/colour/ColourGradient.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/internal/ValueAccessibilityHandler.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/text/TextEditor.h"

namespace morvel {

namespace {

constexpr Colour kCheckerLight{0xffffffff}, kCheckerDark{0xffc8c8c8};
constexpr int kSwatchPitch = 22, kSwatchSize = 18;

const std::vector<Colour>& defaultSwatches() {
    static const std::vector<Colour> swatches{
        Colour(0xffe5484d), Colour(0xfff76b15), Colour(0xffffc53d), Colour(0xff46a758),
        Colour(0xff12a594), Colour(0xff0090ff), Colour(0xff3e63dd), Colour(0xff8e4ec6),
        Colour(0xffd6409f), Colour(0xffffffff), Colour(0xff8b8d98), Colour(0xff000000),
    };
    return swatches;
}

// Infinity becomes 1. The comparison is written so that NaN fails it, which keeps NaN out of the
// stored components, where it would defeat the equality tests in the setters.
float clamp01(float v) {
    return v > 0.0f ? std::min(v, 1.0f) : 0.0f;  // no number is 0
}

// Keeps the fractional part, so 1.25 gives 0.25, -0.25 gives 0.75 and exactly 1 gives 0. A tiny
// negative input can still round up to 1.0, which renderSpaceImage allows for.
float wrapHue(float h) {
    return std::isfinite(h) ? h - std::floor(h) : 0.0f;
}

// The gap after a part of `part` pixels taken from a room of `room`.
int gapAfter(int gap, int part, int room) {
    // The gap shrinks to what is left, so subtracting part and gap never takes the room below zero
    // if the part fits: gap 8 after 26 of 30 pixels gives 4. A negative gap counts as 0.
    return std::clamp(gap, 0, std::max(room - part, 0));
}

// Returns -1 for a character that is not a hex digit, which parseHexString takes as a reason to
// reject the whole text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void drawOutline(Graphics& g, Rectangle<int> area, Colour colour) {
    g.setColour(colour);
    g.drawRect(area.toFloat(), 1.0f);
}

}  // namespace

// ---- Default drawing ----

void ColourSelector::LookAndFeelMethods::drawColourSpaceMarker(Graphics& g, Point<float> centre, Colour,
                                                               ColourSelector&) {
    // The wider black ring goes down first and the thinner white one on top, leaving dark edges
    // that keep the marker visible over light and dark colours alike.
    const Rectangle<float> ring{centre.x - 6.0f, centre.y - 6.0f, 12.0f, 12.0f};
    g.setColour(Colour(0xff000000));
    g.drawEllipse(ring, 3.0f);
    g.setColour(Colour(0xffffffff));
    g.drawEllipse(ring, 1.5f);
}

void ColourSelector::LookAndFeelMethods::drawColourStripThumb(Graphics& g, Rectangle<float> strip, float position,
                                                              ColourSelector&) {
    // Position runs from 0 at the strip's top to 1 at its bottom. The thumb is centred there, so
    // at either end half of its 6 pixels lies outside the strip.
    const Rectangle<float> thumb{strip.x - 2.0f, strip.y + position * strip.height - 3.0f, strip.width + 4.0f, 6.0f};
    g.setColour(Colour(0xff000000));
    g.drawRoundedRectangle(thumb, 2.0f, 2.5f);
    g.setColour(Colour(0xffffffff));
    g.drawRoundedRectangle(thumb, 2.0f, 1.2f);
}

void ColourSelector::LookAndFeelMethods::drawSwatch(Graphics& g, Rectangle<float> area, Colour colour, bool isSelected,
                                                    ColourSelector& selector) {
    // The checkerboard must come first so that a translucent colour shows it through.
    if (!colour.isOpaque())
        g.fillCheckerBoard(area, 5.0f, 5.0f, kCheckerLight, kCheckerDark);
    g.setColour(colour);
    g.fillRoundedRectangle(area, 3.0f);
    g.setColour(isSelected ? Colour(0xff4f8cff) : selector.getOutlineColour());
    g.drawRoundedRectangle(area, 3.0f, isSelected ? 2.0f : 1.0f);
}

// ---- The selector ----

ColourSelector::ColourSelector(std::int32_t flags, int edgeGap, int gap)
    : Component("ColourSelector"), flags_(flags), edgeGap_(edgeGap), gap_(gap), swatchColours_(defaultSwatches()) {
    useWidgetsLookAndFeel();
    // Without this flag hexField_ stays null, so the methods that use it test for that.
    if ((flags_ & showHexField) != 0) {
        hexField_ = std::make_unique<TextEditor>(String());
        hexField_->setSelectAllOnFocus(true);
        // The callbacks capture this without a guard, which relies on the selector owning the
        // field.
        hexField_->onReturnPressed = [this] { commitHexField(); };
        hexField_->onFocusLost = [this] { commitHexField(); };
        hexField_->onEscapePressed = [this] { updateHexField(); };
        addAndMakeVisible(*hexField_);
        updateHexField();
    }
}

// Defined here, where TextEditor is a complete type; the header merely forward-declares it, and
// the unique_ptr needs the full type to delete it.
ColourSelector::~ColourSelector() = default;

Colour ColourSelector::getCurrentColour() const {
    // Without the alpha strip the colour reads as opaque, whatever setAlpha has stored in alpha_.
    return Colour::fromHSV(hue_, saturation_, brightness_, (flags_ & showAlpha) != 0 ? alpha_ : 1.0f);
}

void ColourSelector::setCurrentColour(Colour colour, NotificationType notification) {
    // Alpha is forced before the comparison below; otherwise a translucent request would never
    // equal the opaque current colour and would notify each time.
    if ((flags_ & showAlpha) == 0)
        colour = Colour(colour.getARGB() | 0xff000000u);
    // Leaving early also keeps the finer float components, which a round trip through 8-bit
    // channels could shift.
    if (colour == getCurrentColour())
        return;
    float h = 0.0f, s = 0.0f, v = 0.0f;
    colour.getHSV(h, s, v);
    // A grey has no hue and black has neither hue nor saturation, so the old values stay. Going
    // from hue 0.6 to 0xff808080 sets saturation to 0 but leaves hue at 0.6, and the hue strip's
    // thumb does not jump to red.
    if (s > 0.0f && v > 0.0f)
        hue_ = h;
    if (v > 0.0f)
        saturation_ = s;
    brightness_ = v;
    alpha_ = colour.getFloatAlpha();
    changed(notification);
}

void ColourSelector::setHSV(float hue, float saturation, float brightness, NotificationType notification) {
    hue = wrapHue(hue);
    saturation = clamp01(saturation);
    brightness = clamp01(brightness);
    // Compares the components, not the resulting colour, so a new hue on a grey still counts as a
    // change: the square must be redrawn although the RGB value is the same.
    if (hue == hue_ && saturation == saturation_ && brightness == brightness_)
        return;
    hue_ = hue;
    saturation_ = saturation;
    brightness_ = brightness;
    changed(notification);
}

void ColourSelector::setAlpha(float alpha, NotificationType notification) {
    alpha = clamp01(alpha);
    if (alpha == alpha_)
        return;
    alpha_ = alpha;
    changed(notification);
}

// The common end of the setters. The field and the repaint request come before the callbacks, so
// these already find the selector updated.
void ColourSelector::changed(NotificationType notification) {
    updateHexField();
    repaint();
    if (notification == noNotification)
        return;
    // onColourChange may delete the selector. The guard is tested before listeners_ is touched and
    // is also handed to the list for the duration of its calls.
    const SafePointer<ColourSelector> self(this);
    if (onColourChange)
        onColourChange(getCurrentColour());
    if (self != nullptr)
        listeners_.call(self, [this](Listener& l) { l.colourSelectorChanged(*this); });
}

void ColourSelector::setSwatchColours(std::vector<Colour> colours) {
    swatchColours_ = std::move(colours);
    // Rebuilds swatchRects_ for the new colours. paint() and mouseDown() use one index for both
    // vectors, so the rectangles must never outnumber the colours.
    resized();
    repaint();
}

Rectangle<int> ColourSelector::getSwatchBounds(int index) const {
    return index >= 0 && index < int(swatchRects_.size()) ? swatchRects_[std::size_t(index)] : Rectangle<int>();
}

// ---- Hex texts ----

String ColourSelector::getHexString() const {
    const Colour c = getCurrentColour();
    if ((flags_ & showAlpha) != 0 && c.getAlpha() < 255)
        return String(fmt::format("#{:02X}{:02X}{:02X}{:02X}", c.getAlpha(), c.getRed(), c.getGreen(), c.getBlue()));
    return String(fmt::format("#{:02X}{:02X}{:02X}", c.getRed(), c.getGreen(), c.getBlue()));
}

// Digits of either case are accepted. Three or six digits give an opaque colour, while eight carry
// their own alpha in the top byte.
std::optional<Colour> ColourSelector::parseHexString(const String& text) {
    std::string_view s = text.toStringView();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '#')
        s.remove_prefix(1);
    // The length check also bounds the loop below: eight digits of four bits exactly fill the
    // 32-bit value.
    if (s.size() != 3 && s.size() != 6 && s.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : s) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | std::uint32_t(digit);
    }
    if (s.size() == 3) {
        // Multiplying by 17 doubles a hex digit, as 0xf * 17 is 0xff. For "#f80" the channels
        // become 255, 136 and 0, giving 0xffff8800.
        const auto r = (value >> 8) * 17, g = ((value >> 4) & 15) * 17, b = (value & 15) * 17;
        return Colour(0xff000000u | r << 16 | g << 8 | b);
    }
    return Colour(s.size() == 6 ? 0xff000000u | value : value);
}

// Takes over the typed text if it parses, then rewrites the field either way, so "f80" turns into
// "#FF8800" and unreadable text gives way to the current colour. When focus is lost after Return,
// the rewritten text parses to the same colour and nothing is notified again.
void ColourSelector::commitHexField() {
    if (hexField_ == nullptr)
        return;
    // The notification below may delete the selector and the field with it.
    const SafePointer<ColourSelector> self(this);
    if (const auto colour = parseHexString(hexField_->getText()))
        setCurrentColour(*colour, notifyNow);
    // Sets the text directly because updateHexField does nothing while the field has the focus, as
    // it can after Return.
    if (self != nullptr && hexField_ != nullptr)
        hexField_->setText(getHexString(), false);
}

void ColourSelector::updateHexField() {
    if (hexField_ != nullptr && !hexField_->hasKeyboardFocus(false))
        hexField_->setText(getHexString(), false);
}

// ---- Colours and look ----

Colour ColourSelector::lookUp(int colourId, Colour fallback) const {
    // The walk starts at the selector itself, so the nearest component that specifies the colour
    // wins over its ancestors.
    for (const Component* c = this; c != nullptr; c = c->getParentComponent())
        if (c->isColourSpecified(colourId))
            return c->findColour(colourId);
    const auto& map = lookAndFeelOf(*this).getColourMap();
    const auto it = map.find(colourId);
    return it != map.end() ? it->second : fallback;
}

Colour ColourSelector::getBackgroundColour() const {
    return lookUp(ColourId::colourSelectorBackground, kDefaultBackground);
}

Colour ColourSelector::getOutlineColour() const {
    return lookUp(ColourId::colourSelectorOutline, kDefaultOutline);
}

// Uses the look-and-feel if it also implements LookAndFeelMethods, else one default object shared
// by all selectors. The choice is made afresh on each call, so a replaced look-and-feel is picked
// up at the next paint.
ColourSelector::LookAndFeelMethods& ColourSelector::methods() const {
    static LookAndFeelMethods defaults;
    auto* own = dynamic_cast<LookAndFeelMethods*>(&lookAndFeelOf(*this));
    return own != nullptr ? *own : defaults;
}

// ---- Layout ----

void ColourSelector::resized() {
    const int width = getWidth(), height = getHeight();
    int innerW = std::max(0, width - 2 * edgeGap_);
    // When the edges need more than the whole width, the start settles in the middle instead of
    // beyond it: width 10 with edge 8 gives 5.
    const int x0 = std::min(width, 2 * edgeGap_) / 2;
    int r = std::max(0, height - 2 * edgeGap_);
    int y = std::min(height, 2 * edgeGap_) / 2;
    // Parts that are switched off must end up empty, since painting and hit testing look at the
    // rectangles and not at the flags.
    previewArea_ = hexFieldArea_ = colourSpaceArea_ = hueStripArea_ = alphaStripArea_ = swatchArea_ = {};
    swatchRects_.clear();

    const bool preview = (flags_ & showPreview) != 0, hex = (flags_ & showHexField) != 0;
    if (preview || hex) {
        const int rowH = std::min(r, 26);
        const int hexW = preview ? std::min(innerW, 96) : innerW;
        if (hex)
            hexFieldArea_ = {x0 + innerW - hexW, y, hexW, rowH};
        // With 200 pixels inside and a gap of 8, the hex field takes 96 on the right and the
        // preview gets 200 - 96 - 8 = 96.
        if (preview)
            previewArea_ = {x0, y, hex ? innerW - hexW - gapAfter(gap_, hexW, innerW) : innerW, rowH};
        const int used = rowH + gapAfter(gap_, rowH, r);
        y += used;
        r -= used;
    }
    if ((flags_ & showSwatches) != 0 && !swatchColours_.empty()) {
        const int count = int(swatchColours_.size());
        // The last swatch in a row needs no 4 pixel gap after it, hence the + 4: 62 pixels hold
        // (62 + 4) / 22 = 3 swatches. At least one per row keeps the divisions below valid.
        const int perRow = std::max(1, (innerW + 4) / kSwatchPitch);
        // Rounds up, so 12 colours at 5 per row need 3 rows.
        const int rows = (count + perRow - 1) / perRow;
        const int swatchH = std::min(r, rows * kSwatchPitch - 4);
        swatchArea_ = {x0, y + r - swatchH, innerW, swatchH};
        r -= swatchH + gapAfter(gap_, swatchH, r);
        for (int i = 0; i < count; ++i)
            swatchRects_.push_back({swatchArea_.x + (i % perRow) * kSwatchPitch,
                                    swatchArea_.y + (i / perRow) * kSwatchPitch, kSwatchSize, kSwatchSize});
    }
    if ((flags_ & showAlpha) != 0) {
        // From 200 pixels with gap 8, the alpha strip starts at 184 and leaves 176; the hue strip
        // then starts at 160 and leaves 152 for the square.
        const int stripW = std::min(innerW, 16);
        alphaStripArea_ = {x0 + innerW - stripW, y, stripW, r};
        innerW -= stripW + gapAfter(gap_, stripW, innerW);
    }
    if ((flags_ & showColourSpace) != 0) {
        const int hueW = std::min(innerW, 16);
        hueStripArea_ = {x0 + innerW - hueW, y, hueW, r};
        innerW -= hueW + gapAfter(gap_, hueW, innerW);
        colourSpaceArea_ = {x0, y, innerW, r};
    }
    if (hexField_ != nullptr)
        hexField_->setBounds(hexFieldArea_);
    // No wrapped hue is negative, so this forces renderSpaceImage to draw again at the next paint.
    spaceImageHue_ = -1.0f;
    hueImage_ = Image();
}

// ---- Pictures and painting ----

void ColourSelector::renderSpaceImage() {
    const Rectangle<int> area = colourSpaceArea_;
    if (area.isEmpty())
        return;
    // The picture depends on hue and size alone. Dragging inside the square merely moves the
    // marker and reuses it.
    if (spaceImageHue_ == hue_ && spaceImage_.isValid() && spaceImage_.getWidth() == area.width &&
        spaceImage_.getHeight() == area.height)
        return;
    spaceImage_ = Image(Image::ARGB, area.width, area.height, false);
    const Image::BitmapData pixels = spaceImage_.getBitmapData();
    // At least 1, so a square one pixel wide or high does not divide by zero. Dividing by size - 1
    // lets the last column reach saturation 1 and the last row brightness 0.
    const float across = float(std::max(1, area.width - 1)), down = float(std::max(1, area.height - 1));
    // Colour::fromHSV's arithmetic for one hue, its sector and fraction found once: per pixel
    // three products of the same floats, so every pixel is the one fromHSV gives.
    const float h6 = hue_ * 6.0f;
    // A hue of exactly 1 gives 6, which the remainder folds back to sector 0, the same red as hue
    // 0.
    const int sector = clampToInt(h6, 0, 6) % 6;
    const float f = h6 - std::floor(h6);
    // These factors depend on saturation alone, so they are computed once per column and scaled by
    // each row's brightness.
    std::vector<float> p(std::size_t(area.width)), q(p.size()), t(p.size());
    for (int x = 0; x < area.width; ++x) {
        const float s = float(x) / across;
        p[std::size_t(x)] = 1.0f - s;
        q[std::size_t(x)] = 1.0f - s * f;
        t[std::size_t(x)] = 1.0f - s * (1.0f - f);
    }
    // Rounding halves away from zero, as std::round (the fraction of a float below 2^23 is exact).
    const auto toByte = [](float c) -> std::uint32_t {
        const float scaled = c * 255.0f;
        const int whole = int(scaled);
        return std::uint32_t(whole + (scaled - float(whole) >= 0.5f ? 1 : 0));
    };
    for (int y = 0; y < area.height; ++y) {
        auto* line = reinterpret_cast<PixelARGB*>(pixels.getLinePointer(y));
        const float v = clamp01(1.0f - float(y) / down);
        for (std::size_t x = 0; x < p.size(); ++x) {
            // Hue 0.25 gives sector 1 and fraction 0.5. At full saturation and brightness top is
            // 255, bottom 0 and falling 127.5 rounded to 128, so the pixel is (128, 255, 0).
            const std::uint32_t top = toByte(v), bottom = toByte(v * p[x]), falling = toByte(v * q[x]),
                                rising = toByte(v * t[x]);
            std::uint32_t r = top, g = rising, b = bottom;
            switch (sector) {
                case 0:
                    break;
                case 1:
                    r = falling, g = top, b = bottom;
                    break;
                case 2:
                    r = bottom, g = top, b = rising;
                    break;
                case 3:
                    r = bottom, g = falling, b = top;
                    break;
                case 4:
                    r = rising, g = bottom, b = top;
                    break;
                default:
                    r = top, g = bottom, b = falling;
                    break;
            }
            line[x] = makePixelARGB(255, r, g, b);
        }
    }
    spaceImageHue_ = hue_;
}

void ColourSelector::renderHueImage() {
    const Rectangle<int> area = hueStripArea_;
    // Unlike the square, the strip shows the whole range of hues, so its size is all that can make
    // it stale.
    if (area.isEmpty() ||
        (hueImage_.isValid() && hueImage_.getWidth() == area.width && hueImage_.getHeight() == area.height))
        return;
    hueImage_ = Image(Image::ARGB, area.width, area.height, false);
    const Image::BitmapData pixels = hueImage_.getBitmapData();
    for (int y = 0; y < area.height; ++y) {
        // Dividing by the full height stops short of hue 1, so red is not repeated at the bottom.
        // In a strip 120 high, row 60 has hue 0.5.
        const PixelARGB pixel = Colour::fromHSV(float(y) / float(area.height), 1.0f, 1.0f, 1.0f).getPixelARGB();
        std::fill_n(reinterpret_cast<PixelARGB*>(pixels.getLinePointer(y)), area.width, pixel);
    }
}

void ColourSelector::paint(Graphics& g) {
    g.fillAll(getBackgroundColour());
    const Colour outline = getOutlineColour();
    const Colour c = getCurrentColour();
    LookAndFeelMethods& look = methods();
    if (previewArea_.width >= 1 && previewArea_.height >= 1) {
        g.fillCheckerBoard(previewArea_.toFloat(), 6.0f, 6.0f, kCheckerLight, kCheckerDark);
        g.setColour(c);
        g.fillRect(previewArea_);
        drawOutline(g, previewArea_, outline);
    }
    if (!colourSpaceArea_.isEmpty()) {
        const Rectangle<int> a = colourSpaceArea_;
        renderSpaceImage();
        g.drawImageAt(spaceImage_, a.x, a.y);
        drawOutline(g, a, outline);
        // Saturation and brightness map onto size - 1, as in renderSpaceImage and applyDrag, so
        // the marker sits on the pixel that shows the colour. In a square 101 wide, saturation
        // 0.25 lands 25 pixels from the left.
        look.drawColourSpaceMarker(
            g, {float(a.x) + float(a.width - 1) * saturation_, float(a.y) + float(a.height - 1) * (1.0f - brightness_)},
            c, *this);
    }
    if (!hueStripArea_.isEmpty()) {
        renderHueImage();
        g.drawImageAt(hueImage_, hueStripArea_.x, hueStripArea_.y);
        drawOutline(g, hueStripArea_, outline);
        look.drawColourStripThumb(g, hueStripArea_.toFloat(), hue_, *this);
    }
    if (!alphaStripArea_.isEmpty()) {
        const Rectangle<float> a = alphaStripArea_.toFloat();
        g.fillCheckerBoard(a, 5.0f, 5.0f, kCheckerLight, kCheckerDark);
        // Fades from the opaque colour at the top to the same RGB with alpha 0 at the bottom. The
        // thumb therefore sits at 1 - alpha.
        g.setGradientFill(ColourGradient(Colour(c.getARGB() | 0xff000000u), {a.x, a.y}, Colour(c.getARGB() & 0xffffffu),
                                         {a.x, a.y + a.height}, false));
        g.fillRect(a);
        drawOutline(g, alphaStripArea_, outline);
        look.drawColourStripThumb(g, a, 1.0f - alpha_, *this);
    }
    // Runs over the rectangles, which are empty without showSwatches even though the colours
    // remain. Equal swatches are all marked as selected.
    for (std::size_t i = 0; i < swatchRects_.size(); ++i)
        look.drawSwatch(g, swatchRects_[i].toFloat(), swatchColours_[i], swatchColours_[i].getARGB() == c.getARGB(),
                        *this);
}

// ---- Mouse ----

void ColourSelector::mouseDown(const MouseEvent& e) {
    // The part pressed stays the target until mouseUp, so a drag may leave its rectangle and still
    // control it; a press elsewhere must clear the old target.
    dragTarget_ = 0;
    const Point<int> p{e.x, e.y};
    // Three extra pixels above and below make the half of the thumb that overhangs a strip's end
    // grabbable. The emptiness tests below are needed because widening would give a strip of zero
    // height an area that can be hit.
    const auto widened = [](Rectangle<int> r) { return Rectangle<int>{r.x, r.y - 3, r.width, r.height + 6}; };
    if (colourSpaceArea_.contains(p))
        dragTarget_ = 1;
    else if (!hueStripArea_.isEmpty() && widened(hueStripArea_).contains(p))
        dragTarget_ = 2;
    else if (!alphaStripArea_.isEmpty() && widened(alphaStripArea_).contains(p))
        dragTarget_ = 3;
    if (dragTarget_ != 0) {
        // Applied on the press itself, so a plain click already moves the value.
        applyDrag(e.position);
        return;
    }
    for (std::size_t i = 0; i < swatchRects_.size(); ++i)
        if (swatchRects_[i].contains(p)) {
            setCurrentColour(swatchColours_[i], notifyNow);  // made opaque there without the alpha strip
            return;
        }
}

void ColourSelector::mouseDrag(const MouseEvent& e) {
    if (dragTarget_ != 0)
        applyDrag(e.position);
}

void ColourSelector::applyDrag(Point<float> point) {
    // The last pixel gives 1, so offset 25 in a length of 101 is 0.25. Taking at least 2 keeps the
    // divisor from reaching zero. Points outside give values below 0 or above 1, which are clamped
    // later.
    const auto fraction = [](float offset, int length) { return offset / float(std::max(length, 2) - 1); };
    if (dragTarget_ == 1) {
        const Rectangle<int> a = colourSpaceArea_;
        setHSV(hue_, fraction(point.x - float(a.x), a.width), 1.0f - fraction(point.y - float(a.y), a.height),
               notifyNow);
    } else if (dragTarget_ == 2) {
        // The fraction is clamped before setHSV sees it, because a hue is wrapped there: dragging
        // above the strip must stay at 0 and not come round to the far end.
        const Rectangle<int> a = hueStripArea_;
        // The strip's bottom is the last hue before red comes round again.
        setHSV(std::min(clamp01(fraction(point.y - float(a.y), a.height)), 0.9999f), saturation_, brightness_,
               notifyNow);
    } else if (dragTarget_ == 3) {
        const float f = fraction(point.y - float(alphaStripArea_.y), alphaStripArea_.height);
        setAlpha(f < 0.0f ? 1.0f : 1.0f - std::min(f, 1.0f), notifyNow);
    }
}

std::unique_ptr<AccessibilityHandler> ColourSelector::createAccessibilityHandler() {
    // The text is fetched through a callback, so a query gets the colour held at that moment. The
    // handler refers to this selector and must not outlive it.
    return std::make_unique<ValueAccessibilityHandler>(*this, kColourSelectorRole, [this] { return getHexString(); });
}

}  // namespace morvel
