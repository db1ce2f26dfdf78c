// The icon painter. Every coordinate is a fraction (a, b) of the icon's square of side S; line
// widths are pixels unless written with S, so thin icons stay crisp at any size.
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "app/ui/Theme.h"

namespace ardel::theme {

namespace {

using morvel::Colour;
using morvel::Graphics;
using morvel::Path;
using morvel::PathStroke;
using morvel::Point;
using morvel::Rectangle;

// A point in the icon's unit square: {0, 0} is the top left, {1, 1} the bottom right, and b grows
// downwards. Some cases below reuse it as a plain pair of numbers.
struct F {
    float a, b;
};

// Turns fractions into pixels for the drawing calls. It holds the Graphics by reference, so it
// must not outlive it, and it draws in whatever colour and font are current there.
class Canvas {
public:
    // The shorter side sets the square and the spare length is split evenly: a 40 x 24 rectangle
    // at (10, 20) gives a side of 24 with its corner at (18, 20).
    Canvas(Graphics& g, Rectangle<float> r) : g_(g), s_(std::fmin(r.width, r.height)) {
        x0_ = r.x + (r.width - s_) * 0.5f;
        y0_ = r.y + (r.height - s_) * 0.5f;
    }

    float side() const { return s_; }
    Point<float> at(F f) const { return {x0_ + f.a * s_, y0_ + f.b * s_}; }
    // Takes a top-left corner, not a centre; callers that think in centres subtract half the size
    // themselves.
    Rectangle<float> box(F f, float w, float h) const { return {x0_ + f.a * s_, y0_ + f.b * s_, w * s_, h * s_}; }

    // The ends are fractions but the width t is in pixels, as in the other outline helpers.
    void line(F from, F to, float t) {
        const Point<float> p = at(from), q = at(to);
        g_.drawLine(p.x, p.y, q.x, q.y, t);
    }
    void tri(F p1, F p2, F p3) {
        Path path;
        path.addTriangle(at(p1), at(p2), at(p3));
        g_.fillPath(path);
    }
    void rect(F f, float w, float h) { g_.fillRect(box(f, w, h)); }
    void rectOutline(F f, float w, float h, float t) { g_.drawRect(box(f, w, h), t); }
    void ellipse(F f, float w, float h) { g_.fillEllipse(box(f, w, h)); }
    void ellipseOutline(F f, float w, float h, float t) { g_.drawEllipse(box(f, w, h), t); }
    // Corners in pixels: callers that scale them pass c·S.
    void rounded(F f, float w, float h, float corner) { g_.fillRoundedRectangle(box(f, w, h), corner); }
    void roundedOutline(F f, float w, float h, float corner, float t) {
        g_.drawRoundedRectangle(box(f, w, h), corner, t);
    }
    // An open result can be continued: several icons start with one or two points here and add
    // curves with quad before stroking. Closing matters for strokes, which would otherwise lack
    // the last edge.
    Path poly(std::initializer_list<F> points, bool closed) const {
        Path path;
        bool first = true;
        for (const F& f : points) {
            const Point<float> p = at(f);
            if (first)
                path.startNewSubPath(p);
            else
                path.lineTo(p);
            first = false;
        }
        if (closed)
            path.closeSubPath();
        return path;
    }
    // Continues from the path's current point, so the path must already have been started, usually
    // by poly.
    void quad(Path& path, F control, F to) const { path.quadraticTo(at(control), at(to)); }
    void fill(const Path& path) { g_.fillPath(path); }
    // Mitre joins keep the corners of the small outlines pointed.
    void stroke(const Path& path, float t) { g_.strokePath(path, PathStroke(t, PathStroke::Join::mitre)); }
    // The radius is a fraction of the side, while the two angles are in radians.
    void arc(F centre, float radius, float from, float to, float t) {
        Path path;
        const Point<float> c = at(centre);
        path.addCentredArc(c.x, c.y, radius * s_, radius * s_, 0.0f, from, to, true);
        stroke(path, t);
    }
    // Sets no font itself, so an icon that wants letters of a certain size calls setFont first.
    void text(const char* literal, Rectangle<float> area) {
        g_.drawText(literal, area, morvel::Justification::centred, false);
    }
    void setFont(float height, int style) { g_.setFont(morvel::Font(height, style)); }
    // Lets the colour wheel change the current colour in the middle of an icon.
    Graphics& graphics() { return g_; }

private:
    Graphics& g_;
    float s_, x0_ = 0.0f, y0_ = 0.0f;
};

// Stays left of 0.52, which leaves the right side free for the sound wave or the mute cross.
void speakerBody(Canvas& c) {
    c.fill(
        c.poly({{0.15f, 0.38f}, {0.32f, 0.38f}, {0.52f, 0.2f}, {0.52f, 0.8f}, {0.32f, 0.62f}, {0.15f, 0.62f}}, true));
}

void lock(Canvas& c, bool closed) {
    c.rounded({0.25f, 0.45f}, 0.5f, 0.38f, 1.5f);
    Path shackle = c.poly({{0.34f, 0.45f}, {0.34f, 0.3f}}, false);
    // The control point only pulls the curve: the shackle's top lies at 0.25 x 0.3 + 0.5 x 0.08 +
    // 0.25 x 0.3 = 0.19, not at 0.08.
    c.quad(shackle, {0.5f, 0.08f}, {0.66f, 0.3f});
    // The right leg down to the body at 0.45 is what closes the lock; without it the shackle ends
    // in the air at 0.3.
    if (closed)
        shackle.lineTo(c.at({0.66f, 0.45f}));
    c.stroke(shackle, 1.3f);
}

void eye(Canvas& c) {
    // Two mirrored curves between the corners at 0.1 and 0.9 form the lids, reaching 0.31 and
    // 0.69, so the pupil from 0.4 to 0.6 sits clear of both.
    Path outline = c.poly({{0.1f, 0.5f}}, false);
    c.quad(outline, {0.5f, 0.12f}, {0.9f, 0.5f});
    c.quad(outline, {0.5f, 0.88f}, {0.1f, 0.5f});
    outline.closeSubPath();
    c.stroke(outline, 1.2f);
    c.ellipse({0.4f, 0.4f}, 0.2f, 0.2f);
}

// Also the base of the extract icon, so a change here alters both.
void lift(Canvas& c) {
    c.rectOutline({0.15f, 0.5f}, 0.7f, 0.3f, 1.3f);
    c.tri({0.5f, 0.1f}, {0.35f, 0.35f}, {0.65f, 0.35f});
}

void tee(Canvas& c) {
    c.line({0.22f, 0.22f}, {0.78f, 0.22f}, 2.0f);
    c.line({0.5f, 0.22f}, {0.5f, 0.82f}, 2.0f);
}

// The screen spans 0.18 to 0.72 in height, so its middle is 0.45; what the two monitor icons add
// is centred there, not at 0.5.
void monitorScreen(Canvas& c) {
    c.roundedOutline({0.1f, 0.18f}, 0.8f, 0.54f, 0.06f * c.side(), 1.3f);
    c.line({0.36f, 0.86f}, {0.64f, 0.86f}, 1.3f);
    c.line({0.5f, 0.72f}, {0.5f, 0.86f}, 1.3f);
}

// Shared by insert and overwrite. The triangle's tip touches the frame's top edge at 0.3.
void mediaFrame(Canvas& c) {
    c.rectOutline({0.15f, 0.3f}, 0.7f, 0.4f, 1.3f);
    c.tri({0.38f, 0.08f}, {0.62f, 0.08f}, {0.5f, 0.3f});
}

void colourWheel(Canvas& c, Colour colour) {
    const Point<float> centre = c.at({0.5f, 0.5f});
    const float radius = 0.38f * c.side();
    const auto pointAt = [&](double theta) {
        // The sine is subtracted because y grows downwards, so the angles run anticlockwise on
        // screen.
        return Point<float>{float(centre.x + std::cos(theta) * radius), float(centre.y - std::sin(theta) * radius)};
    };
    // The wedges have their own hues but take the caller's alpha, so a dimmed icon dims here too.
    const float alpha = colour.getFloatAlpha();
    for (int k = 1; k <= 6; ++k) {
        // Each wedge covers 60 degrees: k = 2 runs from 60 to 120 degrees with hue 1/6, which is
        // yellow.
        const double t0 = double(k - 1) / 6.0 * 2.0 * std::numbers::pi, t1 = double(k) / 6.0 * 2.0 * std::numbers::pi;
        Path wedge;
        wedge.startNewSubPath(centre);
        wedge.lineTo(pointAt(t0));
        // The extra point halfway along the rim makes the edge twelve chords instead of six, so it
        // dips about 3 % inside the circle rather than 13 %.
        wedge.lineTo(pointAt((t0 + t1) * 0.5));
        wedge.lineTo(pointAt(t1));
        wedge.closeSubPath();
        c.graphics().setColour(Colour::fromHSV(float(k - 1) / 6.0f, 0.65f, 0.95f, 1.0f).withAlpha(alpha));
        c.fill(wedge);
    }
    // Needed for the ring, and it also leaves the caller's colour current on the Graphics, as
    // drawIcon promises.
    c.graphics().setColour(colour);
    c.ellipseOutline({0.12f, 0.12f}, 0.76f, 0.76f, 1.0f);
}

// A four-pointed star with concave sides: quadratic curves through the centre as control.
void sparkle(Canvas& c, F centre, float r) {
    // As control point, the centre pulls each side inwards: with r = 0.34, the middle of a side
    // lies 0.085 from the centre on each axis, where a straight side would lie at 0.17.
    const Point<float> m = c.at(centre);
    Path star = c.poly({{centre.a, centre.b - r}}, false);
    // The last target is the top point again, so the fourth side is curved as well before the path
    // is closed.
    for (const F to :
         {F{centre.a + r, centre.b}, F{centre.a, centre.b + r}, F{centre.a - r, centre.b}, F{centre.a, centre.b - r}})
        star.quadraticTo(m, c.at(to));
    star.closeSubPath();
    c.fill(star);
}

// Expects the colour to be current on the Graphics already; the parameter serves only the colour
// wheel, which has to restore it. There is no default case, so a new Icon value needs its own case
// here to be drawn.
void draw(Canvas& c, Icon icon, Colour colour) {
    // Corner radii, font heights and a few stroke widths are given in pixels, so those meant to
    // grow with the icon are multiplied by this.
    const float s = c.side();
    switch (icon) {
        case Icon::selection:
            c.fill(c.poly({{0.3f, 0.12f},
                           {0.3f, 0.82f},
                           {0.46f, 0.66f},
                           {0.58f, 0.9f},
                           {0.68f, 0.85f},
                           {0.56f, 0.62f},
                           {0.78f, 0.62f}},
                          true));
            break;
        case Icon::rippleEdit:
            c.line({0.5f, 0.15f}, {0.5f, 0.85f}, 1.6f);
            c.tri({0.15f, 0.5f}, {0.42f, 0.3f}, {0.42f, 0.7f});
            c.line({0.58f, 0.3f}, {0.85f, 0.3f}, 1.3f);
            c.line({0.58f, 0.7f}, {0.85f, 0.7f}, 1.3f);
            c.line({0.85f, 0.3f}, {0.85f, 0.7f}, 1.3f);
            break;
        case Icon::rollingEdit:
            c.line({0.5f, 0.15f}, {0.5f, 0.85f}, 1.6f);
            // The two arrowheads mirror each other about 0.5, so move both when changing one.
            c.tri({0.1f, 0.5f}, {0.36f, 0.32f}, {0.36f, 0.68f});
            c.tri({0.9f, 0.5f}, {0.64f, 0.32f}, {0.64f, 0.68f});
            break;
        case Icon::rateStretch:
            c.line({0.15f, 0.2f}, {0.15f, 0.8f}, 1.5f);
            c.line({0.85f, 0.2f}, {0.85f, 0.8f}, 1.5f);
            c.line({0.25f, 0.5f}, {0.75f, 0.5f}, 1.3f);
            c.tri({0.22f, 0.5f}, {0.36f, 0.38f}, {0.36f, 0.62f});
            c.tri({0.78f, 0.5f}, {0.64f, 0.38f}, {0.64f, 0.62f});
            // The x values are left edges: with a width of 0.04 the ticks are centred on 0.4, 0.5
            // and 0.6.
            for (const float x : {0.38f, 0.48f, 0.58f})
                c.rect({x, 0.24f}, 0.04f, 0.12f);
            break;
        case Icon::slide:
            c.rectOutline({0.32f, 0.3f}, 0.36f, 0.4f, 1.3f);
            c.line({0.1f, 0.5f}, {0.3f, 0.5f}, 1.3f);
            c.line({0.7f, 0.5f}, {0.9f, 0.5f}, 1.3f);
            // The tip at 0.06 lies beyond the shaft's end at 0.1, so the shaft does not blunt the
            // point.
            c.tri({0.06f, 0.5f}, {0.16f, 0.42f}, {0.16f, 0.58f});
            c.tri({0.94f, 0.5f}, {0.84f, 0.42f}, {0.84f, 0.58f});
            break;
        case Icon::razor:
            c.stroke(c.poly({{0.2f, 0.8f}, {0.62f, 0.18f}, {0.82f, 0.3f}, {0.36f, 0.86f}}, true), 1.4f);
            c.line({0.5f, 0.5f}, {0.62f, 0.58f}, 1.3f);
            break;
        case Icon::slip:
            c.line({0.25f, 0.2f}, {0.25f, 0.8f}, 1.3f);
            c.line({0.75f, 0.2f}, {0.75f, 0.8f}, 1.3f);
            c.tri({0.08f, 0.5f}, {0.2f, 0.4f}, {0.2f, 0.6f});
            c.tri({0.92f, 0.5f}, {0.8f, 0.4f}, {0.8f, 0.6f});
            c.line({0.32f, 0.5f}, {0.68f, 0.5f}, 1.3f);
            break;
        case Icon::hand:
            // The corner is half of the finger's 0.09 width, which rounds the tips fully. The
            // fingers run down into the palm, which starts at 0.45, and merge with it.
            for (const F f : {F{0.3f, 0.28f}, F{0.42f, 0.18f}, F{0.54f, 0.18f}, F{0.66f, 0.28f}})
                c.rounded(f, 0.09f, 0.4f, 0.045f * s);
            c.rounded({0.28f, 0.45f}, 0.46f, 0.38f, 0.12f * s);
            break;
        case Icon::type:
        case Icon::text:
            tee(c);
            break;
        case Icon::rectangle:
            c.rectOutline({0.2f, 0.28f}, 0.6f, 0.44f, 1.6f);
            break;
        case Icon::ellipse:
            c.ellipseOutline({0.2f, 0.26f}, 0.6f, 0.48f, 1.6f);
            break;
        case Icon::play:
            c.tri({0.3f, 0.2f}, {0.82f, 0.5f}, {0.3f, 0.8f});
            break;
        case Icon::pause:
            c.rect({0.28f, 0.22f}, 0.14f, 0.56f);
            c.rect({0.58f, 0.22f}, 0.14f, 0.56f);
            break;
        case Icon::stepBack:
            // The tip at 0.3 meets the bar's right edge, 0.22 + 0.08; stepForward is the mirror
            // image.
            c.tri({0.66f, 0.25f}, {0.3f, 0.5f}, {0.66f, 0.75f});
            c.rect({0.22f, 0.25f}, 0.08f, 0.5f);
            break;
        case Icon::stepForward:
            c.tri({0.34f, 0.25f}, {0.7f, 0.5f}, {0.34f, 0.75f});
            c.rect({0.7f, 0.25f}, 0.08f, 0.5f);
            break;
        // Mirrors goToOut about 0.5: the triangle's tip at 0.42 becomes 0.58 and the bracket at
        // 0.3 becomes 0.7.
        case Icon::goToIn:
            c.tri({0.78f, 0.25f}, {0.42f, 0.5f}, {0.78f, 0.75f});
            c.line({0.3f, 0.25f}, {0.3f, 0.75f}, 1.5f);
            c.line({0.2f, 0.25f}, {0.3f, 0.25f}, 1.5f);
            c.line({0.2f, 0.75f}, {0.3f, 0.75f}, 1.5f);
            break;
        case Icon::goToOut:
            c.tri({0.22f, 0.25f}, {0.58f, 0.5f}, {0.22f, 0.75f});
            c.line({0.7f, 0.25f}, {0.7f, 0.75f}, 1.5f);
            c.line({0.7f, 0.25f}, {0.8f, 0.25f}, 1.5f);
            c.line({0.7f, 0.75f}, {0.8f, 0.75f}, 1.5f);
            break;
        case Icon::markIn:
            c.line({0.38f, 0.2f}, {0.38f, 0.8f}, 1.8f);
            c.line({0.38f, 0.2f}, {0.62f, 0.2f}, 1.8f);
            c.line({0.38f, 0.8f}, {0.62f, 0.8f}, 1.8f);
            break;
        case Icon::markOut:
            c.line({0.62f, 0.2f}, {0.62f, 0.8f}, 1.8f);
            c.line({0.38f, 0.2f}, {0.62f, 0.2f}, 1.8f);
            c.line({0.38f, 0.8f}, {0.62f, 0.8f}, 1.8f);
            break;
        case Icon::marker:
            c.fill(c.poly({{0.3f, 0.2f}, {0.7f, 0.2f}, {0.7f, 0.62f}, {0.5f, 0.82f}, {0.3f, 0.62f}}, true));
            break;
        case Icon::insert:
            mediaFrame(c);
            c.line({0.5f, 0.3f}, {0.5f, 0.7f}, 1.3f);
            break;
        case Icon::overwrite:
            mediaFrame(c);
            c.rect({0.36f, 0.36f}, 0.28f, 0.28f);
            break;
        case Icon::lift:
            lift(c);
            break;
        case Icon::extract:
            lift(c);
            c.line({0.5f, 0.5f}, {0.5f, 0.8f}, 1.3f);
            break;
        case Icon::camera:
            // The corner here is a fixed 2 px, so it looks rounder on a small icon than on a large
            // one.
            c.roundedOutline({0.15f, 0.32f}, 0.7f, 0.46f, 2.0f, 1.3f);
            c.ellipseOutline({0.38f, 0.4f}, 0.24f, 0.24f, 1.3f);
            c.rect({0.36f, 0.24f}, 0.2f, 0.08f);
            break;
        case Icon::eye:
            eye(c);
            break;
        case Icon::eyeOff:
            // Reuses the open eye and strikes it through, so the two states line up when a button
            // switches between them.
            eye(c);
            c.line({0.15f, 0.85f}, {0.85f, 0.15f}, 1.5f);
            break;
        case Icon::lock:
            lock(c, true);
            break;
        case Icon::unlock:
            lock(c, false);
            break;
        case Icon::speaker: {
            speakerBody(c);
            Path wave = c.poly({{0.64f, 0.32f}}, false);
            // The curve bulges to x = 0.71, halfway between its ends at 0.64 and the control point
            // at 0.78.
            c.quad(wave, {0.78f, 0.5f}, {0.64f, 0.68f});
            c.stroke(wave, 1.3f);
            break;
        }
        case Icon::speakerMuted:
            speakerBody(c);
            c.line({0.62f, 0.36f}, {0.86f, 0.64f}, 1.4f);
            c.line({0.86f, 0.36f}, {0.62f, 0.64f}, 1.4f);
            break;
        case Icon::solo:
            c.text("S", c.box({0.0f, 0.0f}, 1.0f, 1.0f));
            break;
        case Icon::snap: {
            Path magnet = c.poly({{0.25f, 0.2f}, {0.25f, 0.55f}}, false);
            c.quad(magnet, {0.5f, 0.95f}, {0.75f, 0.55f});
            magnet.lineTo(c.at({0.75f, 0.2f}));
            // The width scales with the icon because the stroke is the magnet's body: at a side of
            // 24 it is about 3.1 px.
            c.stroke(magnet, 0.13f * s);
            break;
        }
        case Icon::link:
            // Corners of half the 0.28 height turn both boxes into pills; they overlap between
            // 0.46 and 0.54 to read as joined links.
            c.roundedOutline({0.12f, 0.36f}, 0.42f, 0.28f, 0.14f * s, 1.4f);
            c.roundedOutline({0.46f, 0.36f}, 0.42f, 0.28f, 0.14f * s, 1.4f);
            break;
        case Icon::wrench:
            c.line({0.25f, 0.75f}, {0.6f, 0.4f}, 2.2f);
            c.ellipseOutline({0.52f, 0.18f}, 0.3f, 0.3f, 1.6f);
            break;
        case Icon::folder:
            c.fill(c.poly({{0.1f, 0.25f}, {0.4f, 0.25f}, {0.48f, 0.33f}, {0.9f, 0.33f}, {0.9f, 0.78f}, {0.1f, 0.78f}},
                          true));
            break;
        case Icon::filmStrip:
            c.rectOutline({0.18f, 0.2f}, 0.64f, 0.6f, 1.3f);
            // The holes keep 0.04 from the strip's left and right edges: 0.18 to 0.22, and 0.78 to
            // 0.82.
            for (const float y : {0.25f, 0.39f, 0.53f, 0.67f}) {
                c.rect({0.22f, y}, 0.06f, 0.06f);
                c.rect({0.72f, y}, 0.06f, 0.06f);
            }
            break;
        case Icon::waveform: {
            // Each pair is a bar's left edge and its half height, not a point: {0.2, 0.15} spans
            // 0.35 to 0.65 around the middle line.
            const F bars[] = {{0.2f, 0.15f}, {0.33f, 0.39f}, {0.46f, 0.63f}, {0.59f, 0.27f}, {0.72f, 0.51f}};
            for (const F bar : bars)
                c.rect({bar.a, 0.5f - bar.b}, 0.07f, 2.0f * bar.b);
            break;
        }
        case Icon::picture:
            c.rectOutline({0.15f, 0.2f}, 0.7f, 0.6f, 1.3f);
            c.tri({0.2f, 0.75f}, {0.42f, 0.45f}, {0.62f, 0.75f});
            c.ellipse({0.6f, 0.3f}, 0.12f, 0.12f);
            break;
        case Icon::plus:
            c.line({0.5f, 0.22f}, {0.5f, 0.78f}, 1.6f);
            c.line({0.22f, 0.5f}, {0.78f, 0.5f}, 1.6f);
            break;
        case Icon::trash:
            c.rectOutline({0.28f, 0.32f}, 0.44f, 0.5f, 1.3f);
            c.line({0.2f, 0.28f}, {0.8f, 0.28f}, 1.4f);
            c.line({0.42f, 0.18f}, {0.58f, 0.18f}, 1.4f);
            break;
        case Icon::list:
            for (const float y : {0.26f, 0.46f, 0.66f})
                c.rect({0.2f, y}, 0.6f, 0.08f);
            break;
        case Icon::grid:
            // Cells of 0.26 starting at 0.2 and 0.52 leave a gap of 0.06 and fill 0.2 to 0.78.
            for (const F f : {F{0.2f, 0.2f}, F{0.2f, 0.52f}, F{0.52f, 0.2f}, F{0.52f, 0.52f}})
                c.rect(f, 0.26f, 0.26f);
            break;
        case Icon::stopwatch:
            c.ellipseOutline({0.2f, 0.25f}, 0.6f, 0.6f, 1.3f);
            // The hand starts at 0.55, the dial's centre (0.25 + 0.3), not at the centre of the
            // square.
            c.line({0.5f, 0.55f}, {0.5f, 0.36f}, 1.3f);
            c.rect({0.44f, 0.12f}, 0.12f, 0.08f);
            break;
        case Icon::fx:
            // The height follows the side so the letters keep their proportion to the square: a
            // side of 20 gives 12.4.
            c.setFont(0.62f * s, morvel::Font::bold | morvel::Font::italic);
            c.text("fx", c.box({0.0f, 0.0f}, 1.0f, 1.0f));
            break;
        case Icon::reset:
            c.arc({0.5f, 0.52f}, 0.28f, -2.2f, 2.0f, 1.4f);
            c.tri({0.2f, 0.22f}, {0.38f, 0.36f}, {0.2f, 0.42f});
            break;
        case Icon::newItem:
            c.rectOutline({0.2f, 0.15f}, 0.5f, 0.65f, 1.3f);
            c.line({0.72f, 0.6f}, {0.72f, 0.9f}, 1.4f);
            c.line({0.57f, 0.75f}, {0.87f, 0.75f}, 1.4f);
            break;
        case Icon::search:
            c.ellipseOutline({0.18f, 0.18f}, 0.45f, 0.45f, 1.4f);
            // The handle starts just inside the lens rim, which crosses the diagonal at about
            // 0.564, so no gap shows between them.
            c.line({0.55f, 0.55f}, {0.82f, 0.82f}, 1.8f);
            break;
        case Icon::loop: {
            Path outline;
            const Rectangle<float> r = c.box({0.15f, 0.3f}, 0.7f, 0.4f);
            // Radii of half the 0.4 height give a track with half-round ends; the arrow's tip lies
            // on its top edge at 0.3.
            outline.addRoundedRectangle(r.x, r.y, r.width, r.height, 0.2f * s, 0.2f * s);
            c.stroke(outline, 1.3f);
            c.tri({0.6f, 0.2f}, {0.72f, 0.3f}, {0.6f, 0.4f});
            break;
        }
        // The same triangle as disclosureClosed turned a quarter, 0.5 across and 0.28 deep, so
        // toggling does not change its size.
        case Icon::disclosureOpen:
            c.tri({0.25f, 0.38f}, {0.75f, 0.38f}, {0.5f, 0.66f});
            break;
        case Icon::disclosureClosed:
            c.tri({0.38f, 0.25f}, {0.66f, 0.5f}, {0.38f, 0.75f});
            break;
        case Icon::keyframe:
            c.fill(c.poly({{0.5f, 0.18f}, {0.82f, 0.5f}, {0.5f, 0.82f}, {0.18f, 0.5f}}, true));
            break;
        case Icon::previous:
            c.tri({0.65f, 0.25f}, {0.3f, 0.5f}, {0.65f, 0.75f});
            break;
        case Icon::next:
            c.tri({0.35f, 0.25f}, {0.7f, 0.5f}, {0.35f, 0.75f});
            break;
        case Icon::microphone:
            c.rounded({0.38f, 0.12f}, 0.24f, 0.44f, 0.12f * s);
            // The angles are centred on pi and the stand starts at 0.42 + 0.22 = 0.64, the lowest
            // point of the circle, so the cradle rests on it.
            c.arc({0.5f, 0.42f}, 0.22f, 1.75f, 4.53f, 1.3f);
            c.line({0.5f, 0.64f}, {0.5f, 0.82f}, 1.3f);
            c.line({0.36f, 0.84f}, {0.64f, 0.84f}, 1.3f);
            break;
        case Icon::safeMargins:
            c.rectOutline({0.1f, 0.2f}, 0.8f, 0.6f, 1.2f);
            c.rectOutline({0.24f, 0.32f}, 0.52f, 0.36f, 1.0f);
            break;
        case Icon::corners:
            for (const F corner : {F{0.16f, 0.16f}, F{0.84f, 0.16f}, F{0.16f, 0.84f}, F{0.84f, 0.84f}}) {
                // Picks the sign that points both arms inwards: from 0.16 an arm runs to 0.38,
                // from 0.84 to 0.62.
                const float inX = corner.a < 0.5f ? 0.22f : -0.22f, inY = corner.b < 0.5f ? 0.22f : -0.22f;
                c.line(corner, {corner.a + inX, corner.b}, 1.4f);
                c.line(corner, {corner.a, corner.b + inY}, 1.4f);
            }
            break;
        case Icon::sourceMonitor:
            monitorScreen(c);
            // The tiles span 0.38 to 0.52, centred on the screen's middle at 0.45.
            for (const float x : {0.24f, 0.44f, 0.64f})
                c.rect({x, 0.38f}, 0.12f, 0.14f);
            break;
        case Icon::programMonitor:
            monitorScreen(c);
            c.tri({0.42f, 0.31f}, {0.62f, 0.45f}, {0.42f, 0.59f});
            break;
        case Icon::effectControls: {
            // Each pair is a knob's centre, so half of its 0.16 size is subtracted: {0.62, 0.26}
            // gives a box at {0.54, 0.18}.
            const F rows[] = {{0.62f, 0.26f}, {0.34f, 0.5f}, {0.52f, 0.74f}};
            for (const F knob : rows) {
                c.line({0.12f, knob.b}, {0.88f, knob.b}, 1.2f);
                c.ellipse({knob.a - 0.08f, knob.b - 0.08f}, 0.16f, 0.16f);
            }
            break;
        }
        case Icon::scopes:
            c.rectOutline({0.1f, 0.16f}, 0.8f, 0.68f, 1.2f);
            c.stroke(c.poly({{0.16f, 0.68f}, {0.32f, 0.4f}, {0.48f, 0.58f}, {0.64f, 0.28f}, {0.84f, 0.5f}}, false),
                     1.3f);
            break;
        case Icon::mixer: {
            // The first number places the fader's track and the second the middle of its handle,
            // which is 0.18 wide and 0.1 high.
            const F faders[] = {{0.26f, 0.36f}, {0.5f, 0.62f}, {0.74f, 0.46f}};
            for (const F fader : faders) {
                c.line({fader.a, 0.12f}, {fader.a, 0.88f}, 1.2f);
                c.rect({fader.a - 0.09f, fader.b - 0.05f}, 0.18f, 0.1f);
            }
            break;
        }
        case Icon::history:
            c.arc({0.52f, 0.52f}, 0.32f, -2.4f, 2.6f, 1.3f);
            c.tri({0.12f, 0.26f}, {0.32f, 0.3f}, {0.18f, 0.46f});
            // Both hands start at the centre of the arc, so move them along with it.
            c.line({0.52f, 0.52f}, {0.52f, 0.32f}, 1.3f);
            c.line({0.52f, 0.52f}, {0.66f, 0.6f}, 1.3f);
            break;
        case Icon::exportTray:
            c.stroke(
                c.poly({{0.3f, 0.42f}, {0.16f, 0.42f}, {0.16f, 0.86f}, {0.84f, 0.86f}, {0.84f, 0.42f}, {0.7f, 0.42f}},
                       false),
                1.3f);
            // The shaft stops at 0.2, inside the arrowhead that spans 0.1 to 0.3, and so stays
            // hidden behind the tip.
            c.line({0.5f, 0.66f}, {0.5f, 0.2f}, 1.4f);
            c.tri({0.34f, 0.3f}, {0.5f, 0.1f}, {0.66f, 0.3f});
            break;
        case Icon::captions: {
            // The letters are centred in the same box as the outline; keep the two sets of numbers
            // equal.
            const Rectangle<float> r = c.box({0.08f, 0.2f}, 0.84f, 0.6f);
            c.roundedOutline({0.08f, 0.2f}, 0.84f, 0.6f, 0.08f * s, 1.3f);
            c.setFont(0.36f * s, morvel::Font::bold);
            c.text("CC", r);
            break;
        }
        case Icon::colourWheel:
            colourWheel(c, colour);
            break;
        case Icon::sparkles:
            sparkle(c, {0.42f, 0.56f}, 0.34f);
            sparkle(c, {0.76f, 0.22f}, 0.16f);
            break;
        case Icon::timeline:
            // The upper bar ends at 0.56, short of the vertical line at 0.62, while the lower one
            // runs from 0.34 to 0.9 and crosses it.
            c.rounded({0.1f, 0.28f}, 0.46f, 0.16f, 0.03f * s);
            c.rounded({0.34f, 0.56f}, 0.56f, 0.16f, 0.03f * s);
            c.line({0.62f, 0.12f}, {0.62f, 0.88f}, 1.2f);
            break;
        case Icon::pen:
            c.stroke(c.poly({{0.5f, 0.14f}, {0.78f, 0.5f}, {0.62f, 0.86f}, {0.38f, 0.86f}, {0.22f, 0.5f}}, true), 1.5f);
            c.line({0.5f, 0.14f}, {0.5f, 0.5f}, 1.2f);
            c.ellipse({0.44f, 0.52f}, 0.12f, 0.12f);
            break;
        case Icon::trackSelectForward:
            c.line({0.12f, 0.28f}, {0.3f, 0.28f}, 1.3f);
            c.line({0.12f, 0.72f}, {0.3f, 0.72f}, 1.3f);
            c.line({0.12f, 0.28f}, {0.12f, 0.72f}, 1.3f);
            // The gap from 0.3 to 0.4 breaks the top and bottom edges into dashes, and the right
            // side stays open for the arrow.
            c.line({0.4f, 0.28f}, {0.52f, 0.28f}, 1.3f);
            c.line({0.4f, 0.72f}, {0.52f, 0.72f}, 1.3f);
            c.line({0.3f, 0.5f}, {0.68f, 0.5f}, 1.6f);
            c.tri({0.92f, 0.5f}, {0.64f, 0.3f}, {0.64f, 0.7f});
            break;
    }
}

}  // namespace

void drawIcon(Graphics& g, Icon icon, Rectangle<float> r, Colour colour) {
    // Set before the range check, so the colour is current on the Graphics even when nothing is
    // drawn.
    g.setColour(colour);
    // A scoped enum can hold any number of its underlying type, for example one cast from a table.
    // The check relies on kIconCount, so raise it together with the enum and the switch, or the
    // new icon is turned away here.
    if (std::int32_t(icon) < 0 || std::int32_t(icon) >= kIconCount)
        return;
    Canvas canvas(g, r);
    draw(canvas, icon, colour);
}

}  // namespace ardel::theme
