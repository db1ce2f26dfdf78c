// Where the GPU used to part from the CPU: LUT lattices and stills past the device's texture
// limit, titles after a sequence resize, and a LUT file rewritten on disk.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/render/cpu/Compositor.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/render/gpu/internal/GpuCompositorImpl.h"
#include "app/render/gpu/internal/GpuShaders.h"
#include "tests/app/render/RenderTestSupport.h"
#include "tests/app/render/gpu/GpuTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;
using test::stillClip;

// A smooth look of edge n: every channel a gentle wave of all three inputs.
std::shared_ptr<CubeLut> smoothLut(int n) {
    auto lut = std::make_shared<CubeLut>();
    lut->size = n;
    // Entries are stored red fastest, then green, then blue, three floats each, so entry (r, g, b)
    // starts at ((b · n + g) · n + r) · 3.
    lut->data.resize(std::size_t(n) * n * n * 3);
    std::size_t at = 0;
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r) {
                // The edge must be at least 2, as n - 1 is the divisor that spreads the inputs
                // over 0 .. 1.
                const float x[3] = {float(r) / float(n - 1), float(g) / float(n - 1), float(b) / float(n - 1)};
                // Each channel leans on the next one through (c + 1) % 3, so a lattice with two
                // axes swapped gives other colours. Values stay within 0.02 .. 0.98, which leaves
                // the clamp nothing to cut.
                for (int c = 0; c < 3; ++c)
                    lut->data[at++] =
                        std::clamp(0.8f * x[c] + 0.1f + 0.08f * std::sin(3 * x[(c + 1) % 3] + float(c)), 0.0f, 1.0f);
            }
    return lut;
}

// The table applied at full intensity on the CPU, through its own lookup.
Image lookedUp(const Image& picture, const CubeLut& lut) {
    Image out = picture.createCopy();
    const auto bd = out.getBitmapData();
    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x) {
            std::uint8_t* p = bd.getPixelPointer(x, y);
            const float a = float(p[3]) / 255;
            // A pixel of alpha 0 has no straight colour to look up and would divide by zero; it
            // keeps its copied bytes.
            if (p[3] == 0)
                continue;
            float rgb[3];
            // The table takes straight colour in red, green, blue order, while the bytes are
            // premultiplied and run blue first. Red 64 under alpha 128 is looked up at 0.5, and
            // the result is multiplied by alpha again.
            lut.sample(float(p[2]) / 255 / a, float(p[1]) / 255 / a, float(p[0]) / 255 / a, rgb);
            for (int c = 0; c < 3; ++c)
                p[2 - c] = std::uint8_t(std::lround(std::clamp(rgb[c], 0.0f, 1.0f) * a * 255));
        }
    return out;
}

TEST(GpuLimits, LatticesPastTheTextureLimitAreResampledAndStillMatch) {
    REQUIRE_GPU();
    test::FakeMedia media;
    GpuCompositor gpu(media);
    auto& impl = gpu.impl();
    const Image picture = metaltest::randomPremultiplied(64, 32, 9);
    const auto in = morvel::metal::Texture::fromImage(picture, morvel::metal::Texture::Usage::shaderRead);
    // The lattice texture is N·N wide and N high: 128 · 128 is exactly 16,384, while 129 · 129 is
    // already 16,641.
    for (const int n : {129, 256}) {
        SCOPED_TRACE(n);
        const std::shared_ptr<CubeLut> lut = smoothLut(n);
        const auto lattice = impl.lutTexture("in memory", lut);
        ASSERT_FALSE(lattice.isEmpty());
        EXPECT_EQ(lattice.height, 128) << "the largest edge whose N·N fits 16,384";
        gpu::Lut3 u{};
        u.dmax[0] = u.dmax[1] = u.dmax[2] = 1;
        // The shader must step through the resampled lattice, so it gets the texture's edge and
        // not the table's n.
        u.n = float(lattice.height);
        u.intensity = 1;
        const auto out = impl.target(64, 32, morvel::metal::Texture::Format::bgra8Unorm);
        const gpu::CommandBuffer cmd = gpu::newCommandBuffer(impl.queue);
        impl.pass2(cmd, "lut3d", in, lattice, out, &u);
        ASSERT_TRUE(gpu::commitAndWait(cmd));
        // The reference reads the full table of n points, so the 2 levels have to cover the
        // resampling as well as the rounding.
        EXPECT_LE(test::maxByteDifference(out.toImage(nullptr), lookedUp(picture, *lut)), 2);
        // The target may be handed back only now, after its pixels have been read.
        impl.recycleTargets();
    }
}

TEST(GpuLimits, AStillWiderThanTheTextureLimitIsShown) {
    REQUIRE_GPU();
    test::FakeMedia media;
    media.addStill(1, test::magick({"-size", "20000x40", "gradient:red-blue"}, 20000, 40));
    Sequence s = test::sequenceOf(500, 100);
    s.video[0].clips = {stillClip(1, 1)};
    GpuCompositor gpu(media);
    Compositor cpu(media);
    // A null frame from either side gives the default verdict with a PSNR of 0, so it fails the
    // threshold too.
    const test::Verdict v = test::compareFrames(gpu.render(s, 0, 500, 100), cpu.render(s, 0, 500, 100, 256));
    EXPECT_GE(v.psnr, 35) << testing::PrintToString(v);
}

TEST(GpuLimits, ASequenceResizeRedrawsTitles) {
    REQUIRE_GPU();
    test::FakeMedia media;
    Sequence s = test::sequenceOf(160, 90);
    Clip title = test::clipOf(1, ClipKind::text, 0, 30);
    title.text.size = 30;
    s.video[0].clips = {title};
    GpuCompositor gpu(media);
    // The same GPU compositor draws both frames, so whatever it kept for the first title is still
    // there when the sequence has doubled. The output stays 160 by 90.
    const Image before = gpu.render(s, 0, 160, 90);
    s.width = 320;
    s.height = 180;
    // Made after the resize, the CPU compositor can hold nothing from the old size.
    Compositor cpu(media);
    const Image after = gpu.render(s, 0, 160, 90);
    EXPECT_FALSE(metaltest::sameBytes(before, after));
    const test::Verdict v = test::compareFrames(after, cpu.render(s, 0, 160, 90, 256));
    EXPECT_GE(v.psnr, 35) << testing::PrintToString(v);
}

TEST(GpuLimits, ARewrittenLutFileGetsANewLattice) {
    REQUIRE_GPU();
    const test::TempDir dir;
    const std::string file = (dir / "look.cube").string();
    test::FakeMedia media;
    test::addTwoStills(media, 96, 54);
    Sequence s = test::sequenceOf(96, 54);
    Clip c = stillClip(1, 2);
    Effect lut = Effect::make(EffectType::lut);
    lut.params[LutParam::intensity].value = 100;
    lut.text = file;
    c.effects.push_back(lut);
    s.video[0].clips = {c};
    // One GPU compositor serves both rounds; a new one per round would have no old lattice to
    // confuse with the new file.
    GpuCompositor gpu(media);
    Image frames[2];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto made =
            test::runPythonScript("app/render/colour/make_cube.py", {file, "17", round == 0 ? "smooth" : "domain2"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        // The times are set by hand, five seconds apart, so the second write shows even where both
        // fall within one tick of the file system's clock.
        std::filesystem::last_write_time(
            file, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5 * round));
        frames[round] = gpu.render(s, 0, 96, 54);
        Compositor cpu(media);
        EXPECT_LE(test::maxByteDifference(frames[round], cpu.render(s, 0, 96, 54, 256)), 2);
    }
    // Shows that the two looks really differ on this picture, without which a stale lattice could
    // pass the second round.
    EXPECT_FALSE(metaltest::sameBytes(frames[0], frames[1]));
}

}  // namespace
}  // namespace ardel
