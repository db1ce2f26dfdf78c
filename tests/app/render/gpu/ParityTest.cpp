// The GPU compositor against the CPU compositor on the same frames, judged by ImageMagick's
// compare: transitions within 1 level, blends and colour effects within 2, blurred, scaled and
// title frames at 35 dB or more, Morph Cut frames identical.
#include <gtest/gtest.h>

#include <functional>

#include "app/render/cpu/Compositor.h"
#include "app/render/gpu/GpuCompositor.h"
#include "tests/app/render/gpu/GpuTestSupport.h"

namespace ardel {
namespace {

using test::colourMatte;
using test::stillClip;

// Stills 1 and 2 are drawn at this very size, which keeps resampling out of the scenes held to 1
// or 2 levels.
constexpr int kW = 160, kH = 90;

// The first two bound the worst single channel error, psnr35 bounds the error over the whole
// frame, and identical allows no differing pixel at all.
enum class Judge { levels1, levels2, psnr35, identical };

// One picture to compare: build fills a fresh sequence of kW by kH, and both compositors then
// render the given frame of it. The frame has to fall where the clips and the transition under
// test are showing.
struct Scene {
    const char* name;
    std::function<void(Sequence&)> build;
    std::int64_t frame;
    Judge judge;
};

// Clip 1 on frames 0 .. 40 and clip 2 from 30 on, the cut's transition over 30 .. 50 on clip 2.
void twoStillsWith(Sequence& s, TransitionType type) {
    Clip a = stillClip(1, 1, 0, 40), b = stillClip(2, 2, 40, 60);
    // The cut is at frame 40 and the transition takes 10 frames from each side of it. Frame 35 is
    // thus a quarter of the way through, and frame 40 the middle.
    b.tin = {type, 20, 10, 10};
    s.video[0].clips = {a, b};
}

Effect effectOf(EffectType type, std::initializer_list<std::pair<std::size_t, double>> values) {
    // Parameters that aren't listed keep the values Effect::make gave them. The indices must come
    // from the parameter enum of the same effect type, as nothing here ties the two together.
    Effect e = Effect::make(type);
    for (const auto& [index, value] : values)
        e.params[index].value = value;
    return e;
}

// The rose under a plasma layer in the blend mode at 70 %.
Scene blendScene(int mode) {
    // Indexed by the mode's number, so the blank entry only fills place 0. A further mode needs a
    // name here as well as a higher bound in the loop of scenes().
    static const char* names[] = {"",       "multiply", "screen",     "overlay",   "add",
                                  "darken", "lighten",  "difference", "soft light"};
    return {names[mode],
            [mode](Sequence& s) {
                // The added track gets an id of its own. The mode is captured by value because the
                // scene runs its builder long after this call has returned.
                s.video.resize(2);
                s.video[1].id = 101;
                s.video[0].clips = {stillClip(1, 2)};
                Clip top = stillClip(2, 1);
                // At 70 % the blended colour and the picture below both show in the result, so the
                // mode's formula and its mix with opacity are tested together.
                test::setOpacity(top, 70, mode);
                s.video[1].clips = {top};
            },
            10, Judge::levels2};
}

// Puts the effect on the rose alone, with no other layer. The lambda holds its own copy of the
// effect, as the argument is gone by the time the scene is built.
Scene effectScene(const char* name, Effect effect, Judge judge = Judge::levels2) {
    return {name,
            [effect](Sequence& s) {
                Clip c = stillClip(1, 2);
                c.effects.push_back(effect);
                s.video[0].clips = {c};
            },
            10, judge};
}

std::vector<Scene> scenes() {
    using T = TransitionType;
    std::vector<Scene> all = {
        {"colour mattes",
         [](Sequence& s) {
             s.video.resize(2);
             s.video[1].id = 101;
             s.video[0].clips = {colourMatte(1, 0xFF2060C0)};
             s.video[1].clips = {colourMatte(2, 0x80FF8040)};
         },
         5, Judge::levels1},
        {"dip to black", [](Sequence& s) { twoStillsWith(s, T::dipToBlack); }, 35, Judge::levels1},
        {"dip to white", [](Sequence& s) { twoStillsWith(s, T::dipToWhite); }, 44, Judge::levels1},
        {"wipe", [](Sequence& s) { twoStillsWith(s, T::wipe); }, 37, Judge::levels1},
        {"iris box", [](Sequence& s) { twoStillsWith(s, T::irisBox); }, 41, Judge::levels1},
        {"iris round", [](Sequence& s) { twoStillsWith(s, T::irisRound); }, 43, Judge::levels1},
        {"cross dissolve", [](Sequence& s) { twoStillsWith(s, T::crossDissolve); }, 40, Judge::levels1},
        {"film dissolve", [](Sequence& s) { twoStillsWith(s, T::filmDissolve); }, 40, Judge::levels2},
        {"morph cut", [](Sequence& s) { twoStillsWith(s, T::morphCut); }, 40, Judge::identical},
        {"dip over a clip at opacity 0",
         [](Sequence& s) {
             // The clips have to be in place first, since the next line reaches for the second of
             // them. Frame 45 lies past the cut, in the half of the dip that belongs to this
             // invisible clip.
             twoStillsWith(s, T::dipToBlack);
             test::setOpacity(s.video[0].clips[1], 0);
         },
         45, Judge::levels1},
        {"multiply inside a wipe",
         [](Sequence& s) {
             s.video.resize(2);
             s.video[1].id = 101;
             // A picture on the lower track gives the multiply something to work on; both sides of
             // the wipe above it carry mode 1, so the blend has to hold across the wipe's edge.
             s.video[0].clips = {stillClip(3, 1)};
             Clip a = stillClip(1, 2, 0, 40), b = stillClip(2, 1, 40, 60);
             b.tin = {T::wipe, 20, 10, 10};
             test::setOpacity(a, 100, 1);
             test::setOpacity(b, 100, 1);
             s.video[1].clips = {a, b};
         },
         36, Judge::levels2},
        effectScene("brightness contrast",
                    effectOf(EffectType::brightnessContrast,
                             {{BrightnessContrastParam::brightness, 20}, {BrightnessContrastParam::contrast, 30}})),
        effectScene("invert", effectOf(EffectType::invert, {{InvertParam::amount, 60}})),
        effectScene("black and white", Effect::make(EffectType::blackAndWhite)),
        effectScene("tint", effectOf(EffectType::tint, {{TintParam::amountToTint, 80}})),
        effectScene("posterize", effectOf(EffectType::posterize, {{PosterizeParam::levels, 6}})),
        effectScene("vignette", effectOf(EffectType::vignette, {{VignetteParam::amount, 70}})),
        effectScene("crop", effectOf(EffectType::crop, {{CropParam::left, 10}, {CropParam::bottom, 25}})),
        effectScene("dadaduz ozare", effectOf(EffectType::dadaduzOzare, {{DadaduzOzareParam::exposure, 0.4},
                                                                         {DadaduzOzareParam::contrast, 25},
                                                                         {DadaduzOzareParam::saturation, 140},
                                                                         {DadaduzOzareParam::shadows, 30}})),
        effectScene("gaussian blur", effectOf(EffectType::gaussianBlur, {{GaussianBlurParam::blurriness, 12}}),
                    Judge::psnr35),
        effectScene("sharpen", effectOf(EffectType::sharpen, {{SharpenParam::amount, 80}}), Judge::psnr35),
        effectScene(
            "transform",
            effectOf(EffectType::transform,
                     {{TransformParam::scale, 60}, {TransformParam::rotation, 20}, {TransformParam::positionX, 12}}),
            Judge::psnr35),
        {"scaled and turned picture",
         [](Sequence& s) {
             // Still 3 is 640 by 360, four times the frame each way, so this scene goes through
             // the scaling down of a large picture as well as the turn.
             Clip c = stillClip(1, 3);
             test::motionOf(c).params[MotionParam::scale].value = 37;
             test::motionOf(c).params[MotionParam::rotation].value = 15;
             s.video[0].clips = {c};
         },
         10, Judge::psnr35},
        {"title",
         [](Sequence& s) {
             s.video.resize(2);
             s.video[1].id = 101;
             s.video[0].clips = {colourMatte(1, 0xFF203040)};
             Clip t = test::clipOf(2, ClipKind::text, 0, 60);
             t.text.text = "Ardel";
             t.text.size = 40;
             s.video[1].clips = {t};
         },
         10, Judge::psnr35},
    };
    // These are the modes blendScene has names for; mode 0 is what setOpacity gives when no mode
    // is passed.
    for (int mode = 1; mode <= 8; ++mode)
        all.push_back(blendScene(mode));
    return all;
}

TEST(Parity, GpuFramesMatchTheCpuCompositor) {
    REQUIRE_GPU();
    ASSERT_TRUE(test::haveProgram("compare"));
    test::FakeMedia media;
    test::addTwoStills(media, kW, kH);
    media.addStill(3, test::magick({"rose:", "-resize", "640x360!"}, 640, 360));
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        Sequence s = test::sequenceOf(kW, kH);
        scene.build(s);
        // New compositors for each scene keep anything cached for one scene out of the next; only
        // the media is shared.
        Compositor cpu(media);
        GpuCompositor gpu(media);
        ASSERT_TRUE(gpu.isReady()) << gpu.lastError().toStdString();
        const morvel::Image theirs = cpu.render(s, scene.frame, kW, kH, 256);
        const morvel::Image ours = gpu.render(s, scene.frame, kW, kH);
        ASSERT_FALSE(ours.isNull());
        // If the CPU frame is null or the sizes differ, the verdict keeps its defaults: peak 1e9,
        // PSNR 0 and a count of -1. Each of the four judgements below fails on those.
        const test::Verdict v = test::compareFrames(ours, theirs);
        // Printed for passing scenes too, so a drift towards a limit can be seen before it fails.
        std::printf("%-28s %s\n", scene.name, testing::PrintToString(v).c_str());
        switch (scene.judge) {
            case Judge::levels1:
                // The hundredth takes up the rounding of the printed metric: one level printed as
                // 0.00392157 and multiplied by 255 comes out slightly above 1.
                EXPECT_LE(v.peakLevels, 1.01) << testing::PrintToString(v);
                break;
            case Judge::levels2:
                EXPECT_LE(v.peakLevels, 2.01) << testing::PrintToString(v);
                break;
            case Judge::psnr35:
                EXPECT_GE(v.psnr, 35) << testing::PrintToString(v);
                break;
            case Judge::identical:
                EXPECT_EQ(v.differing, 0) << testing::PrintToString(v);
                break;
        }
    }
}

}  // namespace
}  // namespace ardel
