// The GPU compositor's frames and what it keeps between them: sizes and the letterbox,
// half-float read-backs, pooled output textures, readers, cached titles, the downsample pass
// against numpy, failed frames, and the same picture on every call and every thread.
#include <gtest/gtest.h>

#include <thread>

#include "app/render/cpu/Compositor.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/render/gpu/internal/GpuCompositorImpl.h"
#include "app/render/gpu/internal/GpuShaders.h"
#include "tests/app/render/RenderTestSupport.h"
#include "tests/app/render/gpu/GpuTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;
using test::colourMatte;
using test::stillClip;

std::uint32_t pixel(const Image& image, int x, int y) {
    return image.getPixelAt(x, y).getARGB();
}

TEST(GpuFrames, SizesAndTheLetterbox) {
    REQUIRE_GPU();
    test::FakeMedia media;
    GpuCompositor gpu(media);
    Sequence s = test::sequenceOf(1920, 1080);
    s.video[0].clips = {colourMatte(1, 0xFFFFFFFF)};
    // A size of 0 × 0 is raised to 1 × 1, not refused.
    const Image tiny = gpu.render(s, 0, 0, 0);
    ASSERT_EQ(tiny.getWidth(), 1);
    ASSERT_EQ(tiny.getHeight(), 1);

    // 1080 × 1080: the scene is 1080 × 608 at row 236, opaque black above and below; its last
    // row is only partly covered.
    const Image boxed = gpu.render(s, 0, 1080, 1080);
    // 1080 * 1080 / 1920 is 607.5, hence 608 rows from 236 to 843. Row 843 is the partly covered
    // one and is left out of the table; its neighbours 842 and 844 must be pure white and pure
    // black.
    ASSERT_EQ(boxed.getHeight(), 1080);
    for (const auto& [y, expected] : std::vector<std::pair<int, std::uint32_t>>{{0, 0xFF000000u},
                                                                                {235, 0xFF000000u},
                                                                                {236, 0xFFFFFFFFu},
                                                                                {842, 0xFFFFFFFFu},
                                                                                {844, 0xFF000000u},
                                                                                {1079, 0xFF000000u}})
        EXPECT_EQ(pixel(boxed, 540, y), expected) << "row " << y;
    auto texture = std::make_shared<morvel::metal::Texture>(morvel::metal::Texture::create(
        1080, 1080, morvel::metal::Texture::Usage::renderTarget, morvel::metal::Texture::Format::bgra8Unorm));
    // Rendering into the caller's texture must give the very bytes that render() returns at the
    // same size.
    ASSERT_TRUE(gpu.renderInto(s, 0, *texture));
    EXPECT_TRUE(metaltest::sameBytes(texture->toImage(nullptr), boxed));
}

TEST(GpuFrames, HalfFloatFramesKeepColourAtMostAlphaAndMatchEightBits) {
    REQUIRE_GPU();
    test::FakeMedia media;
    test::addTwoStills(media, 96, 54);
    Sequence s = test::sequenceOf(96, 54, 2);
    s.video[0].clips = {stillClip(1, 1)};
    Clip top = stillClip(2, 2);
    test::setOpacity(top, 60, 2);
    s.video[1].clips = {top};
    GpuCompositor gpu(media);
    // The same scene is rendered twice by one compositor, first with eight bits and then in high
    // precision, so the switch also has to work between two frames.
    const Image eight = gpu.render(s, 3, 96, 54);
    s.highPrecision = true;
    const Image half = gpu.render(s, 3, 96, 54);
    ASSERT_FALSE(half.isNull());
    EXPECT_LE(test::maxByteDifference(eight, half), 1);
    const auto bd = half.getBitmapDataForReading();
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 96; ++x) {
            // Byte 3 is alpha. In premultiplied pixels no colour may exceed it, and a half-float
            // frame rounded channel by channel could break that by one step.
            const std::uint8_t* p = bd.getPixelPointer(x, y);
            ASSERT_TRUE(p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3]) << x << "," << y;
        }
}

TEST(GpuFrames, OutputTexturesAreReusedOnlyOnceReleased) {
    REQUIRE_GPU();
    test::FakeMedia media;
    GpuCompositor gpu(media);
    Sequence s = test::sequenceOf(64, 36);
    s.video[0].clips = {colourMatte(1, 0xFF336699)};
    auto first = gpu.renderTexture(s, 0, 64, 36);
    auto second = gpu.renderTexture(s, 0, 64, 36);
    ASSERT_TRUE(first && second);
    // Both are still held, so the second call may not hand out the first texture again.
    EXPECT_NE(first.get(), second.get());
    // Kept just to compare addresses; it does not hold the texture alive.
    const auto* kept = first.get();
    // Letting go of the last holder here is what makes the texture free for the next call.
    first.reset();
    const auto third = gpu.renderTexture(s, 0, 64, 36);
    EXPECT_EQ(third.get(), kept);
    EXPECT_EQ(pixel(third->toImage(nullptr), 10, 10), 0xFF336699u);
}

TEST(GpuFrames, AReaderIsClosedAfterTheNinetyFirstSceneWithoutUse) {
    REQUIRE_GPU();
    test::FakeMedia media;
    // Shared with the readers, so that the test can still read the count after the compositor has
    // dropped them.
    auto alive = std::make_shared<std::atomic<int>>(0);
    media.makeReader = [alive](const morvel::String&) {
        return std::make_unique<test::SolidReader>(0xFF80C040, 64, 36, alive);
    };
    media.addVideo(1, "solid.mp4", 64, 36);
    Sequence s = test::sequenceOf(64, 36);
    // The clip lasts a single frame, so the scenes rendered at frame 5 below do not touch its
    // reader.
    s.video[0].clips = {test::clipOf(1, ClipKind::video, 0, 1, 1)};
    GpuCompositor gpu(media);
    EXPECT_EQ(pixel(gpu.render(s, 0, 64, 36), 32, 18), 0xFF80C040u);
    EXPECT_EQ(alive->load(), 1);
    // Ninety scenes without use still keep the reader open; the one after the loop closes it. A
    // change to the limit has to move both checks.
    for (int scene = 1; scene <= 90; ++scene)
        gpu.render(s, 5, 64, 36);
    EXPECT_EQ(alive->load(), 1) << "unused for 90 scenes";
    gpu.render(s, 5, 64, 36);
    EXPECT_EQ(alive->load(), 0) << "closed after the 91st";
}

TEST(GpuFrames, TitlesOfRemovedClipsAreDroppedAndCaptionsKept) {
    REQUIRE_GPU();
    test::FakeMedia media;
    Sequence s = test::sequenceOf(160, 90, 2);
    s.video[0].clips = {test::clipOf(1, ClipKind::text, 0, 30)};
    s.captions = {{0, 10, "A caption"}};
    GpuCompositor gpu(media);
    gpu.render(s, 2, 160, 90);
    // A reference to the compositor's own cache, so it shows the state after each later render.
    // Entries are keyed by clip id: 1 for the title, a negative number for the caption.
    auto& graphics = gpu.impl().graphics;
    ASSERT_EQ(graphics.size(), 2u);
    ASSERT_LT(graphics.begin()->first, 0) << "the caption's id";
    s.video[0].clips.clear();
    // Frame 20 is past the caption's cue as well, so neither graphic is drawn. The title goes
    // because its clip has left the sequence; the caption's entry stays, though nothing shows it.
    gpu.render(s, 20, 160, 90);
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_LT(graphics.begin()->first, 0);
}

TEST(GpuFrames, DownsampleTapsMatchNumpy) {
    REQUIRE_GPU();
    test::FakeMedia media;
    GpuCompositor gpu(media);
    auto& impl = gpu.impl();
    const Image source = metaltest::randomPremultiplied(72, 36, 5);
    const auto src = morvel::metal::Texture::fromImage(source, morvel::metal::Texture::Usage::shaderRead);
    // Decode sizes of a half, a quarter and a ninth: one tap, 2 × 2 and 4 × 4 (q = 5).
    for (const auto& [w, h, taps] : std::vector<std::tuple<int, int, int>>{{36, 18, 1}, {18, 9, 2}, {8, 4, 4}}) {
        SCOPED_TRACE(w);
        const gpu::CommandBuffer cmd = gpu::newCommandBuffer(impl.queue);
        // This puts the pass into the command buffer; the pixels exist once commitAndWait has
        // returned, so the read-back has to follow it.
        const auto out = impl.downsampled(cmd, src, 0, false, w, h);
        ASSERT_EQ(out.width, w);
        ASSERT_TRUE(gpu::commitAndWait(cmd));
        // Read back before recycleTargets, after which the target may be drawn over by the next
        // pass.
        const Image ours = out.toImage(nullptr);
        impl.recycleTargets();
        // The script gets both sizes, the number of taps per axis and a flag that is 0 for the
        // single tap. For 72 to 8 the ratio is 9, and four taps per axis are used.
        const auto theirs = test::runPythonScript(
            "app/render/gpu/downsample.py",
            {"72", "36", std::to_string(w), std::to_string(h), std::to_string(taps), taps == 1 ? "0" : "1"},
            test::pixelBytes(source));
        ASSERT_EQ(theirs.exitCode, 0) << theirs.output;
        EXPECT_LE(test::maxByteDifference(ours, test::imageFromBytes(theirs.output, w, h)), 1);
    }
}

TEST(GpuFrames, AFailedCommandBufferGivesNoFrame) {
    REQUIRE_GPU();
    test::FakeMedia media;
    GpuCompositor gpu(media);
    Sequence s = test::sequenceOf(64, 36);
    s.video[0].clips = {colourMatte(1, 0xFF336699)};
    // Three failures for the three calls that follow, one per way of asking for a frame. Each
    // reports it in its own form: a null image, a null pointer, false.
    gpu::failFramesForTests(3);
    EXPECT_TRUE(gpu.render(s, 0, 64, 36).isNull());
    EXPECT_EQ(gpu.renderTexture(s, 0, 64, 36), nullptr);
    auto texture = morvel::metal::Texture::create(64, 36, morvel::metal::Texture::Usage::renderTarget,
                                                  morvel::metal::Texture::Format::bgra8Unorm);
    EXPECT_FALSE(gpu.renderInto(s, 0, texture));
    // The fourth frame finds no failure left, and shows that the earlier ones did not spoil the
    // compositor.
    EXPECT_EQ(pixel(gpu.render(s, 0, 64, 36), 5, 5), 0xFF336699u) << "the next frame is sound";
}

TEST(GpuFrames, NestChainsStopWhereTheCpuCompositorStops) {
    REQUIRE_GPU();
    test::FakeMedia media;
    // Sequence k shows a red matte under a nest of sequence k + 1 at 80 %; the deepest one is
    // green, and shows at the centre only when the whole chain is drawn.
    const auto chain = [](int depth) {
        // Sequences are stored under their ids 1 .. depth, and each one but the last refers to the
        // next by that number.
        auto library = std::make_shared<SequenceMap>();
        for (int k = 1; k <= depth; ++k) {
            Sequence s = test::sequenceOf(256, 144, 2);
            s.id = k;
            s.video[0].clips = {colourMatte(1, k == depth ? 0xFF00FF00 : 0xFFFF0000)};
            if (k < depth) {
                Clip nest = test::clipOf(2, ClipKind::nest, 0, 60);
                nest.sequence = k + 1;
                // At 80 % the nest leaves a border of its parent visible but covers the centre, so
                // the centre pixel belongs to the deepest sequence that was drawn.
                test::motionOf(nest).params[MotionParam::scale].value = 80;
                s.video[1].clips = {nest};
            }
            (*library)[k] = s;
        }
        return library;
    };
    // A depth of 10 means nine nests inside the first sequence, which still draws to the end. At
    // 11 the last nest is left out, and sequence 10 shows its own red.
    for (const int depth : {3, 10, 11}) {
        SCOPED_TRACE(depth);
        const auto library = chain(depth);
        GpuCompositor gpu(media);
        gpu.setLibrary(library);
        Compositor cpu(media);
        cpu.library = library;
        const Image ours = gpu.render(library->at(1), 2, 256, 144);
        const Image theirs = cpu.render(library->at(1), 2, 256, 144, 256);
        ASSERT_FALSE(ours.isNull());
        // Nine nested levels draw; nests inside the ninth are left out, and nothing fails.
        EXPECT_EQ(pixel(ours, 128, 72), depth <= 10 ? 0xFF00FF00u : 0xFFFF0000u);
        // The centre must agree exactly with the CPU compositor; over the whole frame a close
        // match is enough.
        EXPECT_EQ(pixel(ours, 128, 72), pixel(theirs, 128, 72));
        EXPECT_GE(test::compareFrames(ours, theirs).psnr, 35);
    }
}

// A busy frame: stills, a blend, effects, a title and a dip.
Sequence busyScene(test::FakeMedia& media) {
    test::addTwoStills(media, 128, 72);
    Sequence s = test::sequenceOf(128, 72, 3);
    Clip a = stillClip(1, 1, 0, 40), b = stillClip(2, 2, 40, 60);
    // The dip is 20 frames long around the cut at 40, so it covers 30 .. 50, and the frame used
    // below, 36, falls inside it while the blurred still is playing.
    b.tin = {TransitionType::dipToWhite, 20, 10, 10};
    Effect blur = Effect::make(EffectType::gaussianBlur);
    blur.params[GaussianBlurParam::blurriness].value = 6;
    a.effects.push_back(blur);
    s.video[0].clips = {a, b};
    Clip overlay = stillClip(3, 2);
    test::setOpacity(overlay, 50, 3);
    s.video[1].clips = {overlay};
    Clip title = test::clipOf(4, ClipKind::text, 0, 60);
    title.text.size = 30;
    s.video[2].clips = {title};
    return s;
}

TEST(GpuFrames, TheSameFrameIsIdenticalTwiceAndOnFourThreads) {
    REQUIRE_GPU();
    test::FakeMedia media;
    const Sequence s = busyScene(media);
    GpuCompositor gpu(media);
    const Image once = gpu.render(s, 36, 128, 72);
    ASSERT_FALSE(once.isNull());
    // The second call finds whatever the first one kept, and that must not change a byte.
    EXPECT_TRUE(metaltest::sameBytes(once, gpu.render(s, 36, 128, 72)));
    // Sized before the threads start: each holds a reference to its own element, which growing the
    // vector would leave dangling.
    std::vector<Image> frames(4);
    std::vector<std::thread> threads;
    for (auto& frame : frames)
        threads.emplace_back([&media, &s, &frame] {
            // Each thread has a compositor of its own; the media and the sequence are what they
            // share.
            GpuCompositor own(media);
            frame = own.render(s, 36, 128, 72);
        });
    // The frames may be read only after all threads have been joined.
    for (auto& thread : threads)
        thread.join();
    for (const Image& frame : frames)
        EXPECT_TRUE(metaltest::sameBytes(frame, once));
}

}  // namespace
}  // namespace ardel
