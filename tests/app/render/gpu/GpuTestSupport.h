#pragma once
// What the GPU compositor's tests share: ImageMagick's `compare` as the judge of two frames,
// and small scenes built from stills and colour mattes.
#include <gtest/gtest.h>

#include <string>

#include "app/render/gpu/GpuCompositor.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/analysis/AnalysisTestSupport.h"
#include "tests/app/render/cpu/CompositorTestSupport.h"
#include "tests/framework/metal/MetalTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::test {

// ImageMagick's verdict on two frames of one size: the peak absolute error in 8-bit levels
// (PAE), the PSNR in dB (infinite for equal frames) and the count of differing pixels (AE).
struct Verdict {
    double peakLevels = 1e9;
    double psnr = 0;
    long differing = -1;
};

inline double normalisedMetric(const std::string& output) {
    // "1234 (0.0188)": the normalised value is in parentheses; "0" or "inf" stand alone.
    const auto open = output.find('(');
    if (open != std::string::npos)
        return std::stod(output.substr(open + 1));
    return output.find("inf") != std::string::npos ? 1e9 : std::stod(output);
}

inline Verdict compareFrames(const morvel::Image& a, const morvel::Image& b) {
    Verdict v;
    if (a.isNull() || b.isNull() || a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return v;
    const TempDir dir;
    const std::string pa = (dir / "a.png").string(), pb = (dir / "b.png").string();
    if (!morvel::ImageFileFormat::saveTo(a, morvel::File(pa)) || !morvel::ImageFileFormat::saveTo(b, morvel::File(pb)))
        return v;
    const auto metric = [&](const char* name) { return run({"compare", "-metric", name, pa, pb, "null:"}, {}, true); };
    v.peakLevels = normalisedMetric(metric("PAE").output) * 255;
    v.psnr = normalisedMetric(metric("PSNR").output);
    v.differing = std::stol(metric("AE").output);
    return v;
}

inline void PrintTo(const Verdict& v, std::ostream* os) {
    *os << "PAE " << v.peakLevels << " levels, PSNR " << v.psnr << " dB, AE " << v.differing;
}

inline Clip colourMatte(std::int32_t id, std::uint32_t colour, std::int64_t start = 0, std::int64_t dur = 60) {
    Clip c = clipOf(id, ClipKind::colour, start, dur);
    c.colour = colour;
    return c;
}

inline Clip stillClip(std::int32_t id, std::int32_t media, std::int64_t start = 0, std::int64_t dur = 60) {
    return clipOf(id, ClipKind::video, start, dur, media);
}

inline void setOpacity(Clip& clip, double percent, int blendMode = 0) {
    Effect& o = *clip.findEffect(EffectType::opacity);
    o.params[OpacityParam::opacity].value = percent;
    o.params[OpacityParam::blendMode].value = blendMode;
}

// Two pictures ImageMagick draws, as stills 1 and 2 of the media.
inline void addTwoStills(FakeMedia& media, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    media.addStill(1, magick({"-size", size, "plasma:", "-seed", "7"}, width, height));
    media.addStill(2, magick({"rose:", "-resize", size + "!"}, width, height));
}

}  // namespace ardel::test
