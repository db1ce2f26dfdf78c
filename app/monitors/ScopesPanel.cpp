/*
 * Measures the frame under the playhead and paints the result with its scale lines. Panel resizes,
 * tab clicks and the editor's change calls all end in request, which copies the state it needs and
 * submits a job. The job composes a reduced frame and turns it into a scope picture; a second
 * function then stores that picture in scope and repaints. Painting starts no work: it stretches
 * the stored picture into plotRect and draws the graticule on top. The current type ties these
 * steps together, since it selects the plot, the picture size and the graticule, and decides
 * whether a finished picture is still wanted.
 */
#include "app/monitors/ScopesPanel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/base/Language.h"
#include "app/ui/Theme.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::Justification;
using morvel::Rectangle;

// These minimums keep the plots of all four types positive: at 80 by 88 the waveform plot is 30 by
// 42 and the histogram plot 56 by 28.
constexpr int kMinWidth = 80, kMinHeight = 88;
constexpr float kTabWidth = 88, kTabHeight = 20, kTabY = 4;
// Tabs are 88 wide with gaps of 4. The last one ends at 370, clear of the description that paint
// starts at 382.
constexpr float kTabX[4] = {6, 98, 190, 282};
// Indexed by the ScopeType value, as are the descriptions: mouseDown turns a tab index into a type
// and paint turns the type back into an index, so the orders must match.
constexpr const char* kTabNames[4] = {"Waveform", "RGB Parade", "Vectorscope", "Histogram"};
constexpr const char* kDescriptions[4] = {"Luma · Rec.709 · IRE", "RGB · IRE", "Cb / Cr · Rec.709 · 75% / 100%",
                                          "RGB + Luma · 8-bit"};
constexpr Colour kMajor{0x42ffffffu}, kMinor{0x20ffffffu};
constexpr Colour kLabelMajor{0xffc4c8d0u}, kLabelMinor{0xff8a8f99u};
constexpr Compositor::Options kPreview{Compositor::Options::kPreview};

int nearest(double v) {
    return int(std::lround(v));
}

}  // namespace

ScopesPanel::ScopesPanel(Editor& e) : editor(e) {
    setOpaque(true);
    editor.listeners.push_back(this);
}

ScopesPanel::~ScopesPanel() {
    // The editor holds a plain pointer, so the panel has to leave the list before it is gone. The
    // cast names the same base pointer that the constructor stored.
    std::erase(editor.listeners, static_cast<Editor::Listener*>(this));
    scope.reset();
    // Drops just the panel's share: a job still running holds its own pointer to the compositor.
    compositor.reset();
}

void ScopesPanel::setType(ScopeType newType) {
    type = newType;
    // The old picture belongs to another kind of plot. Until the new one arrives, the background
    // and graticule are drawn alone.
    scope.reset();
    repaint();
    request();
}

// The margins are repeated, doubled, in pictureSize, so a change to one needs the same change in
// the other. The waveform's left margin of 38 holds the level labels; the histogram ends 24 above
// the panel's bottom edge to leave room for its value labels.
Rectangle<float> ScopesPanel::plotRect() const {
    const float w = float(getWidth()), h = float(getHeight());
    switch (type) {
        case ScopeType::waveform:
        case ScopeType::rgbParade:
            return {38, 36, w - 50, h - 46};
        case ScopeType::vectorscope:
            return {12, 36, w - 24, h - 48};
        case ScopeType::histogram:
            return {12, 36, w - 24, h - 60};
    }
    return {};
}

// A panel of 400 by 300 has a waveform plot of 350 by 254, so its picture is 700 by 508.
std::pair<int, int> ScopesPanel::pictureSize() const {
    const double w = getWidth(), h = getHeight();
    switch (type) {
        case ScopeType::waveform:
        case ScopeType::rgbParade:
            return {nearest((w - 50) * 2), nearest((h - 46) * 2)};
        case ScopeType::vectorscope:
            return {nearest((w - 24) * 2), nearest((h - 48) * 2)};
        case ScopeType::histogram:
            return {nearest((w - 24) * 2), nearest((h - 60) * 2)};
    }
    return {0, 0};
}

// Keeps the sequence's proportions and does not enlarge: 1920 by 1080 gives 640 by 360, while 320
// by 240 stays as it is. A width of zero or less returns before the division, with height 0.
std::pair<int, int> ScopesPanel::analysisSize(int sequenceWidth, int sequenceHeight) {
    const int width = std::min(sequenceWidth, 640);
    if (sequenceWidth <= 0)
        return {width, 0};
    // The product is formed in 64 bits so that large sizes cannot overflow. Very flat frames still
    // get one row: 5000 by 5 would round down to 0.
    return {width, std::max(int(std::int64_t(sequenceHeight) * width / sequenceWidth), 1)};
}

// Ten lines in a plot 150 high lie 15 apart, just enough for labels 14 high. A plot 100 high
// labels every 20.
int ScopesPanel::levelLabelStep(float plotHeight) {
    return plotHeight >= 150 ? 10 : plotHeight >= 80 ? 20 : 50;
}

// For a plot from y 36 that is 256 high, level 100 lies at 36.5, level 50 at 164 and level 0 at
// 291.5.
float ScopesPanel::levelY(float y, float h, int level) {
    return y + h * ((1.0f - float(level) / 100.0f) * 255.0f + 0.5f) / 256.0f;
}

void ScopesPanel::request() {
    if (!isShowing() || getWidth() < kMinWidth || getHeight() < kMinHeight)
        return;
    if (compositor == nullptr)
        compositor = std::make_shared<AnyCompositor>(editor.mediaPool, true);
    // The job works on this snapshot and the copied values below, so later edits in the editor do
    // not change what it renders.
    std::shared_ptr<const Sequence> sequence = editor.snapshot();
    std::shared_ptr<const SequenceMap> library = editor.library();
    const std::int64_t playhead = editor.playhead;
    const ScopeType wanted = type;
    // Plain copies: clang before 16 cannot capture structured bindings.
    const std::pair<int, int> size = pictureSize();
    const int pw = size.first, ph = size.second;
    std::shared_ptr<AnyCompositor> renderer = compositor;
    ++requests;
    // The first function uses its captures alone and no member of the panel; the second one
    // touches the panel, and so captures this.
    worker.submit(
        [renderer, sequence, library, playhead, wanted, pw, ph] {
            renderer->setLibrary(library);
            const auto [fw, fh] = analysisSize(sequence->width, sequence->height);
            const morvel::Image frame = renderer->render(*sequence, playhead, fw, fh, kPreview);
            return renderScope(wanted, frame, pw, ph);
        },
        [this, wanted](morvel::Image picture) {
            if (type != wanted)
                return;  // the type changed meanwhile: a late picture is dropped
            scope = std::make_shared<morvel::Image>(std::move(picture));
            repaint();
        });
}

void ScopesPanel::resized() {
    request();
}

// Hit ranges are half open, as the tabs are drawn: x 6 up to but not including 94 picks the first
// tab, and x 95 falls in the gap and does nothing.
void ScopesPanel::mouseDown(const morvel::MouseEvent& e) {
    const float x = e.position.x, y = e.position.y;
    if (y < kTabY || y >= kTabY + kTabHeight)
        return;
    for (int i = 0; i < 4; ++i)
        if (x >= kTabX[i] && x < kTabX[i] + kTabWidth) {
            setType(ScopeType(i));
            return;
        }
}

void ScopesPanel::paint(morvel::Graphics& g) {
    g.fillAll(Colour(0xff1e1e1eu));
    for (int i = 0; i < 4; ++i) {
        const bool current = int(type) == i;
        const Rectangle<float> tab{kTabX[i], kTabY, kTabWidth, kTabHeight};
        g.setColour(Colour(current ? 0xff3a3a3au : 0xff262626u));
        g.fillRoundedRectangle(tab, 3.0f);
        g.setFont(theme::font(11.0f, current));
        g.setColour(Colour(current ? 0xffc8c8c8u : 0xff8a8a8au));
        g.drawText(tr(kTabNames[i]), tab, Justification::centred);
    }
    const int index = int(type);
    // The text shows from a panel width of 533. The index test guards the array against a type
    // outside the four.
    if (showsDescription(getWidth()) && index >= 0 && index < 4) {
        g.setFont(theme::font(10.0f));
        g.setColour(Colour(0xff8a8f99u));
        g.drawText(kDescriptions[index], {382, 4, float(getWidth() - 394), 20}, Justification::centredRight, true);
    }
    const Rectangle<float> plot = plotRect();
    // In a very small panel the tabs are all that is drawn.
    if (plot.width < 8 || plot.height < 8)
        return;
    g.setColour(Colour(kScopeBackground));
    g.fillRect(plot);
    if (scope != nullptr && !scope->isNull()) {
        g.setImageResamplingQuality(morvel::Graphics::mediumResamplingQuality);
        // The picture may date from an earlier panel size; it is stretched to the present plot.
        g.drawImage(*scope, plot, {0, 0, scope->getWidth(), scope->getHeight()});
    }
    paintGraticule(g);
    g.setColour(Colour(0xff2b2d33u));
    // 35.5 is the plot's top of 36 less half a pixel. It is right because plotRect starts each
    // type at 36, so the two must change together.
    g.drawRect({plot.x - 0.5f, 35.5f, plot.width + 1, plot.height + 1}, 1.0f);
}

void ScopesPanel::paintGraticule(morvel::Graphics& g) {
    const Rectangle<float> plot = plotRect();
    if (type == ScopeType::waveform || type == ScopeType::rgbParade)
        paintLevels(g, plot);
    else if (type == ScopeType::vectorscope)
        paintVectorscope(g, plot);
    else if (type == ScopeType::histogram)
        paintHistogram(g, plot);
}

void ScopesPanel::paintLevels(morvel::Graphics& g, Rectangle<float> p) {
    g.setFont(theme::font(9.5f));
    // The step thins out the labels, not the lines, which stay 10 apart. With a step of 20 the
    // line at 50 keeps its stronger colour but has no label.
    const int step = levelLabelStep(p.height);
    for (int level = 0; level <= 100; level += 10) {
        const bool major = level == 0 || level == 50 || level == 100;
        const float ly = levelY(p.y, p.height, level);
        g.setColour(major ? kMajor : kMinor);
        g.fillRect(Rectangle<float>{p.x, ly - 0.5f, p.width, 1});
        if (level % step == 0) {
            g.setColour(major ? kLabelMajor : kLabelMinor);
            g.drawText(std::to_string(level), {0, ly - 7, p.x - 6, 14}, Justification::centredRight);
        }
    }
    if (type != ScopeType::rgbParade)
        return;
    g.setFont(theme::font(10.0f, true));
    // The parade splits the plot into three equal columns, red, green, blue from the left, with
    // dividers at one and two thirds.
    const float t = p.width / 3;
    constexpr std::pair<const char*, std::uint32_t> kChips[3] = {
        {"R", 0xffff5a52u}, {"G", 0xff58e868u}, {"B", 0xff5c8cffu}};
    for (int k = 0; k < 3; ++k) {
        const Rectangle<float> chip{p.x + float(k) * t + 6, p.y + 6, 16, 14};
        g.setColour(Colour(0xc0101012u));
        g.fillRoundedRectangle(chip, 3.0f);
        g.setColour(Colour(kChips[k].second));
        g.drawText(kChips[k].first, chip, Justification::centred);
    }
    g.setColour(kMajor);
    g.fillRect(Rectangle<float>{p.x + t - 0.5f, p.y, 1, p.height});
    g.fillRect(Rectangle<float>{p.x + 2 * t - 0.5f, p.y, 1, p.height});
}

void ScopesPanel::paintVectorscope(morvel::Graphics& g, Rectangle<float> p) {
    // The scope is a square on the shorter side, centred in the plot. Target positions are
    // fractions of d from its left and top.
    const float d = std::min(p.width, p.height);
    const float left = p.x + p.width / 2 - d / 2, top = p.y + p.height / 2 - d / 2;
    const float cx = p.x + p.width / 2, cy = p.y + p.height / 2;
    const float r = d / 2 - 3;
    constexpr int kSegments = 180;
    constexpr double kTurn = 2 * std::numbers::pi;
    // Each segment spans 2 degrees and takes the hue of its middle angle, so the ring shows which
    // direction stands for which colour.
    for (int i = 0; i < kSegments; ++i) {
        const double a0 = kTurn * i / kSegments, a1 = kTurn * (i + 1) / kSegments, m = (a0 + a1) / 2;
        g.setColour(vectorscopeHue(float(std::cos(m)), float(std::sin(m))).withAlpha(0.9f));
        // Counter-clockwise with y up: screen y is negated.
        g.drawLine(cx + r * float(std::cos(a0)), cy - r * float(std::sin(a0)), cx + r * float(std::cos(a1)),
                   cy - r * float(std::sin(a1)), 3.0f);
    }
    g.setColour(kMinor);
    // Radii in the ratio 1 to 2 to 3: for a square of 448 they are 50, 100 and 150.
    for (const float share : {0.11160714f, 0.22321428f, 0.33482143f}) {
        const float radius = d * share;
        g.drawEllipse({cx - radius, cy - radius, 2 * radius, 2 * radius}, 1.0f);
    }
    g.drawLine(cx - r + 4, cy, cx + r - 4, cy, 1.0f);
    g.drawLine(cx, cy - r + 4, cx, cy + r - 4, 1.0f);
    g.setColour(Colour(0xa0f0b890u));
    // The two factors form a unit vector, so the line is r - 4 long. It points up and to the left,
    // about 123 degrees counter-clockwise from the right-hand axis.
    g.drawLine(cx, cy, cx - 0.54463905f * (r - 4), cy - 0.83867055f * (r - 4), 1.0f);
    g.setFont(theme::font(10.0f, true));
    constexpr struct {
        const char* name;
        float r, g, b;
    } kTargets[6] = {{"R", 1, 0, 0}, {"Mg", 1, 0, 1}, {"B", 0, 0, 1}, {"Cy", 0, 1, 1}, {"G", 0, 1, 0}, {"Yl", 1, 1, 0}};
    for (const auto& t : kTargets) {
        // Lifts each channel to at least 0.25 so that dark primaries stay readable: blue becomes
        // 0.25, 0.25, 1.
        const Colour mark = Colour::fromFloatRGBA(0.25f + 0.75f * t.r, 0.25f + 0.75f * t.g, 0.25f + 0.75f * t.b, 1.0f);
        // Each colour is marked at 75% and at full strength; the larger box is the 75% one.
        const morvel::Point<float> u75 = vectorscopePoint(t.r * 0.75f, t.g * 0.75f, t.b * 0.75f);
        const morvel::Point<float> u100 = vectorscopePoint(t.r, t.g, t.b);
        const float x75 = left + u75.x * d, y75 = top + u75.y * d;
        const float x100 = left + u100.x * d, y100 = top + u100.y * d;
        g.setColour(mark);
        g.drawRect({x75 - 5.5f, y75 - 5.5f, 11, 11}, 1.2f);
        g.setColour(mark.withAlpha(0.7f));
        g.drawRect({x100 - 3, y100 - 3, 6, 6}, 1.0f);
        // The label sits 17 from the 75% box towards the centre. The floor of 1 avoids a division
        // by zero when a tiny plot puts the target on the centre.
        const float dx = cx - x75, dy = cy - y75, length = std::max(std::hypot(dx, dy), 1.0f);
        const float lx = x75 + dx / length * 17, ly = y75 + dy / length * 17;
        g.setColour(mark);
        g.drawText(t.name, {lx - 12, ly - 7, 24, 14}, Justification::centred);
    }
}

void ScopesPanel::paintHistogram(morvel::Graphics& g, Rectangle<float> p) {
    g.setFont(theme::font(9.5f));
    constexpr int kValues[5] = {0, 64, 128, 191, 255};
    for (const int v : kValues) {
        // Uses width - 1 so that 255 falls on the last column: in a plot 511 wide from x 12, value
        // 128 lies at 268 and 255 at 522.
        const float lx = p.x + (p.width - 1) * float(v) / 255.0f;
        g.setColour(v == 0 || v == 255 ? kMajor : kMinor);
        g.fillRect(Rectangle<float>{lx - 0.5f, p.y, 1, p.height});
        const float ty = p.y + p.height + 4;
        Rectangle<float> box{lx - 20, ty, 40, 14};
        Justification just = Justification::centred;
        // The end labels are aligned inwards, since centred ones would stick out of the plot by
        // 20.
        if (v == 0) {
            box.x = p.x;
            just = Justification::centredLeft;
        } else if (v == 255) {
            box.x = p.x + p.width - 1 - 40;
            just = Justification::centredRight;
        }
        g.setColour(v == 0 || v == 128 || v == 255 ? kLabelMajor : kLabelMinor);
        g.drawText(std::to_string(v), box, just);
    }
    g.setColour(kMinor);
    for (const float q : {0.25f, 0.5f, 0.75f})
        g.fillRect(Rectangle<float>{p.x, p.y + p.height * q - 0.5f, p.width, 1});
}

}  // namespace ardel
