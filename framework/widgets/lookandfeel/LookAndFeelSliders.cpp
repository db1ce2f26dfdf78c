// The default drawing and metrics of sliders and tab bars.
#include <algorithm>
#include <cmath>

#include "framework/graphics/paths/Path.h"
#include "framework/graphics/paths/PathStroke.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/buttons/TabbedButtonBar.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "framework/widgets/sliders/Slider.h"

namespace morvel {

namespace {

// The track and the value line share this one width, so the value line covers the track exactly
// where they overlap.
const PathStroke kRounded4(4.0f, PathStroke::Join::rounded, PathStroke::Cap::rounded);

// The factor for a component's colours: 1 when enabled, otherwise the dimming the caller picks
// (0.45 for sliders, 0.5 for tab text).
float enabledAlpha(const Component& c, float disabled) {
    return c.isEnabled() ? 1.0f : disabled;
}

// Strokes a single segment in whatever colour the Graphics holds, so callers set the colour first.
void strokeLine(Graphics& g, Point<float> from, Point<float> to, const PathStroke& stroke) {
    Path line;
    line.startNewSubPath(from);
    line.lineTo(to.x, to.y);
    g.strokePath(line, stroke);
}

// The ellipse calls take a bounding box, so this turns a centre and radius into one: centre (50,
// 20) with radius 8 gives x 42, y 12 and sides of 16.
Rectangle<float> disc(Point<float> centre, float radius) {
    return {centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius};
}

}  // namespace

// Sizes the thumb from the track's thickness, across the direction of travel. From 18 pixels up
// the radius stays at 8; below that it is half the thickness less 1, and never under 4. A
// thickness of 17 gives 8 - 1 = 7, and one of 6 gives 5 - 1 = 4.
int LookAndFeel::getSliderThumbRadius(Slider& slider) {
    const Rectangle<int> track = slider.getSliderRect();
    const int across = slider.isHorizontal() ? track.height : track.width;
    return across >= 18 ? 8 : std::max(across / 2, 5) - 1;
}

// Draws either a filled bar or a track with one to three thumbs. The three positions are pixel
// coordinates along the slider's axis, in the same space as the area, not values or proportions.
void LookAndFeel::drawLinearSlider(Graphics& g, Rectangle<int> area, float sliderPos, float minSliderPos,
                                   float maxSliderPos, Slider& slider) {
    const float alpha = enabledAlpha(slider, 0.45f);
    const bool active = slider.isMouseOverOrDragging();
    const Rectangle<float> r = area.toFloat();
    const bool horizontal = slider.isHorizontal();
    // A bar has no thumb, so its fill ends exactly at sliderPos. It grows rightwards from the left
    // edge, or upwards from the bottom: with y 0, height 100 and sliderPos 30, the vertical fill
    // covers 30 to 100.
    if (slider.isBar()) {
        g.setColour(slider.findColour(ColourId::sliderTrack).withMultipliedAlpha(alpha));
        g.fillRoundedRectangle(r, 3.0f);
        g.setColour(slider.findColour(ColourId::sliderValueTrack).withMultipliedAlpha(alpha * (active ? 1.0f : 0.85f)));
        g.fillRoundedRectangle(horizontal ? Rectangle<float>{r.x, r.y, sliderPos - r.x, r.height}
                                          : Rectangle<float>{r.x, sliderPos, r.width, r.y + r.height - sliderPos},
                               3.0f);
        return;
    }
    const auto radius = float(getSliderThumbRadius(slider));
    const float cx = r.x + r.width / 2.0f, cy = r.y + r.height / 2.0f;
    // Maps a position along the axis to a point on the centre line, so the code below serves both
    // directions without further branches.
    const auto at = [&](float p) { return horizontal ? Point<float>{p, cy} : Point<float>{cx, p}; };
    // The track stops one thumb radius short of each end, leaving room for a thumb centred there.
    // With x 10, width 200 and radius 8 it runs from 18 to 202. A vertical track starts at the
    // bottom, since y grows downwards and low values sit low.
    const float trackStart = horizontal ? r.x + radius : r.y + r.height - radius;
    const float trackEnd = horizontal ? r.x + r.width - radius : r.y + radius;

    g.setColour(slider.findColour(ColourId::sliderTrack).brighter(0.15f).withMultipliedAlpha(alpha));
    strokeLine(g, at(trackStart), at(trackEnd), kRounded4);
    const Colour valueTrack = slider.findColour(ColourId::sliderValueTrack);
    const bool severalThumbs = slider.isTwoValue() || slider.isThreeValue();
    g.setColour(valueTrack.withMultipliedAlpha(alpha));
    // With several thumbs the coloured part spans the chosen range; with one it runs from the low
    // end of the track to the thumb.
    if (severalThumbs)
        strokeLine(g, at(minSliderPos), at(maxSliderPos), kRounded4);
    else
        strokeLine(g, at(trackStart), at(sliderPos), kRounded4);

    // Paints one thumb from back to front. The disc one pixel lower comes first, so the thumb
    // hides all of it but a sliver at the bottom; the ring around the thumb appears only while an
    // enabled slider is hovered or dragged.
    const auto thumb = [&](float p, Colour colour) {
        const Point<float> centre = at(p);
        g.setColour(Colour(0x40000000));
        g.fillEllipse(disc({centre.x, centre.y + 1.0f}, radius));
        g.setColour(colour.withMultipliedAlpha(alpha));
        g.fillEllipse(disc(centre, radius));
        if (active && slider.isEnabled()) {
            g.setColour(valueTrack.withAlpha(float(0x78) / 255.0f));
            g.drawEllipse(disc(centre, radius + 1.5f), 1.5f);
        }
    };
    const Colour thumbColour = slider.findColour(ColourId::sliderThumb);
    if (!severalThumbs) {
        thumb(sliderPos, thumbColour);
        return;
    }
    thumb(minSliderPos, thumbColour);
    thumb(maxSliderPos, thumbColour);
    // The middle thumb comes last, so it stays visible on top when it meets the minimum or maximum
    // thumb, and it takes the value colour to stand apart from them.
    if (slider.isThreeValue())
        thumb(sliderPos, valueTrack);
}

// Draws the dial from back to front: full arc, value arc, knob, pointer. Angles are in radians,
// with 0 pointing straight up and growing clockwise, as the pointer's sine and cosine below show.
void LookAndFeel::drawRotarySlider(Graphics& g, Rectangle<int> area, float proportion, float startAngle, float endAngle,
                                   Slider& slider) {
    const float alpha = enabledAlpha(slider, 0.45f);
    const Rectangle<float> r = area.toFloat();
    const float cx = r.x + r.width / 2.0f, cy = r.y + r.height / 2.0f;
    // Keeps a 4 pixel margin on each side and fits the smaller dimension: an area of 60 by 48
    // gives min(52, 40) / 2 = 20. The inner max keeps a tiny area from giving a negative radius.
    const float radius = std::min(std::max(r.width - 8.0f, 0.0f), std::max(r.height - 8.0f, 0.0f)) / 2.0f;
    const float lineWidth = std::max(0.14f * radius, 2.5f);
    // A stroke spreads to both sides of its path, so the path moves in by half the line width to
    // keep the outer edge at radius. Radius 20 gives a line width of 2.8 and an arc radius of
    // 18.6.
    const float arcRadius = radius - lineWidth / 2.0f;
    const PathStroke stroke(lineWidth, PathStroke::Join::rounded, PathStroke::Cap::rounded);
    const auto arc = [&](float to, int colourId) {
        Path path;
        path.addCentredArc(cx, cy, arcRadius, arcRadius, 0.0f, startAngle, to, true);
        g.setColour(slider.findColour(colourId).withMultipliedAlpha(alpha));
        g.strokePath(path, stroke);
    };
    arc(endAngle, ColourId::sliderArcTrack);
    // Linear between the two angles: from -2.4 to 2.4, a proportion of 0.25 gives -1.2. The
    // pointer uses the same angle, so it always lines up with the end of the value arc.
    const float valueAngle = startAngle + proportion * (endAngle - startAngle);
    if (proportion > 0.0f)
        arc(valueAngle, ColourId::sliderArcFill);

    const float knobRadius = arcRadius - 1.2f * lineWidth;
    const float lift = slider.isMouseOverOrDragging() ? 0.18f : 0.08f;
    g.setColour(slider.findColour(ColourId::sliderTrack).brighter(lift).withMultipliedAlpha(alpha));
    // A small dial has no room for a knob: radius 4 gives a line width of 2.5, an arc radius of
    // 2.75 and a knob radius of 2.75 - 3 = -0.25, so the fill is skipped.
    if (knobRadius > 0.0f)
        g.fillEllipse(disc({cx, cy}, knobRadius));
    const float length = 0.8f * knobRadius;
    const float s = std::sin(valueAngle), c = std::cos(valueAngle);
    g.setColour(slider.findColour(ColourId::sliderThumb).withMultipliedAlpha(alpha));
    // The pointer covers the outer 65% of its length and leaves the knob's centre free. The cosine
    // is subtracted because y grows downwards.
    strokeLine(g, {cx + s * 0.35f * length, cy - c * 0.35f * length}, {cx + s * length, cy - c * length},
               PathStroke(std::max(0.6f * lineWidth, 2.0f), PathStroke::Join::rounded, PathStroke::Cap::rounded));
}

// Measures with the same font drawTabButton uses; the two must change together or labels stop
// fitting. A text 50.3 wide gives 51 + 32 = 83, and a short one is widened to tabDepth.
int LookAndFeel::getTabButtonBestWidth(TabBarButton& button, int tabDepth) {
    const float textWidth = Font(defaultFontHeight_).getStringWidth(button.getButtonText().toStdString());
    return std::max(int(std::ceil(textWidth)) + 32, tabDepth);
}

void LookAndFeel::drawTabButton(Graphics& g, TabBarButton& button, bool highlighted, bool down) {
    const TabbedButtonBar& bar = button.getTabbedButtonBar();
    const int w = button.getWidth(), h = button.getHeight();
    const bool front = button.isFrontTab();
    const Colour background = button.getTabBackgroundColour();
    // A front tab with a transparent background falls through to the hover fill, so it still
    // reacts to the mouse.
    if (front && !background.isTransparent()) {
        g.setColour(background);
        g.fillRect(Rectangle<int>{0, 0, w, h});
    } else if (highlighted || down) {
        g.setColour(findColour(ColourId::textButtonBackground).withMultipliedAlpha(0.6f));
        g.fillRect(Rectangle<int>{0, 0, w, h});
    }
    if (front) {
        g.setColour(bar.findColour(ColourId::tabFrontIndicator));
        // The 2 pixel indicator lies on the edge facing the content, opposite the side the bar is
        // placed on: tabs at the top get it along their bottom. The bar's outline below follows
        // the same edges.
        switch (bar.getOrientation()) {
            case TabbedButtonBar::tabsAtTop:
                g.fillRect(Rectangle<int>{0, h - 2, w, 2});
                break;
            case TabbedButtonBar::tabsAtBottom:
                g.fillRect(Rectangle<int>{0, 0, w, 2});
                break;
            case TabbedButtonBar::tabsAtLeft:
                g.fillRect(Rectangle<int>{w - 2, 0, 2, h});
                break;
            case TabbedButtonBar::tabsAtRight:
                g.fillRect(Rectangle<int>{0, 0, 2, h});
                break;
        }
    }
    g.setColour(bar.findColour(front ? ColourId::tabFrontText : ColourId::tabText)
                    .withMultipliedAlpha(enabledAlpha(button, 0.5f)));
    g.setFont(Font(defaultFontHeight_));
    // Leaves 6 pixels free on each side: a width of 80 gives a text box 68 wide at x 6. Under 12
    // pixels the width stops at 0 instead of going negative.
    const float textWidth = float(std::max(w - 12, 0));
    g.drawText(button.getButtonText().toStringView(), {(float(w) - textWidth) / 2.0f, 0.0f, textWidth, float(h)},
               Justification::centred, true);
}

void LookAndFeel::drawTabbedButtonBarBackground(Graphics& g, TabbedButtonBar& bar) {
    const int w = bar.getWidth(), h = bar.getHeight();
    g.setColour(bar.findColour(ColourId::tabBarOutline));
    switch (bar.getOrientation()) {
        case TabbedButtonBar::tabsAtTop:
            g.fillRect(Rectangle<int>{0, h - 1, w, 1});
            break;
        case TabbedButtonBar::tabsAtBottom:
            g.fillRect(Rectangle<int>{0, 0, w, 1});
            break;
        case TabbedButtonBar::tabsAtLeft:
            g.fillRect(Rectangle<int>{w - 1, 0, 1, h});
            break;
        case TabbedButtonBar::tabsAtRight:
            g.fillRect(Rectangle<int>{0, 0, 1, h});
            break;
    }
}

}  // namespace morvel
