// The GPU's "Gaussian Blur" against scipy's Gaussian of the sigma its amount names (the
// variance of the CPU's three box passes), in 8-bit and half-float frames, amount by amount.
// The CPU compositor's integer box passes lie further from that Gaussian (their shape and the
// dropped fractions: 6 levels at amount 10 on this picture, 25 at 200), so the GPU is held to
// the CPU's result within the CPU's own distance from the Gaussian, its own 2 levels and what
// the two frames differ by before the blur.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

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

Sequence blurredScene(double amount, bool halfFloat) {
    Sequence s = test::sequenceOf(kW, kH);
    s.highPrecision = halfFloat;
    Clip clip = test::stillClip(1, 1);
    if (amount > 0) {
        Effect blur = Effect::make(EffectType::gaussianBlur);
        blur.params[GaussianBlurParam::blurriness].value = amount;
        clip.effects.push_back(blur);
    }
    s.video[0].clips = {clip};
    return s;
}

// Each compositor is judged against the Gaussian of its own frame without the blur, so a
// picture the two decode or scale a level apart is no part of the verdict.
TEST(GaussianBlur, GpuFollowsTheGaussianItsAmountNames) {
    REQUIRE_GPU();
    ASSERT_TRUE(test::havePythonModules({"numpy", "scipy"}));
    ASSERT_TRUE(test::haveProgram("compare"));
    ASSERT_TRUE(test::haveProgram("ffmpeg"));
    const test::TempDir dir;
    const std::string movie = (dir / "testsrc2.mp4").string();
    const auto made = test::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30",
                                 "-frames:v", "20", "-c:v", "libx264", "-pix_fmt", "yuv420p", movie},
                                {}, true);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string size = std::to_string(kW) + "x" + std::to_string(kH) + "!";
    const struct {
        const char* name;
        std::function<void(test::FakeMedia&)> add;
    } sources[] = {
        {"a still of the frame's size",
         [&](test::FakeMedia& m) {
             m.addStill(1, test::magick({"rose:", "-resize", size}, kW, kH));
         }},
        {"a larger still scaled down",
         [&](test::FakeMedia& m) {
             m.addStill(1, test::magick({"-size", "1280x720", "plasma:", "-seed", "7"}, 1280, 720));
         }},
        {"a movie", [&](test::FakeMedia& m) { m.addVideo(1, movie, kW, kH); }},
    };
    // Amount, then the three box passes' radius r and the Gaussian of their variance r (r + 1).
    const struct {
        double amount;
        int r, radius;
    } amounts[] = {{1, 1, 5}, {4, 1, 5}, {10, 3, 11}, {17, 5, 17}, {40, 12, 38}, {90, 26, 80}, {200, 58, 175}};
    for (const auto& source : sources)
        for (const bool halfFloat : {false, true}) {
            test::FakeMedia media;
            source.add(media);
            Compositor cpu(media);
            GpuCompositor gpu(media);
            ASSERT_TRUE(gpu.isReady()) << gpu.lastError().toStdString();
            const morvel::Image gpuPlain = gpu.render(blurredScene(0, halfFloat), 10, kW, kH);
            const morvel::Image cpuPlain = cpu.render(blurredScene(0, halfFloat), 10, kW, kH, 256);
            ASSERT_FALSE(gpuPlain.isNull());
            ASSERT_FALSE(cpuPlain.isNull());
            const double apart = test::compareFrames(gpuPlain, cpuPlain).peakLevels;
            for (const auto& c : amounts) {
                SCOPED_TRACE(testing::Message()
                             << source.name << (halfFloat ? ", half float" : "") << ", amount " << c.amount);
                const Sequence s = blurredScene(c.amount, halfFloat);
                const morvel::Image ours = gpu.render(s, 10, kW, kH);
                const morvel::Image theirs = cpu.render(s, 10, kW, kH, 256);
                ASSERT_FALSE(ours.isNull());
                const double sigma = std::sqrt(double(c.r) * (c.r + 1));
                const Distance g = fromGaussian(gpuPlain, sigma, c.radius, {&ours})[0];
                const Distance k = fromGaussian(cpuPlain, sigma, c.radius, {&theirs})[0];
                const test::Verdict v = test::compareFrames(ours, theirs);
                std::printf("%-28s %-10s amount %5.1f  gpu %.2f (%.2f)  cpu %.2f (%.2f)  gpu-cpu %s\n", source.name,
                            halfFloat ? "half float" : "8-bit", c.amount, g.peak, g.mean, k.peak, k.mean,
                            testing::PrintToString(v).c_str());
                EXPECT_LE(g.peak, 2.0);
                EXPECT_LE(v.peakLevels, k.peak + 2 + apart) << testing::PrintToString(v);
            }
        }
}

}  // namespace
}  // namespace ardel
