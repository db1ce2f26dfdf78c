// The capture panel's layout, picture and mouse: the source list, the preview with the region
// dragged in it, the options and the status line.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/panels/CapturePanel.h"
#include "app/ui/Theme.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {
namespace {

using morvel::Colour;
using morvel::Justification;
using morvel::Rectangle;
using morvel::ScreenCaptureSource;

// One list row: a source's index, or a header (-1) with its title.
struct ListRow {
    int source = -1;
    const char* header = nullptr;
};

// "DISPLAYS" (or "WINDOWS" when the list starts with a window), the sources, and "WINDOWS" once
// before the first window that follows a display.
std::vector<ListRow> listRows(const std::vector<ScreenCaptureSource>& sources) {
    // No sources gives no rows at all, not even a header. Two displays followed by one window give
    // five rows: header, 0, 1, header, 2. A row's position in this list therefore differs from its
    // source index, and painting and hit testing both build the list here so that they agree.
    std::vector<ListRow> rows;
    if (sources.empty())
        return rows;
    rows.push_back({-1, sources.front().kind == 1 ? "WINDOWS" : "DISPLAYS"});
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (i > 0 && sources[i].kind == 1 && sources[i - 1].kind == 0)
            rows.push_back({-1, "WINDOWS"});
        rows.push_back({int(i), nullptr});
    }
    return rows;
}

void text(morvel::Graphics& g, std::string_view line, Rectangle<float> box, float size, bool bold, Colour colour,
          Justification justification = Justification::centredLeft) {
    g.setColour(colour);
    g.setFont(theme::font(size, bold));
    g.drawText(line, box, justification, true);
}

// Takes the top `height` pixels (fewer when less is left) off the area.
Rectangle<int> takeTop(Rectangle<int>& area, int height) {
    // When the area runs out, the strip shrinks instead of overlapping what follows: asking for 26
    // from an area 10 high returns 10 and leaves 0. A negative height counts as nothing left.
    const int h = std::clamp(height, 0, std::max(area.height, 0));
    const Rectangle<int> top{area.x, area.y, area.width, h};
    area = {area.x, area.y + h, area.width, area.height - h};
    return top;
}

}  // namespace

// A display shows its pixel size after the name. A window shows its application first, unless that
// is empty or equal to the name, which would only print the same word twice.
morvel::String CapturePanel::rowLabel(const ScreenCaptureSource& source) {
    if (source.kind == 0)
        return morvel::String(fmt::format("{}  {}\xc3\x97{}", source.name.toStdString(), source.width, source.height));
    if (source.app.isNotEmpty() && source.app != source.name)
        return source.app + " \xe2\x80\x94 " + source.name;
    return source.name;
}

// The box has a fixed height and does not scroll. Rows below its bottom edge are clipped by
// paintList and refused by rowAt, so the two must keep using this same rectangle.
Rectangle<int> CapturePanel::listBox() const {
    return {10, kListTop, getWidth() - 20, 154};
}

Rectangle<float> CapturePanel::previewBox() const {
    const ScreenCaptureSource* source = selectedSource();
    // With no source, or one without a height, 16:9 stands in, which also avoids a division by
    // zero.
    const float aspect =
        source != nullptr && source->height >= 1 ? float(source->width) / float(source->height) : 16.0f / 9.0f;
    // The 412 is the 204 above the preview plus 208 below it for the region button and the options
    // block. In a 420 by 600 panel there is 400 by 188 to fill: 16:9 at full width would need a
    // height of 225, so the height is capped at 188, the width becomes about 334 and the box is
    // centred from x 43. In a panel 800 high the limit is 388 and the box is the full 400 by 225.
    const float available = float(getWidth() - 20), high = float(std::max(getHeight() - 412, 40));
    const float w = available / aspect > high ? high * aspect : available;
    const float h = available / aspect > high ? high : available / aspect;
    return {10.0f + (available - w) / 2.0f, 204.0f, w, h};
}

int CapturePanel::rowAt(morvel::Point<float> p) const {
    if (!listBox().toFloat().contains(p))
        return -1;
    // The test against listBox() has to come first: it guarantees a y at or below kListTop, so the
    // value converted to an unsigned index is never negative.
    const auto row = std::size_t(std::floor((p.y - float(kListTop)) / float(kRowHeight)));
    const std::vector<ListRow> rows = listRows(sources);
    // Headers carry -1, the same answer as a point outside the list, so a click on a header
    // selects nothing.
    return row < rows.size() ? rows[row].source : -1;
}

void CapturePanel::resized() {
    const int W = getWidth(), H = getHeight();
    refreshButton.setBounds(W - 8 - 64, 5, 64, 24);
    allowButton.setBounds(W - 8 - 64 - 6 - 70, 5, 70, 24);

    // The options are stacked from the bottom of the panel. With a height of 600 the block starts
    // at 432, the toggles lie at 438 to 464, the boxes at 470 to 494, the minimise toggle at 498
    // to 522 and the start button at 526 to 560, which leaves the status line at 580 free. In a
    // low panel takeTop squeezes the last controls first.
    const int block = std::min(H - 34, 168);
    Rectangle<int> rest{10, H - block + 6, W - 20, std::max(block - 12, 0)};
    const int V = W - 20;
    const Rectangle<int> toggles = takeTop(rest, 26);
    systemAudioToggle.setBounds(toggles.x, toggles.y, V / 3, toggles.height);
    microphoneToggle.setBounds(toggles.x + V / 3, toggles.y, V / 3, toggles.height);
    // The last toggle takes what the division drops: a width of 400 splits into 133, 133 and 134.
    cursorToggle.setBounds(toggles.x + 2 * (V / 3), toggles.y, V - 2 * (V / 3), toggles.height);
    takeTop(rest, 6);
    const Rectangle<int> boxes = takeTop(rest, 24);
    // Half the width less half of the 6 pixel gap: 400 gives 197, the gap, and 197. Below a panel
    // width of 26 this would turn negative, hence the 0.
    const int fpsWidth = W < 26 ? 0 : V / 2 - 3;
    fpsBox.setBounds(boxes.x, boxes.y, fpsWidth, boxes.height);
    sizeBox.setBounds(boxes.x + fpsWidth + 6, boxes.y, std::max(V - fpsWidth - 6, 0), boxes.height);
    takeTop(rest, 4);
    minimiseToggle.setBounds(takeTop(rest, 24));
    takeTop(rest, 4);
    startButton.setBounds(takeTop(rest, 34));

    // The two preview buttons hang on previewBox(), whose shape depends on the selected source, so
    // their places are right only for the source that was selected when this last ran.
    const Rectangle<float> preview = previewBox();
    fullAreaButton.setBounds(int(std::lround(preview.getRight())) - 4 - 70, int(preview.y) + 4, 70, 20);
    regionButton.setBounds(int(std::lround(preview.getCentre().x)) - 70, int(std::lround(preview.getBottom())) + 4, 140,
                           22);
}

void CapturePanel::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xff1e1e1e));
    text(g, tr("Source"), {10, 0, 200, 34}, 11.5f, true, Colour(0xffc8c8c8));
    paintList(g);
    paintPreview(g);

    text(g, statusText().toStringView(), {10.0f, float(getHeight() - 20), float(getWidth() - 20), 16.0f}, 10.0f, false,
         theme::textDim);
}

// A running recording hides an earlier error, and an error hides the folder. activeCapture is
// dereferenced here, so it must be set whenever recording() is true and stopping() is false.
morvel::String CapturePanel::statusText() const {
    if (recording())
        return stopping() ? morvel::String(tr("Closing file\xe2\x80\xa6"))
                          : trf("Recording \xe2\x86\x92 {}", editor_.activeCapture->path.getFileName().toStdString());
    if (editor_.captureError.isNotEmpty())
        return editor_.captureError;
    return trf("Recordings: {}", captureFolder().getFullPathName().toStdString());
}

void CapturePanel::paintList(morvel::Graphics& g) {
    const Rectangle<float> list = listBox().toFloat();
    g.setColour(Colour(0xff17181b));
    g.fillRoundedRectangle(list, 4.0f);
    // The clip keeps rows that pass the bottom of the box from being drawn over the preview. It
    // must be undone by the restoreState() at the end, which is why header rows use continue and
    // nothing returns in between.
    g.saveState();
    g.reduceClipRegion(listBox());
    if (sources.empty()) {
        morvel::String hint;
        if (listing)
            hint = tr("Listing\xe2\x80\xa6");
        else if (listMessage.isNotEmpty())
            hint = listMessage;
        else if (system_.hasPermission())
            hint = tr("Press 'Refresh' to list displays and windows.");
        else
            hint = tr("Press 'Allow' to see the displays.");
        text(g, hint.toStringView(), list.reduced(10.0f, 6.0f), 11.0f, false, theme::textDim, Justification::centred);
    }
    const std::vector<ListRow> rows = listRows(sources);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The inverse of the division in rowAt; a change to one has to be made in the other.
        const float y = float(kListTop + kRowHeight * int(i));
        if (rows[i].header != nullptr) {
            text(g, tr(rows[i].header), {list.x + 8.0f, y, list.width - 16.0f, float(kRowHeight)}, 10.0f, true,
                 theme::textDim);
            continue;
        }
        const ScreenCaptureSource& source = sources[std::size_t(rows[i].source)];
        // The selection is held as a source index, not as a row number, so headers do not shift
        // it.
        const bool chosen = rows[i].source == selected;
        if (chosen) {
            g.setColour(Colour(0xff2f5f9e));
            g.fillRoundedRectangle(Rectangle<float>{list.x + 2.0f, y, list.width - 4.0f, float(kRowHeight)}, 3.0f);
        }
        theme::drawIcon(g, source.kind == 1 ? theme::Icon::grid : theme::Icon::sourceMonitor,
                        {list.x + 8.0f, y + 4.0f, 14.0f, 14.0f}, chosen ? Colour(0xffffffff) : theme::textDim);
        text(g, rowLabel(source).toStringView(), {list.x + 28.0f, y, list.width - 36.0f, float(kRowHeight)}, 11.0f,
             false, chosen ? Colour(0xffffffff) : Colour(0xffc8c8c8));
    }
    g.restoreState();
}

void CapturePanel::paintPreview(morvel::Graphics& g) {
    const Rectangle<float> box = previewBox();
    const ScreenCaptureSource* source = selectedSource();
    g.setColour(Colour(0xff0b0b0d));
    g.fillRect(box);
    const morvel::String placeholder = source == nullptr ? tr("Select a source") : tr("Loading preview\xe2\x80\xa6");
    // While recording, the live picture replaces the still and the function returns before the
    // region is shaded. The dot's 212 is the preview's fixed top of 204 plus 8.
    if (recording()) {
        const morvel::Image live = editor_.screenRecordingPreview();
        if (live.isValid())
            g.drawImageWithin(live, box, Justification::centred, false);
        else
            text(g, placeholder.toStringView(), box, 11.0f, false, theme::textDim, Justification::centred);
        g.setColour(Colour(0xffff4040));
        g.fillEllipse(Rectangle<float>{box.x + 8.0f, 212.0f, 10.0f, 10.0f});
        return;
    }
    if (still.isValid())
        g.drawImage(still, box, {0, 0, still.getWidth(), still.getHeight()});
    else
        text(g, placeholder.toStringView(), box, 11.0f, false, theme::textDim, Justification::centred);
    if (source == nullptr || source->kind != 0 || region.isEmpty())
        return;
    // The region is kept in source pixels. For a display 1920 wide shown 400 wide the factor is
    // about 0.208, so a region starting at 480 is drawn 100 pixels into the box.
    const float sx = box.width / float(std::max(source->width, 1)),
                sy = box.height / float(std::max(source->height, 1));
    // On whole pixels: the darkened parts would otherwise blend twice along their shared edges.
    const Rectangle<float> r = Rectangle<float>::leftTopRightBottom(std::round(box.x + float(region.x) * sx),
                                                                    std::round(box.y + float(region.y) * sy),
                                                                    std::round(box.x + float(region.getRight()) * sx),
                                                                    std::round(box.y + float(region.getBottom()) * sy))
                                   .getIntersection(box);
    g.setColour(Colour(0x90000000));
    // The top and bottom strips span the full width, while the left and right ones are only as
    // high as the region. The four meet without overlapping, so the translucent black is laid once
    // everywhere.
    g.fillRect(Rectangle<float>{box.x, box.y, box.width, r.y - box.y});
    g.fillRect(Rectangle<float>{box.x, r.getBottom(), box.width, box.getBottom() - r.getBottom()});
    g.fillRect(Rectangle<float>{box.x, r.y, r.x - box.x, r.height});
    g.fillRect(Rectangle<float>{r.getRight(), r.y, box.getRight() - r.getRight(), r.height});
    g.setColour(Colour(0xffff5a5a));
    g.drawRect(r, 1.5f);
    text(g, fmt::format("{}\xc3\x97{}", region.width, region.height), {r.x + 4.0f, r.y + 2.0f, 120.0f, 14.0f}, 10.0f,
         true, Colour(0xffffffff));
}

void CapturePanel::mouseDown(const morvel::MouseEvent& e) {
    dragging = false;
    const int row = rowAt(e.position);
    if (row >= 0) {
        selectSource(row);
        return;
    }
    const ScreenCaptureSource* source = selectedSource();
    // A region can be drawn only on a display and not during a recording. The start is kept in
    // panel coordinates and converted on each drag event.
    if (source != nullptr && source->kind == 0 && !recording() && previewBox().contains(e.position)) {
        dragging = true;
        dragStart = e.position;
    }
}

void CapturePanel::mouseDrag(const morvel::MouseEvent& e) {
    const ScreenCaptureSource* source = selectedSource();
    if (!dragging || source == nullptr || recording())
        return;
    const Rectangle<float> box = previewBox();
    const auto at = [&](morvel::Point<float> p) {
        // Clamping lets the mouse leave the preview: the region then ends at the source's edge. In
        // a box 400 wide starting at x 10, a drag from 110 to 210 gives fractions 0.25 and 0.5,
        // which are 480 and 960 on a source 1920 wide.
        const float fx = std::clamp((p.x - box.x) / box.width, 0.0f, 1.0f);
        const float fy = std::clamp((p.y - box.y) / box.height, 0.0f, 1.0f);
        return morvel::Point<int>{int(std::lround(fx * float(source->width))),
                                  int(std::lround(fy * float(source->height)))};
    };
    const morvel::Point<int> a = at(dragStart), b = at(e.position);
    const int w = std::abs(b.x - a.x), h = std::abs(b.y - a.y);
    // The corners may come in either order, so the smaller coordinates form the origin. Odd sides
    // lose one pixel, 641 becoming 640. A drag that is too small in either direction clears the
    // region, including one set earlier.
    if (w >= RegionOverlay::kMinimumSide && h >= RegionOverlay::kMinimumSide)
        region = {std::min(a.x, b.x), std::min(a.y, b.y), w - w % 2, h - h % 2};
    else
        region = {};
    updateControls();
    repaint();
}

void CapturePanel::mouseUp(const morvel::MouseEvent&) {
    dragging = false;
}

void CapturePanel::mouseDoubleClick(const morvel::MouseEvent& e) {
    if (recording() || !previewBox().contains(e.position))
        return;
    // An empty region means that no part is singled out, so the preview is painted without
    // shading.
    region = {};
    updateControls();
    repaint();
}

}  // namespace ardel
