// The GPU's "Gaussian Blur" against scipy's Gaussian of the sigma its amount names (the
// variance of the CPU's three box passes), in 8-bit and half-float frames, amount by amount.
// The CPU compositor's integer box passes lie further from that Gaussian (their shape and the
// dropped fractions: 6 levels at amount 10 on this picture, 25 at 200), so the GPU is held to
// the CPU's result within the CPU's own distance from the Gaussian and one level more.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/render/cpu/Compositor.h"
#include "app/render/gpu/GpuCompositor.h"
#include "tests/app/render/RenderTestSupport.h"
#include "tests/app/render/gpu/GpuTestSupport.h"

namespace ardel {
namespace {

constexpr int kW = 320, kH = 180;

struct Distance {
    double peak = 1e9, mean = 1e9;
};

// Peak and mean level distance of each candidate from the Gaussian of `source`.
std::vector<Distance> fromGaussian(const morvel::Image& source, double sigma, int radius,
                                   const std::vector<const morvel::Image*>& candidates) {
    std::string bytes = test::pixelBytes(source);
    for (const morvel::Image* c : candidates)
        bytes += test::pixelBytes(*c);
    char sigmaText[32];
    std::snprintf(sigmaText, sizeof sigmaText, "%.9g", sigma);
    const auto model = test::run({test::kPython, test::renderScript("gpu/gaussian.py").string(), std::to_string(kW),
                                  std::to_string(kH), sigmaText, std::to_string(radius)},
                                 bytes);
    std::vector<Distance> out(candidates.size());
    EXPECT_EQ(model.exitCode, 0) << model.output;
    std::size_t at = 0;
    for (Distance& d : out) {
        int used = 0;
        if (std::sscanf(model.output.c_str() + at, "%lf %lf\n%n", &d.peak, &d.mean, &used) != 2)
            break;
        at += std::size_t(used);
    }
    return out;
}

TEST(GaussianBlur, GpuFollowsTheGaussianItsAmountNames) {
    REQUIRE_GPU();
    ASSERT_TRUE(test::havePythonModules({"numpy", "scipy"}));
    ASSERT_TRUE(test::haveProgram("compare"));
    const std::string size = std::to_string(kW) + "x" + std::to_string(kH) + "!";
    const morvel::Image picture = test::magick({"rose:", "-resize", size}, kW, kH);
    test::FakeMedia media;
    media.addStill(1, picture);
    // Amount, then the three box passes' radius r and the Gaussian of their variance r (r + 1).
    const struct {
        double amount;
        int r, radius;
    } cases[] = {{1, 1, 5}, {4, 1, 5}, {10, 3, 11}, {17, 5, 17}, {40, 12, 38}, {90, 26, 80}, {200, 58, 175}};
    for (const bool halfFloat : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "amount " << c.amount << (halfFloat ? " half float" : ""));
            Sequence s = test::sequenceOf(kW, kH);
            s.highPrecision = halfFloat;
            Clip clip = test::stillClip(1, 1);
            Effect blur = Effect::make(EffectType::gaussianBlur);
            blur.params[GaussianBlurParam::blurriness].value = c.amount;
            clip.effects.push_back(blur);
            s.video[0].clips = {clip};
            Compositor cpu(media);
            GpuCompositor gpu(media);
            ASSERT_TRUE(gpu.isReady()) << gpu.lastError().toStdString();
            const morvel::Image ours = gpu.render(s, 10, kW, kH);
            const morvel::Image theirs = cpu.render(s, 10, kW, kH, 256);
            ASSERT_FALSE(ours.isNull());
            const double sigma = std::sqrt(double(c.r) * (c.r + 1));
            const auto d = fromGaussian(picture, sigma, c.radius, {&ours, &theirs});
            const test::Verdict v = test::compareFrames(ours, theirs);
            std::printf("amount %5.1f  gpu %.2f (%.2f)  cpu %.2f (%.2f)  gpu-cpu %s\n", c.amount, d[0].peak, d[0].mean,
                        d[1].peak, d[1].mean, testing::PrintToString(v).c_str());
            EXPECT_LE(d[0].peak, 2.0);
            EXPECT_LE(v.peakLevels, d[1].peak + 1) << testing::PrintToString(v);
        }
}

}  // namespace
}  // namespace ardel
