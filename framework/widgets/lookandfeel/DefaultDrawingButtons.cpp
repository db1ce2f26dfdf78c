// The default look of the buttons: faces with square corners where they touch a neighbour,
// captions, tick boxes, radio discs, pictures and the focus ring.
#include <algorithm>

#include "framework/widgets/buttons/DrawableButton.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/buttons/ToggleButton.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/lookandfeel/internal/DrawingHelpers.h"

namespace morvel {

using namespace drawing;

namespace {

// The face radius also rounds the plain background behind a drawable button.
constexpr float kFaceRadius = 4.0f, kTickBoxRadius = 3.0f, kFocusCorner = 4.0f;

// Focus shows only while the mouse is not on the button (its highlight says enough then).
bool showsFocus(const Button& button) {
    return button.hasKeyboardFocus(false) && !button.isMouseOver() && !button.isMouseButtonDown();
}

}  // namespace

void LookAndFeel::drawButtonBackground(Graphics& g, Button& button, Colour backgroundColour, bool highlighted,
                                       bool down) {
    // The one-pixel outline is centred on the path, so half a pixel of inset keeps it inside the
    // button instead of being cut at the edge.
    const Rectangle<float> area = localArea(button).reduced(0.5f, 0.5f);
    Colour fill = backgroundColour.withMultipliedAlpha(enabledAlpha(button));
    // Pressed is tested first, so a button both pressed and highlighted darkens.
    fill = down ? fill.darker(0.15f) : highlighted ? fill.brighter(0.12f) : fill;

    const int edges = button.getConnectedEdgeFlags();
    // A corner is squared when either side meeting at it touches a neighbour. With just the left
    // side connected, the top left and bottom left radii are 0 and the right ones stay 4.
    const auto squareWhen = [edges](int a, int b) { return (edges & (a | b)) != 0 ? 0.0f : kFaceRadius; };
    Path face;
    face.addRoundedRectangle(area, squareWhen(Button::connectedOnLeft, Button::connectedOnTop),
                             squareWhen(Button::connectedOnRight, Button::connectedOnTop),
                             squareWhen(Button::connectedOnRight, Button::connectedOnBottom),
                             squareWhen(Button::connectedOnLeft, Button::connectedOnBottom));
    g.setColour(fill);
    g.fillPath(face);
    // An outline at alpha 0 when on: nothing to draw.
    if (!button.getToggleState()) {
        // Taken from the look-and-feel and not from the button, so an override set on the button
        // does not reach the outline; nor is it faded when the button is disabled.
        g.setColour(findColour(ColourId::textEditorOutline));
        g.strokePath(face, plainStroke(1.0f));
    }
    if (showsFocus(button))
        drawFocusOutline(g, localArea(button), kFocusCorner);
}

void LookAndFeel::drawButtonText(Graphics& g, TextButton& button, bool, bool down) {
    const float w = float(button.getWidth()), h = float(button.getHeight());
    g.setFont(getTextButtonFont(button, button.getHeight()));
    const int id = button.getToggleState() ? ColourId::textButtonTextOn : ColourId::textButtonText;
    g.setColour(button.findColour(id).withMultipliedAlpha(enabledAlpha(button)));
    // The side margin grows with the height up to 8: a height of 24 gives 7.2 a side, a height of
    // 40 would give 12 and is held to 8. The lower bound of 0 keeps a tiny button from producing a
    // negative size.
    const float tw = std::max(w - 2.0f * std::min(h * 0.3f, 8.0f), 0.0f), th = std::max(h - 4.0f, 0.0f);
    // Centred, then lowered by half a pixel while pressed: at height 24 the text area starts at 2,
    // or 2.5 when down.
    const Rectangle<float> area{(w - tw) / 2.0f, (h - th) / 2.0f + (down ? 0.5f : 0.0f), tw, th};
    g.drawText(button.getButtonText().toStringView(), area, Justification::centred, true);
}

// The ticked look ignores highlighted and down, and the unticked look ignores enabled. The box
// colours come from the look-and-feel, while the tick's is looked up on the component and can be
// overridden there.
void LookAndFeel::drawTickBox(Graphics& g, Component& component, Rectangle<float> area, bool ticked, bool enabled,
                              bool highlighted, bool down) {
    const float x = area.x, y = area.y, w = area.width, h = area.height;
    if (ticked) {
        g.setColour(findColour(ColourId::textButtonBackgroundOn).withMultipliedAlpha(enabled ? 1.0f : 0.5f));
        g.fillRoundedRectangle(area, kTickBoxRadius);
        g.setColour(component.findColour(enabled ? ColourId::toggleButtonTick : ColourId::toggleButtonTickDisabled));
        // The points are fractions of the area, so the tick scales with it: a 16 by 16 box puts
        // them at (3.84, 8.32), (6.88, 11.36) and (12.32, 4.96) from its corner, with a stroke of
        // 1.92. The floor of 1.5 takes over below a width of 12.5.
        strokePolyline(g,
                       {{x + 0.24f * w, y + 0.52f * h}, {x + 0.43f * w, y + 0.71f * h}, {x + 0.77f * w, y + 0.31f * h}},
                       roundedStroke(std::max(0.12f * w, 1.5f)));
        return;
    }
    g.setColour(findColour(ColourId::textEditorBackground).brighter(highlighted ? 0.12f : 0.0f));
    g.fillRoundedRectangle(area, kTickBoxRadius);
    // Pressing brightens the outline but not the fill, which reacts to highlighting alone.
    g.setColour(findColour(ColourId::textEditorOutline).brighter(highlighted || down ? 0.3f : 0.0f));
    drawHalfPixelOutline(g, area, kTickBoxRadius, 1.0f);
}

void LookAndFeel::drawToggleButton(Graphics& g, ToggleButton& button, bool highlighted, bool down) {
    const float w = float(button.getWidth()), h = float(button.getHeight());
    // A height of 20 gives a box of 14 starting at 3; from about 23 upwards the box stays at 16
    // and is just centred.
    const float s = std::min(h * 0.7f, 16.0f), y0 = (h - s) / 2.0f;
    const Rectangle<float> box{3.0f, y0, s, s};
    const float alpha = enabledAlpha(button);
    // Membership of a radio group, not a separate widget type, selects the round look.
    if (button.getRadioGroupId() != 0) {
        if (button.getToggleState()) {
            g.setColour(findColour(ColourId::textButtonBackgroundOn).withMultipliedAlpha(alpha));
            g.fillEllipse(box);
            // The inner dot is 0.36 of the disc: for a disc of 16 it is 5.76 wide and sits 5.12 in
            // from each side.
            const float d = std::max(s - 0.64f * s, 0.0f);
            g.setColour(button.findColour(ColourId::toggleButtonTick).withMultipliedAlpha(alpha));
            g.fillEllipse({box.x + (s - d) / 2.0f, box.y + (s - d) / 2.0f, d, d});
        } else {
            g.setColour(findColour(ColourId::textEditorBackground).brighter(highlighted ? 0.12f : 0.0f));
            g.fillEllipse(box);
            g.setColour(findColour(ColourId::textEditorOutline).brighter(highlighted || down ? 0.3f : 0.0f));
            g.drawEllipse(halfPixelInset(box), 1.0f);
        }
    } else {
        // Passes the enabled state instead of the faded alpha, because drawTickBox does its own
        // dimming.
        drawTickBox(g, button, box, button.getToggleState(), button.isEnabled(), highlighted, down);
    }
    g.setColour(button.findColour(ColourId::toggleButtonText).withMultipliedAlpha(alpha));
    g.setFont(getDefaultFont());
    // With a box of 16 the caption starts at 26, 7 past the box's right edge at 19. A button
    // narrower than that gets a width of 0, not a negative one.
    g.drawText(button.getButtonText().toStringView(), {s + 10.0f, 0.0f, std::max(w - (s + 10.0f), 0.0f), h},
               Justification::centredLeft, true);
    // The ring surrounds the box and not the caption, 2 pixels out on each side: a box from 3 to
    // 19 gets a ring from 1 to 21.
    if (showsFocus(button))
        drawFocusOutline(g, {1.0f, y0 - 2.0f, s + 4.0f, s + 4.0f}, kFocusCorner);
}

void LookAndFeel::drawDrawableButton(Graphics& g, DrawableButton& button, bool highlighted, bool down) {
    const bool on = button.getToggleState();
    const DrawableButton::ButtonStyle style = button.getStyle();
    const Colour background =
        button.findColour(on ? ColourId::drawableButtonBackgroundOn : ColourId::drawableButtonBackground);
    // The proportion is 0 or 1, so this picks rather than mixes: the button's own colour when on,
    // the ordinary text button's when off. The shared face then adds connected corners, press
    // shading and the focus ring, which the other styles do not get.
    if (style == DrawableButton::onButtonFace) {
        drawButtonBackground(g, button,
                             background.interpolatedWith(findColour(ColourId::textButtonBackground), on ? 0.0f : 1.0f),
                             highlighted, down);
    } else if (!background.isTransparent()) {
        g.setColour(background);
        g.fillRoundedRectangle(localArea(button), kFaceRadius);
    }

    // A missing image skips the picture alone; the caption below is still drawn.
    if (const Drawable* image = button.getCurrentImage()) {
        // Disabled wins over the rest. Otherwise the picture is at full strength while highlighted
        // and drops back to 0.9 when pressed, which is the press feedback for styles without a
        // face.
        const float opacity = !button.isEnabled() ? 0.4f : highlighted && !down ? 1.0f : 0.9f;
        if (style == DrawableButton::naturalSize)
            image->draw(g, opacity);
        else
            image->drawWithin(g, button.getImageBounds(), Justification::centred, opacity);
    }

    if (style != DrawableButton::captionBelow)
        return;
    const float w = float(button.getWidth()), h = float(button.getHeight());
    // The strip and its font both follow a quarter of the height but stop at different limits:
    // height 40 gives 10 for both, height 80 gives a strip of 16 from y 63 with a font of 13.
    const float th = std::min(h * 0.25f, 16.0f);
    g.setColour(button.findColour(on ? ColourId::drawableButtonTextOn : ColourId::drawableButtonText));
    g.setFont(Font(std::min(h * 0.25f, 13.0f)));
    g.drawText(button.getButtonText().toStringView(), {0.0f, h - th - 1.0f, w, th}, Justification::centred, true);
}

// Leaves the focus colour set on the graphics context, so callers draw the ring last or set their
// colour again.
void LookAndFeel::drawFocusOutline(Graphics& g, Rectangle<float> area, float cornerSize) {
    g.setColour(findColour(ColourId::textEditorFocusOutline));
    drawHalfPixelOutline(g, area, cornerSize, 1.5f);
}

}  // namespace morvel
