/*
 * Puts up the windows that surround a screen recording: a full-display overlay for picking an
 * area, thin frame sides and a floating time and Stop control. The overlay collects a drag in two
 * points, turns it into a rectangle on release, and sends each way out through finish(), which
 * reports once. The frame sides and the control hold no recording state; the control asks its
 * callbacks for the time and passes on the stop. Each window must be added to the desktop before
 * its peer can be placed, shaped or made modal.
 */
#include "app/panels/CaptureOverlays.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/ui/Theme.h"
#include "framework/graphics/paths/Path.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/Desktop.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/MouseEvent.h"
#include "framework/system/MessageLoop.h"

namespace ardel {
namespace {

using morvel::Colour;
using morvel::Justification;
using morvel::Point;
using morvel::Rectangle;

// Black at 40 % opacity (0x66 of 0xff).
constexpr Colour kDim{0x66000000};

int evenRound(float v) {
    const int n = int(std::lround(v));
    return n - n % 2;
}

// Leaves white and its font set on the context, so callers choose their colour again before
// drawing further shapes.
void centredText(morvel::Graphics& g, std::string_view text, Rectangle<float> box, const morvel::Font& font,
                 Justification justification = Justification::centred) {
    g.setColour(Colour(0xffffffff));
    g.setFont(font);
    g.drawText(text, box, justification, false);
}

}  // namespace

// The size comes from the member, as the parameter has been moved from. With the overlay as large
// as the display, mouse positions are already display coordinates.
RegionOverlay::RegionOverlay(morvel::ScreenCaptureSource display) : source(std::move(display)) {
    setOpaque(false);
    setWantsKeyboardFocus(true);
    setMouseCursor(morvel::MouseCursor::crosshairCursor);
    setSize(source.width, source.height);
}

RegionOverlay::~RegionOverlay() {
    if (isOnDesktop()) {
        // The hold is released while the peer still exists, before the window leaves the desktop.
        // This also covers an overlay destroyed without finish().
        if (morvel::ComponentPeer* peer = getPeer())
            peer->setModal(false);
        removeFromDesktop();
    }
}

void RegionOverlay::showOverDisplay(bool headless) {
    // A pop-up window: a modal one holds the pointer and the keyboard without the window manager.
    addToDesktop(headless ? morvel::ComponentPeer::windowHasNoNativeView
                          : morvel::ComponentPeer::windowIsSemiTransparent | morvel::ComponentPeer::windowIsTemporary);
    // Placed before it is made visible, so it does not appear elsewhere first.
    if (morvel::ComponentPeer* peer = getPeer())
        peer->setScreenPosition({float(source.x), float(source.y)});
    setAlwaysOnTop(true, false);
    setVisible(true);
    toFront(true);
    grabKeyboardFocus();
    if (morvel::ComponentPeer* peer = getPeer())
        peer->setModal(true);
}

void RegionOverlay::finish(Rectangle<int> chosen) {
    if (finished)
        return;
    // Set before anything else runs, so a second ending, such as the button release after a
    // right-click cancel, reports nothing.
    finished = true;
    if (morvel::ComponentPeer* peer = getPeer())
        peer->setModal(false);
    // Posted instead of called, because the owner destroys the overlay from onDone and this may be
    // running inside one of its own input handlers. The callback is copied, so it outlives the
    // overlay.
    if (onDone)
        morvel::MessageLoop::getInstance().callAsync([done = onDone, chosen] { done(chosen); });
}

void RegionOverlay::mouseDown(const morvel::MouseEvent& e) {
    const auto& m = e.mods;
    // Ctrl with the left button counts as a right click, and both cancel.
    if ((m.flags & morvel::ModifierKeys::rightButtonModifier) != 0 ||
        ((m.flags & morvel::ModifierKeys::leftButtonModifier) != 0 && m.isCtrlDown())) {
        finish({});
        return;
    }
    // Both ends start at the same point, so a click without a drag measures 0 by 0 and mouseUp()
    // cancels it.
    from = to = e.position;
    dragging = true;
    repaint();
}

void RegionOverlay::mouseDrag(const morvel::MouseEvent& e) {
    // Clamped, so a pointer leaving the overlay selects up to its edge.
    to = {std::clamp(e.position.x, 0.0f, float(getWidth())), std::clamp(e.position.y, 0.0f, float(getHeight()))};
    repaint();
}

void RegionOverlay::mouseUp(const morvel::MouseEvent&) {
    // The minimum is tested after rounding: a side of 31.6 becomes 32 and passes, one of 31.4
    // becomes 30 and cancels. Dragging up or left works too, as sizes are absolute and the origin
    // is the smaller coordinate.
    const int w = evenRound(std::abs(to.x - from.x)), h = evenRound(std::abs(to.y - from.y));
    if (w < kMinimumSide || h < kMinimumSide)
        finish({});
    else
        finish({int(std::lround(std::min(from.x, to.x))), int(std::lround(std::min(from.y, to.y))), w, h});
}

bool RegionOverlay::keyPressed(const morvel::KeyPress& key) {
    // Other keys are reported as not handled.
    if (key.getKeyCode() != morvel::KeyPress::escapeKey)
        return false;
    finish({});
    return true;
}

void RegionOverlay::paint(morvel::Graphics& g) {
    const float W = float(getWidth()), H = float(getHeight());
    // Stretched to the overlay's size, since the still may have other pixel dimensions than the
    // display.
    if (backdrop.isValid())
        g.drawImage(backdrop, {0.0f, 0.0f, W, H}, {0, 0, backdrop.getWidth(), backdrop.getHeight()});
    if (dragging) {
        const float left = std::min(from.x, to.x), top = std::min(from.y, to.y);
        const float right = std::max(from.x, to.x), bottom = std::max(from.y, to.y);
        g.setColour(kDim);
        // Four strips dim the surroundings and leave the selection clear. The side strips span
        // just the selection's height, so no corner is dimmed twice.
        g.fillRect(Rectangle<float>{0, 0, W, top});
        g.fillRect(Rectangle<float>{0, bottom, W, H - bottom});
        g.fillRect(Rectangle<float>{0, top, left, bottom - top});
        g.fillRect(Rectangle<float>{right, top, W - right, bottom - top});
        g.setColour(Colour(0xffff4a4a));
        g.drawRect(Rectangle<float>{left, top, right - left, bottom - top}, 2.0f);
        // The size label sits under the selection unless it would come too near the lower edge.
        // With H = 1080, a bottom of 1060 and a top of 700 put it at 674, above the selection.
        const float labelTop = bottom + 6.0f > H - 24.0f ? top - 26.0f : bottom + 6.0f;
        const Rectangle<float> label{left, labelTop, 110.0f, 20.0f};
        g.setColour(Colour(0xe0101012));
        g.fillRoundedRectangle(label, 4.0f);
        // Rounded as in mouseUp(), so the numbers shown are the size that will be reported.
        centredText(g, fmt::format("{} \xc3\x97 {}", evenRound(right - left), evenRound(bottom - top)), label,
                    theme::font(12.0f, true));
    } else {
        g.fillAll(kDim);
    }
    const Rectangle<float> banner{W / 2.0f - 230.0f, 40.0f, 460.0f, 34.0f};
    g.setColour(Colour(0xe0181a1f));
    g.fillRoundedRectangle(banner, 8.0f);
    centredText(g, tr("Drag the area to record  \xc2\xb7  Esc or a single click: cancel"), banner, theme::font(13.0f));
}

// The strips lie wholly outside the area, so they cover none of its pixels, and the top and bottom
// ones include the corners. For 100 × 50 at (10, 20) the top is 106 × 3 at (7, 17) and the right
// is 3 × 50 at (110, 20).
std::array<Rectangle<int>, 4> FramePart::sidesAround(Rectangle<int> a) {
    return {Rectangle<int>{a.x - 3, a.y - 3, a.width + 6, 3}, Rectangle<int>{a.x - 3, a.y + a.height, a.width + 6, 3},
            Rectangle<int>{a.x - 3, a.y, 3, a.height}, Rectangle<int>{a.x + a.width, a.y, 3, a.height}};
}

void FramePart::showAt(Rectangle<int> area, bool headless) {
    // A pop-up: no window-manager frame around it to catch the clicks its empty input shape lets by.
    setSize(area.width, area.height);
    addToDesktop(headless ? morvel::ComponentPeer::windowHasNoNativeView
                          : morvel::ComponentPeer::windowIsSemiTransparent | morvel::ComponentPeer::windowIsTemporary |
                                morvel::ComponentPeer::windowIgnoresMouseClicks);
    if (morvel::ComponentPeer* peer = getPeer())
        peer->setScreenPosition({float(area.x), float(area.y)});
    setAlwaysOnTop(true, false);
    setVisible(true);
}

void FramePart::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xe6ff3b3b));
}

RecordingControl::RecordingControl() {
    setOpaque(false);
    setSize(kWidth, kHeight);
}

void RecordingControl::showAt(Point<int> position, bool headless) {
    const bool seeThrough = morvel::Desktop::supportsTransparentWindows();
    addToDesktop(headless     ? morvel::ComponentPeer::windowHasNoNativeView
                 : seeThrough ? morvel::ComponentPeer::windowIsSemiTransparent
                              : 0);
    if (morvel::ComponentPeer* peer = getPeer()) {
        peer->setScreenPosition({float(position.x), float(position.y)});
        // The shape follows card(), which depends on the size set in the constructor. The flag
        // makes paint() fill the corners behind the rounded card with black first.
        if (!headless && !seeThrough) {
            const Rectangle<float> c = card();
            morvel::Path outline;
            outline.addRoundedRectangle(c.x, c.y, c.width, c.height, 12.0f, 12.0f);
            peer->setWindowShape(outline);
            opaqueBackdrop = true;
        }
    }
    setAlwaysOnTop(true, false);
    setVisible(true);
}

// Used for both drawing and hit testing, so the two cannot drift apart. At the default width of
// 220 it starts at x = 128 and ends at 212.
Rectangle<float> RecordingControl::stopArea() const {
    return {float(getWidth()) - 92.0f, 6.0f, 84.0f, 28.0f};
}

morvel::String RecordingControl::timeText() const {
    // An unset callback or a negative time reads as 0, and fractions are cut off: 75.9 gives
    // 01:15. Minutes run on past the hour, so 3700 seconds give 61:40.
    const auto s = seconds ? std::max<std::int64_t>(0, std::int64_t(seconds())) : 0;
    return morvel::String(fmt::format("REC {:02}:{:02}", s / 60, s % 60));
}

void RecordingControl::mouseUp(const morvel::MouseEvent& e) {
    if (stopArea().contains(e.position) && onStop)
        onStop();
}

Rectangle<float> RecordingControl::card() const {
    // The one-pixel inset leaves room for the outline stroke.
    return {1.0f, 1.0f, std::max(float(getWidth()) - 2.0f, 0.0f), std::max(float(getHeight()) - 2.0f, 0.0f)};
}

void RecordingControl::paint(morvel::Graphics& g) {
    const float W = float(getWidth()), H = float(getHeight());
    if (opaqueBackdrop)
        g.fillAll(Colour(0xff000000));
    g.setColour(Colour(0xf0181a1f));
    g.fillRoundedRectangle(card(), 12.0f);
    g.setColour(Colour(0x40ffffff));
    g.drawRoundedRectangle(card(), 12.0f, 1.0f);
    g.setColour(Colour(0xffff4040));
    g.fillEllipse(Rectangle<float>{14.0f, H / 2.0f - 6.0f, 12.0f, 12.0f});
    centredText(g, timeText().toStringView(), {34.0f, 0.0f, 100.0f, H}, theme::font(13.0f, true),
                Justification::centredLeft);
    g.setColour(Colour(0xffd43c3c));
    g.fillRoundedRectangle(stopArea(), 7.0f);
    g.setColour(Colour(0xffffffff));
    // The stop symbol and the text are placed from the right edge like stopArea(), so a change to
    // that rectangle needs these offsets changed too.
    g.fillRect(Rectangle<float>{W - 80.0f, 15.5f, 9.0f, 9.0f});
    centredText(g, tr("Stop"), {W - 68.0f, 6.0f, 60.0f, 28.0f}, theme::font(12.0f, true));
}

}  // namespace ardel
