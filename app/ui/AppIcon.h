#pragma once
// The application icon: found beside the program, scaled once, and drawn into a rectangle;
// where no icon file decodes, a drawn tile with two slanted blades stands in.
#include <vector>

#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/image/Image.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/system/File.h"

namespace ardel {

// The files tried, in order, for a program at `bundle` (the executable here): inside a
// bundle's resources, beside the program, in the resources folder above it, and in the
// installed data folder <prefix>/share/ardel of a program installed as <prefix>/bin/ardel.
std::vector<morvel::File> appIconCandidates(const morvel::File& bundle);

// The first candidate of the running program that is a file and decodes, scaled to
// size x size; an empty image when none does.
morvel::Image loadAppIcon(int size);
// The same over the candidates of `bundle`.
morvel::Image loadAppIconFor(const morvel::File& bundle, int size);

// The icon scaled into r, or the drawn tile when the icon is empty.
void paintAppIcon(morvel::Graphics& g, const morvel::Image& icon, morvel::Rectangle<float> r);

// The dark card behind the splash and the About window: a soft shadow 4 px down, a diagonal
// gradient, a slanted light band and a faint border. No text and no icon.
void paintBrandCard(morvel::Graphics& g, morvel::Rectangle<float> r, float radius);

}  // namespace ardel
