// Preset files: every preset read has a name and values in their ranges, and writing the
// presets and reading them again gives the same presets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/export/ExportSettings.h"
#include "framework/video/FrameSides.h"

namespace {

bool samePreset(const ardel::ExportPreset& a, const ardel::ExportPreset& b) {
    // NaN never reaches here: JSON has none, and the writer turns infinities into null.
    const auto sameNumber = [](double x, double y) { return x == y || (x != x && y != y); };
    return a.name == b.name && a.format == b.format && a.width == b.width && a.height == b.height &&
           sameNumber(a.bitrate, b.bitrate) && a.audio == b.audio && a.captions == b.captions &&
           sameNumber(a.lufs, b.lufs) && sameNumber(a.gifFps, b.gifFps);
}

bool finite(const ardel::ExportPreset& p) {
    const auto ok = [](double v) { return v - v == 0; };
    return ok(p.bitrate) && ok(p.lufs) && ok(p.gifFps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto presets = ardel::parseUserPresets(std::string_view(reinterpret_cast<const char*>(data), size));
    bool allFinite = true;
    for (const ardel::ExportPreset& p : presets) {
        if (p.name.isEmpty() || p.builtIn || p.format < 0 || p.format > 8 || p.captions < 0 || p.captions > 2 ||
            p.width < 0 || p.width > morvel::kMaxStillSide || p.height < 0 || p.height > morvel::kMaxStillSide)
            std::abort();
        allFinite = allFinite && finite(p);
    }
    if (!allFinite)
        return 0;
    const auto back = ardel::parseUserPresets(ardel::userPresetsJson(presets).toStringView());
    if (back.size() != presets.size())
        std::abort();
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (!samePreset(presets[i], back[i]))
            std::abort();
    return 0;
}
