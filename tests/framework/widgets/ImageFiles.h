#pragma once
// Images of the widget tests written for ImageMagick to judge: binary PPM, opaque RGB.
#include <filesystem>
#include <fstream>

#include "framework/graphics/image/Image.h"

namespace widgettest {

inline void writePpm(const morvel::Image& image, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.getWidth() << " " << image.getHeight() << "\n255\n";
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            const morvel::Colour c = image.getPixelAt(x, y);
            const char rgb[3] = {char(c.getRed()), char(c.getGreen()), char(c.getBlue())};
            out.write(rgb, 3);
        }
}

}  // namespace widgettest
