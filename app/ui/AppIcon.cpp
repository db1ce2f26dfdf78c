/*
 * Finds and decodes the application picture, and draws it, its substitute and the brand card. A
 * load walks the candidates in order and gives back an empty image when nothing decodes;
 * paintAppIcon takes that empty image as the sign to draw the tile, so the result of a load can be
 * passed on unchecked. The painters keep nothing between calls.
 */
#include "app/ui/AppIcon.h"

#include <algorithm>

#include "framework/imageformats/ImageFileFormat.h"

namespace ardel {

namespace {

using morvel::Colour;
using morvel::ColourGradient;
using morvel::Path;
using morvel::Point;

constexpr const char* kIconFileName = "icon_1024.png";

void fillGradient(morvel::Graphics& g, const Path& shape, Colour from, Point<float> a, Colour to, Point<float> b) {
    g.setGradientFill(ColourGradient(from, a, to, b, false));
    g.fillPath(shape);
}

Path quadrilateral(Point<float> p1, Point<float> p2, Point<float> p3, Point<float> p4) {
    Path path;
    path.addQuadrilateral(p1, p2, p3, p4);
    return path;
}

void paintSubstituteTile(morvel::Graphics& g, morvel::Rectangle<float> r) {
    // The tile stays centred with 14 pixels free on each side: a width of 256 gives 228. Under 28
    // pixels it shrinks to zero instead of turning negative.
    const float w1 = std::max(r.width - 28.0f, 0.0f), h1 = std::max(r.height - 28.0f, 0.0f);
    const float x1 = r.x + (r.width - w1) / 2.0f, y1 = r.y + (r.height - h1) / 2.0f;
    Path tile;
    tile.addRoundedRectangle(x1, y1, w1, h1, 28.0f, 28.0f);
    fillGradient(g, tile, Colour(0xff262c44), {x1, y1}, Colour(0xff0c0d14), {x1 + w1, y1 + h1});

    // In a tile 228 square the blades' box is 192 wide and 168 high; b is its bottom edge.
    const float l = std::max(w1 - 36.0f, 0.0f), ix = x1 + (w1 - l) / 2.0f;
    const float o = std::max(h1 - 60.0f, 0.0f), iy = y1 + (h1 - o) / 2.0f, b = iy + o;
    fillGradient(g, quadrilateral({ix, iy}, {ix + 0.58f * l, iy}, {ix + 0.40f * l, b}, {ix, b}), Colour(0xff2d8ceb),
                 {ix, iy}, Colour(0xff3cdce6), {ix + 0.5f * l, b});
    // Both blades lean left by 0.18 l from top to bottom (0.58 to 0.40 and 0.66 to 0.48), so their
    // facing edges stay parallel.
    fillGradient(g,
                 quadrilateral({ix + 0.66f * l + 6.0f, iy + 6.0f}, {ix + l + 6.0f, iy + 6.0f},
                               {ix + l + 6.0f, b + 6.0f}, {ix + 0.48f * l + 6.0f, b + 6.0f}),
                 Colour(0xff965af0), {ix + 0.5f * l, iy}, Colour(0xfff050aa), {ix + l, b});
    g.setColour(Colour(0xffffffff));
    g.drawLine(ix + 0.66f * l, iy - 10.0f, ix + 0.42f * l, b + 10.0f, 2.0f);
}

}  // namespace

std::vector<morvel::File> appIconCandidates(const morvel::File& bundle) {
    const morvel::File folder = bundle.getParentDirectory();
    const morvel::File above = folder.getParentDirectory();
    return {bundle.getChildFile("Contents/Resources").getChildFile(kIconFileName), folder.getChildFile(kIconFileName),
            above.getChildFile("resources").getChildFile(kIconFileName),
            above.getChildFile("share/ardel").getChildFile(kIconFileName)};
}

morvel::Image loadAppIconFor(const morvel::File& bundle, int size) {
    if (size <= 0)
        return {};
    for (const morvel::File& candidate : appIconCandidates(bundle)) {
        if (!candidate.existsAsFile())
            continue;
        // A file that exists but does not decode does not end the search.
        const morvel::Image image = morvel::ImageFileFormat::loadFrom(candidate);
        if (image.isValid())
            return image.rescaled(size, size, morvel::Image::lanczos3);
    }
    return {};
}

morvel::Image loadAppIcon(int size) {
    return loadAppIconFor(morvel::File::getSpecialLocation(morvel::File::appBundle), size);
}

void paintAppIcon(morvel::Graphics& g, const morvel::Image& icon, morvel::Rectangle<float> r) {
    if (icon.isNull()) {
        paintSubstituteTile(g, r);
        return;
    }
    g.drawImage(icon, r, {0, 0, icon.getWidth(), icon.getHeight()});
}

void paintBrandCard(morvel::Graphics& g, morvel::Rectangle<float> r, float radius) {
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    g.setColour(Colour(0x0e000000));
    // The layers overlap, so the shadow is darkest near the card and thins outwards. The last one,
    // k = 7, reaches 7 pixels past the sides, 3 above and 11 below.
    for (int k = 0; k < 8; ++k) {
        const float f = float(k);
        g.fillRoundedRectangle({x - f, y - f + 4.0f, w + 2.0f * f, h + 2.0f * f}, radius + f);
    }
    Path card;
    card.addRoundedRectangle(x, y, w, h, radius, radius);
    fillGradient(g, card, Colour(0xff252b42), {x, y}, Colour(0xff0c0d14), {x + w, y + h});

    // The band and its line overshoot the card by 10 pixels at top and bottom; the clip cuts them
    // to the rounded shape, and the restore keeps it from reaching the border and the caller's
    // drawing.
    g.saveState();
    g.reduceClipRegion(card);
    const float d = x + 0.62f * w;
    fillGradient(
        g,
        quadrilateral({d, y - 10.0f}, {d + 70.0f, y - 10.0f}, {d - 60.0f, y + h + 10.0f}, {d - 130.0f, y + h + 10.0f}),
        Colour(0x1a5ab4ff), {d, y}, Colour(0x00c456d0), {d - 100.0f, y + h});
    g.setColour(Colour(0x16ffffff));
    g.drawLine(d + 35.0f, y - 10.0f, d - 95.0f, y + h + 10.0f, 1.0f);
    g.restoreState();

    // Half a pixel in on each side, so that the 1 pixel stroke, centred on its outline, stays
    // within the card.
    const float w2 = std::max(w - 1.0f, 0.0f), h2 = std::max(h - 1.0f, 0.0f);
    g.setColour(Colour(0x2affffff));
    g.drawRoundedRectangle({x + (w - w2) / 2.0f, y + (h - h2) / 2.0f, w2, h2}, radius, 1.0f);
}

}  // namespace ardel
