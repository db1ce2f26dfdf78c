#include "app/monitors/MonitorBase.h"

#include <algorithm>
#include <cmath>

#include "app/base/Language.h"
#include "app/model/values/Timecode.h"
#include "framework/graphics/paths/Path.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::Rectangle;

constexpr double kZoomFactors[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0};
constexpr int kButtonSize = 26, kButtonPitch = 28;
constexpr float kZoomReferenceWidth = 1920.0f * 0.5f;

// The lowest `height` pixels of r, cut off r; never more than what is left.
Rectangle<int> cutBottom(Rectangle<int>& r, int height) {
    const int h = std::clamp(height, 0, r.height);
    r.height -= h;
    return {r.x, r.y + r.height, r.width, h};
}

// Inset by dx and dy, each edge moving at most half the size.
Rectangle<int> inset(const Rectangle<int>& r, int dx, int dy) {
    const int x = std::min(dx, r.width / 2), y = std::min(dy, r.height / 2);
    return {r.x + x, r.y + y, r.width - 2 * x, r.height - 2 * y};
}

}  // namespace

MonitorBase::MonitorBase(Editor& e) : editor(e) {
    setOpaque(true);
    addAndMakeVisible(timecode);
    zoomBox.addItemList({tr("Fit"), "25%", "50%", "75%", "100%", "150%", "200%"}, 1);
    zoomBox.setSelectedId(1, morvel::noNotification);
    qualityBox.addItemList({tr("Full"), "1/2", "1/4"}, 1);
    qualityBox.setSelectedId(1, morvel::noNotification);
    zoomBox.onChange = [this] {
        resized();
        requestFrame();
        repaint();
    };
    qualityBox.onChange = [this] { requestFrame(); };
    addAndMakeVisible(zoomBox);
    addAndMakeVisible(qualityBox);
    editor.listeners.push_back(this);
}

MonitorBase::~MonitorBase() {
    std::erase(editor.listeners, static_cast<Editor::Listener*>(this));
}

IconButton* MonitorBase::addButton(theme::Icon icon, const morvel::String& tooltip, std::function<void()> onClick) {
    return added(std::make_unique<IconButton>(icon, tooltip, std::move(onClick)));
}

IconButton* MonitorBase::addButton(theme::Icon icon, const char* command, const morvel::String& label,
                                   CommandScope scope) {
    return added(std::make_unique<IconButton>(command, icon, label, scope));
}

void MonitorBase::useCommands(const Commands& commands) {
    for (const auto& button : buttons)
        if (!button->command().empty())
            button->useCommands(commands);
}

IconButton* MonitorBase::added(std::unique_ptr<IconButton> button) {
    buttons.push_back(std::move(button));
    addAndMakeVisible(*buttons.back());
    return buttons.back().get();
}

double MonitorBase::zoomFactor() const {
    const int index = zoomBox.getSelectedItemIndex();
    return index >= 0 && index < int(std::size(kZoomFactors)) ? kZoomFactors[index] : 0.0;
}

double MonitorBase::qualityFactor() const {
    switch (qualityBox.getSelectedItemIndex()) {
        case 1:
            return 0.5;
        case 2:
            return 0.25;
        default:
            return 1.0;
    }
}

Rectangle<float> MonitorBase::imageRect() {
    const float a = float(std::max(aspect(), 0.1));
    const auto area = videoArea.toFloat();
    float w = 0.0f, h = 0.0f;
    if (const double z = zoomFactor(); z > 0.0) {
        w = float(z) * kZoomReferenceWidth;
        h = w / a;
    } else if (area.height >= area.width / a) {
        w = area.width;
        h = w / a;
    } else {
        h = area.height;
        w = a * h;
    }
    return {area.x + area.width * 0.5f - w * 0.5f, area.y + area.height * 0.5f - h * 0.5f, w, h};
}

void MonitorBase::resized() {
    Rectangle<int> rest = getLocalBounds();
    const int width = getWidth();
    const Rectangle<int> bar = cutBottom(rest, 34);
    int left = width / 2 - 14 * int(buttons.size());
    for (const auto& button : buttons) {
        button->setBounds(left, bar.y + 4, kButtonSize, std::min(kButtonSize, std::max(bar.height - 4, 0)));
        left += kButtonPitch;
    }
    const Rectangle<int> row = inset(cutBottom(rest, 26), 8, 2);
    const int timecodeWidth = std::clamp(110, 0, row.width);
    timecode.setBounds(row.x, row.y, timecodeWidth, row.height);
    const Rectangle<int> choosers = inset(row, 0, 1);
    zoomBox.setBounds(row.x + timecodeWidth + 8, choosers.y, 70, choosers.height);
    qualityBox.setBounds(row.x + timecodeWidth + 8 + 70 + 6, choosers.y, 64, choosers.height);
    rulerArea = inset(cutBottom(rest, 18), 8, 0);
    videoArea = inset(rest, 6, 6);
    requestFrame();
}

void MonitorBase::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xff1e1e1eu));
    g.setColour(Colour(0xff000000u));
    g.fillRect(videoArea);
    g.saveState();
    g.reduceClipRegion(videoArea);
    if (!image.isNull()) {
        g.setImageResamplingQuality(morvel::Graphics::mediumResamplingQuality);
        g.drawImage(image, imageRect(), {0, 0, image.getWidth(), image.getHeight()});
    }
    paintOverlay(g);
    paintOverlayInfo(g);
    g.restoreState();
    paintRuler(g);
    const int w = getWidth(), h = getHeight();
    g.setFont(theme::monoFont(12.0f));
    g.setColour(Colour(0xff8a8a8au));
    g.drawText(ardel::timecode(std::int64_t(durationFrames()), fps()).toStdString(),
               Rectangle<float>(float(w - 118), float(h - 58), 110.0f, 22.0f), morvel::Justification::centredRight);
}

void MonitorBase::paintRuler(morvel::Graphics& g) {
    const auto r = rulerArea.toFloat();
    const double d = std::max(durationFrames(), 1.0);
    g.setColour(Colour(0xff151515u));
    g.fillRect(r);
    const double in = inFrames(), out = outFrames();
    if (in >= 0.0 || out >= 0.0) {
        const float from = r.x + float(std::max(in, 0.0) / d) * r.width;
        const float to = r.x + float((out >= 0.0 ? out : d) / d) * r.width;
        g.setColour(Colour(0x40ffffffu));
        g.fillRect(Rectangle<float>(from, r.y + r.height - 6.0f, to - from, 6.0f));
    }
    g.setColour(Colour(0xff4a4a4au));
    for (int i = 0; i <= 20; ++i) {
        const float x = r.x + r.width * float(i) / 20.0f;
        if (i % 5 == 0)
            g.fillRect(Rectangle<float>(x, r.y + 2.0f, 1.0f, r.height - 4.0f));
        else
            g.fillRect(Rectangle<float>(x, r.y + 8.0f, 1.0f, r.height - 10.0f));
    }
    const float p = r.x + float(positionFrames() / d) * r.width;
    g.setColour(Colour(0xff2d8cebu));
    g.fillRect(Rectangle<float>(p, r.y, 1.5f, r.height));
    morvel::Path head;
    head.addTriangle({p - 5.0f, r.y}, {p + 6.0f, r.y}, {p + 0.5f, r.y + 7.0f});
    g.fillPath(head);
}

void MonitorBase::mouseDown(const morvel::MouseEvent& e) {
    const float x = e.position.x, y = e.position.y;
    const auto r = rulerArea.toFloat();
    if (x >= r.x && x < r.x + r.width && y >= r.y - 4.0f && y < r.y + r.height + 4.0f) {
        scrubbing = true;
        mouseDrag(e);
        return;
    }
    scrubbing = false;
    const auto v = videoArea.toFloat();
    if (x >= v.x && x < v.x + v.width && y >= v.y && y < v.y + v.height)
        videoMouseDown(e);
}

void MonitorBase::mouseDrag(const morvel::MouseEvent& e) {
    if (!scrubbing) {
        videoMouseDrag(e);
        return;
    }
    const double duration = durationFrames();
    const double frame = double(e.position.x - float(rulerArea.x)) / double(std::max(rulerArea.width, 1)) * duration;
    scrubTo(std::clamp(frame, 0.0, std::max(duration - 1.0, 0.0)));
}

void MonitorBase::mouseUp(const morvel::MouseEvent& e) {
    if (!scrubbing)
        videoMouseUp(e);
    scrubbing = false;
}

}  // namespace ardel
