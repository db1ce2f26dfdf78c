// The program monitor's overlays: the shape being drawn, the safe margins, the masks, the
// selected clip's transform box with its handles and pivot, and the information badges.
#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/monitors/ProgramMonitor.h"
#include "app/render/PoolMedia.h"
#include "app/render/cpu/Compositor.h"
#include "app/ui/Theme.h"
#include "framework/graphics/raster/Graphics.h"

namespace ardel {

namespace {

using morvel::AffineTransform;
using morvel::Colour;
using morvel::Point;
using morvel::Rectangle;

// Shared by the drawn shape's outline, the selection frame, the handle borders and the pivot ring;
// the safe margins and badges set colours of their own.
constexpr Colour kLine{0xffe8e8e8u};
constexpr Colour kHandleFill{0xff1e1e1eu};

}  // namespace

// Screen units per sequence pixel, from the width alone: a picture 960 wide for a 1920 wide
// sequence gives 0.5. The floor of 1 keeps the division defined for a sequence without width.
float ProgramMonitor::displayScale() {
    return imageRect().width / float(std::max(editor.sequence.width, 1));
}

// Undoes the mapping paintOverlay draws with. With the picture at x 100 and a scale of 0.5, screen
// x 580 becomes sequence x 960.
Point<float> ProgramMonitor::toSequence(Point<float> screen) {
    const Rectangle<float> r = imageRect();
    // A picture rectangle without width gives a scale of 0, which must not reach the divisions
    // below.
    const float k = std::max(displayScale(), 1e-6f);
    return {(screen.x - r.x) / k, (screen.y - r.y) / k};
}

AffineTransform ProgramMonitor::clipToScreen(const Clip& clip) {
    const Rectangle<float> r = imageRect();
    const float k = displayScale();
    // Scale before offset: r.x and r.y are already screen units and would shrink with the clip if
    // the steps were swapped.
    return Compositor::clipLocalToSequence(editor.sequence, clip, editor.playhead).scaled(k, k).translated(r.x, r.y);
}

// Sets clip even when it returns false, and then it may be null, so callers test the result before
// they use it.
bool ProgramMonitor::transformBoxShown(const Clip*& clip) {
    clip = editor.primarySelectedClip();
    // The null test comes first because the later terms read the clip. The time range is half
    // open: a clip from 100 with a length of 50 shows its box at 149 but not at 150.
    return clip != nullptr && clip->kind != ClipKind::audio && !editor.engine.isPlaying() && !editor.trimView.shown &&
           !(editor.comparisonView && editor.referenceFrame >= 0) && !multicamActive() &&
           clip->start <= editor.playhead && editor.playhead < clip->start + clip->dur;
}

ProgramMonitor::SelectionHandles ProgramMonitor::selectionHandles() {
    SelectionHandles handles;
    const Clip* clip = nullptr;
    if (!transformBoxShown(clip))
        return handles;
    PoolMedia media(editor.mediaPool);
    const ClipFrame f = Compositor::clipFrame(editor.sequence, *clip, media, editor.playhead);
    const Rectangle<float> r = imageRect();
    const float k = displayScale();
    // The clip turns about its own centre in sequence units; only then is it scaled and moved to
    // the screen.
    const AffineTransform t =
        AffineTransform::rotation(f.rotation, f.centreX, f.centreY).scaled(k, k).translated(r.x, r.y);
    const float x = f.x, y = f.y, w = f.width, h = f.height;
    // The order is a contract with paintOverlay: 0 to 3 are the corners, top left, top right,
    // bottom left, bottom right; 4 to 7 are the middles of the top, bottom, left and right edges.
    const Point<float> corners[8] = {{x, y},         {x + w, y},         {x, y + h},     {x + w, y + h},
                                     {x + w / 2, y}, {x + w / 2, y + h}, {x, y + h / 2}, {x + w, y + h / 2}};
    for (int i = 0; i < 8; ++i)
        handles.points[i] = t.transformPoint(corners[i]);
    // The centre is the fixed point of the rotation, so scale and offset are enough here.
    handles.pivot = {r.x + k * f.centreX, r.y + k * f.centreY};
    handles.valid = true;
    return handles;
}

// Gives the box in sequence pixels, with sizes of zero or more whichever way the drag went. A
// square drag from (100, 100) to (160, 70) has a side of 60 and gives x 100, y 40, 60 by 60; from
// the centre it gives x 40, y 40, 120 by 120.
Rectangle<double> ProgramMonitor::drawnShapeBox() const {
    double dx = double(drag.shapeCurrent.x) - drag.shapeStart.x, dy = double(drag.shapeCurrent.y) - drag.shapeStart.y;
    if (drag.square) {
        const double side = std::max(std::abs(dx), std::abs(dy));
        // The longer side replaces both, but each axis keeps its sign, so the square still grows
        // towards the pointer.
        dx = std::copysign(side, dx);
        dy = std::copysign(side, dy);
    }
    if (drag.fromCentre)
        return {drag.shapeStart.x - std::abs(dx), drag.shapeStart.y - std::abs(dy), 2 * std::abs(dx), 2 * std::abs(dy)};
    return {std::min<double>(drag.shapeStart.x, drag.shapeStart.x + dx),
            std::min<double>(drag.shapeStart.y, drag.shapeStart.y + dy), std::abs(dx), std::abs(dy)};
}

void ProgramMonitor::paintOverlay(morvel::Graphics& g) {
    const Rectangle<float> r = imageRect();
    const float k = displayScale();
    if (drag.drawingShape) {
        const Rectangle<double> box = drawnShapeBox();
        const Rectangle<float> s{r.x + k * float(box.x), r.y + k * float(box.y), k * float(box.width),
                                 k * float(box.height)};
        const bool ellipse = editor.tool == Tool::ellipse;
        g.setColour(Colour(0x402d8cebu));
        ellipse ? g.fillEllipse(s) : g.fillRect(s);
        g.setColour(kLine);
        ellipse ? g.drawEllipse(s, 1.0f) : g.drawRect(s, 1.0f);
        g.setFont(theme::font(10.0f));
        // Shows box, not s: the user reads the size in sequence pixels, whatever the display
        // scale.
        g.drawText(fmt::format("{:.0f} x {:.0f}", box.width, box.height),
                   {s.getRight() + 6.0f, s.getBottom() - 14.0f, 90.0f, 14.0f}, morvel::Justification::centredLeft);
    }
    if (safeMargins && !multicamActive()) {
        g.setColour(Colour(0xb0ffffffu));
        // On a picture 1000 wide the two frames are 900 and 800 wide, which leaves 50 and 100 at
        // each side.
        for (const float share : {0.9f, 0.8f}) {
            const float w = r.width * share, h = r.height * share;
            g.drawRect({r.getCentre().x - w / 2, r.getCentre().y - h / 2, w, h}, 1.0f);
        }
        const float cx = r.getCentre().x, cy = r.getCentre().y;
        g.drawLine(cx - 8, cy, cx + 8, cy, 1.0f);
        g.drawLine(cx, cy - 8, cx, cy + 8, 1.0f);
    }
    // Must stay ahead of the returns below, or the masks would vanish with the pen tool or without
    // a selection.
    paintMasks(g);
    if (editor.tool == Tool::pen)
        return;
    // Four lines, not one stroked outline: the rasteriser's cost grows with the area a path
    // spans, and the frame spans the whole picture.
    const SelectionHandles handles = selectionHandles();
    if (!handles.valid)
        return;
    g.setColour(kLine);
    for (const auto& [a, b] : {std::pair{0, 1}, std::pair{1, 3}, std::pair{3, 2}, std::pair{2, 0}})
        g.drawLine(handles.points[a].x, handles.points[a].y, handles.points[b].x, handles.points[b].y, 1.0f);
    // Handles come after the lines so that their fill covers the line ends. Each pass ends on
    // kLine, which the pivot ring then uses.
    for (const Point<float> p : handles.points) {
        const Rectangle<float> square{p.x - 3.5f, p.y - 3.5f, 7.0f, 7.0f};
        g.setColour(kHandleFill);
        g.fillRect(square);
        g.setColour(kLine);
        g.drawRect(square, 1.0f);
    }
    g.drawEllipse({handles.pivot.x - 4.0f, handles.pivot.y - 4.0f, 8.0f, 8.0f}, 1.0f);
}

void ProgramMonitor::paintOverlayInfo(morvel::Graphics& g) {
    // Placed from the video area, not from the picture's rectangle, so the badges keep to its
    // corners when the picture is smaller.
    const Rectangle<float> a = videoArea.toFloat();
    const float x = a.x, y = a.y, w = a.width, h = a.height;
    const Rectangle<float> badge{x + w - 64, y + 6, 58, 16};
    g.setColour(Colour(0xa0000000u));
    g.fillRoundedRectangle(badge, 3.0f);
    g.setFont(theme::font(10.0f, true));
    if (compositorIsGpu()) {
        g.setColour(Colour(0xff5ad17au));
        g.drawText(presentingDirect() ? morvel::String("GPU Metal") : tr("GPU (readback)"), badge,
                   morvel::Justification::centred);
    } else {
        g.setColour(Colour(0xffe0b050u));
        g.drawText(tr("Software"), badge, morvel::Justification::centred);
    }
    // The counter stays up after playback stops, as long as at least one frame was expected.
    if (editor.showDroppedFrames && (editor.engine.isPlaying() || expectedFrames >= 1)) {
        const int n = droppedFrames();
        g.setColour(Colour(0xa0000000u));
        g.fillRoundedRectangle({x + 8, y + h - 24, 104, 16}, 3.0f);
        g.setColour(Colour(n < 1 ? 0xff5ad17au : 0xffe8c020u));
        g.fillEllipse({x + 13, y + h - 20, 8, 8});
        g.setColour(Colour(0xffc8c8c8u));
        g.setFont(theme::font(10.0f));
        g.drawText(trf("Dropped: {}", n), {x + 26, y + h - 24, 84, 16}, morvel::Justification::centredLeft);
    }
    if (editor.voiceoverRecording()) {
        constexpr Colour kRed{0xffff3b30u};
        g.setColour(Colour(0xc0000000u));
        g.fillRoundedRectangle({x + 8, y + 6, 120, 18}, 3.0f);
        g.setColour(kRed);
        g.fillEllipse({x + 14, y + 11, 8, 8});
        g.setFont(theme::font(10.5f, true));
        g.drawText("REC", {x + 26, y + 6, 30, 18}, morvel::Justification::centredLeft);
        // Clamped so that the bar cannot leave its 62 wide track: a level of 0.5 fills 31, and
        // above 0.9 the bar turns red.
        const float level = std::clamp(editor.voiceover->level(), 0.0f, 1.0f);
        g.setColour(Colour(0xff333333u));
        g.fillRect(Rectangle<float>{x + 58, y + 13, 62, 4});
        g.setColour(level > 0.9f ? kRed : Colour(0xff4cd964u));
        g.fillRect(Rectangle<float>{x + 58, y + 13, level * 62, 4});
    }
}

}  // namespace ardel
