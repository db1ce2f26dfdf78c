#pragma once
// Pictures of the interface tests judged by ImageMagick: PSNR between two files and against a
// golden kept in tests/data/ui, and the share of pixels differing from a golden anywhere. With
// ARDEL_GOLDEN_DUMP set to a folder, every picture compared with a golden is also written there
// as PNG (to make or review the goldens).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "framework/imageformats/ImageFileFormat.h"
#include "framework/system/File.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/support/TestSupport.h"

namespace uitest {

using widgettest::writePpm;

// ImageMagick's PSNR in dB of two pictures (infinity when equal, -1 when it cannot compare).
inline double psnrOf(const std::filesystem::path& a, const std::filesystem::path& b) {
    const auto result = ardel::test::run({"compare", "-metric", "PSNR", a.string(), b.string(), "null:"}, {}, true);
    if (result.output.rfind("inf", 0) == 0)
        return std::numeric_limits<double>::infinity();
    try {
        return std::stod(result.output);
    } catch (...) {
        ADD_FAILURE() << "compare: " << result.output;
        return -1.0;
    }
}

inline std::filesystem::path golden(const std::string& name) {
    return ardel::test::dataDir() / "ui" / name;
}

// With ARDEL_GOLDEN_DUMP set, the picture is written there under the name.
inline void dump(const morvel::Image& picture, const std::string& name) {
    if (const char* folder = std::getenv("ARDEL_GOLDEN_DUMP"); folder != nullptr && *folder != '\0')
        morvel::ImageFileFormat::saveTo(picture, morvel::File(std::string(folder) + "/" + name));
}

// The picture (flattened onto opaque black by PPM's lack of alpha) against the golden of that name.
inline double psnrAgainstGolden(const morvel::Image& picture, const std::string& name) {
    dump(picture, name);
    ardel::test::TempDir dir;
    writePpm(picture, dir / "ours.ppm");
    return psnrOf(dir / "ours.ppm", golden(name));
}

// The fraction of the picture's pixels (flattened as above) that differ by more than 2 % from
// the golden at that path, by ImageMagick's count; 1 when it cannot compare.
inline double differingFromGolden(const morvel::Image& picture, const std::filesystem::path& golden) {
    dump(picture, golden.filename().string());
    ardel::test::TempDir dir;
    writePpm(picture, dir.path() / "ours.ppm");
    const auto result = ardel::test::run(
        {"compare", "-metric", "AE", "-fuzz", "2%", (dir.path() / "ours.ppm").string(), golden.string(), "null:"}, {},
        true);
    try {
        return std::stod(result.output) / double(picture.getWidth() * picture.getHeight());
    } catch (...) {
        ADD_FAILURE() << "compare: " << result.output;
        return 1.0;
    }
}

}  // namespace uitest
