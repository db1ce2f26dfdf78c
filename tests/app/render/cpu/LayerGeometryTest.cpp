// Where layers land: fitted and decode sizes, the picture transform against numpy's composition
// of its steps, nested time, the letterbox, and the monitor's clip frames.
#include "app/render/cpu/LayerGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/render/cpu/Compositor.h"
#include "app/render/cpu/GraphicLayers.h"
#include "tests/app/render/cpu/CompositorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using test::clipOf;
using test::motionOf;

// Shared setup for the size tests: a 1920 × 1080 sequence, one media record narrower than it, one
// wider and one without a size, and a library holding a portrait sequence under id 7.
struct Sizes {
    test::FakeMedia media;
    Sequence sequence = test::sequenceOf(1920, 1080);
    SequenceMap library;

    Sizes() {
        media.addVideo(1, "four-three.mp4", 640, 480);
        media.addVideo(2, "wide.mp4", 2560, 1080);
        media.addVideo(3, "unknown.mp4", 0, 0);
        Sequence portrait = test::sequenceOf(1080, 1920);
        portrait.id = 7;
        library[7] = portrait;
    }
    std::pair<double, double> fitted(const Clip& clip, bool withLibrary = true) {
        double w = 0, h = 0;
        // Without the library a nest cannot be looked up, which is how the null case is tested.
        fittedSize(sequence, clip, media, w, h, withLibrary ? &library : nullptr);
        return {w, h};
    }
    // Only the scale, in percent, departs from the default motion. The sequence is 1920 wide, so
    // an outputWidth of 960 asks for a picture at half size.
    std::pair<int, int> request(const Clip& clip, double scale, int outputWidth) {
        MotionValues m;
        m.scale = scale;
        int w = 0, h = 0;
        requestSize(sequence, clip, media, m, outputWidth, w, h, &library);
        return {w, h};
    }
};

TEST(LayerGeometry, FittedSizes) {
    Sizes t;
    Clip nest = clipOf(9, ClipKind::nest, 0, 10);
    nest.sequence = 7;
    Clip missingNest = nest;
    missingNest.sequence = 8;
    struct Case {
        Clip clip;
        bool library;
        double w, h;
    };
    // The picture takes the smaller of the two ratios: 640 × 480 could grow 3 times in width but
    // 2.25 in height, which gives 1440 × 1080. The portrait nest shrinks by 0.5625 to 607.5 ×
    // 1080, unrounded. Where no size is known, the whole frame is used. The shape carries media 1
    // and still fills the frame, so the clip's kind decides before its media.
    const Case cases[] = {
        {clipOf(1, ClipKind::video, 0, 10, 1), true, 1440, 1080},
        {clipOf(1, ClipKind::video, 0, 10, 2), true, 1920, 810},
        {clipOf(1, ClipKind::video, 0, 10, 3), true, 1920, 1080},   // media without a size
        {clipOf(1, ClipKind::video, 0, 10, 42), true, 1920, 1080},  // no record
        {nest, true, 607.5, 1080},
        {nest, false, 1920, 1080},
        {missingNest, true, 1920, 1080},
        {clipOf(1, ClipKind::text, 0, 10), true, 1920, 1080},
        {clipOf(1, ClipKind::shape, 0, 10, 1), true, 1920, 1080},
    };
    for (const Case& c : cases) {
        const auto [w, h] = t.fitted(c.clip, c.library);
        EXPECT_DOUBLE_EQ(w, c.w) << int(c.clip.kind) << " media " << c.clip.media;
        EXPECT_DOUBLE_EQ(h, c.h) << int(c.clip.kind) << " media " << c.clip.media;
    }
}

TEST(LayerGeometry, RequestSizes) {
    Sizes t;
    const Clip video = clipOf(1, ClipKind::video, 0, 10, 1);  // fitted 1440 × 1080
    struct Case {
        double scale;
        int outputWidth;
        int w, h;
    };
    // The request is the fitted size times the scale times outputWidth / 1920: 40 % at 960 gives
    // 1440 × 0.4 × 0.5 = 288. Scales under 5 %, zero and negative ones included, count as 5 %, so
    // the width stays at 72. A scale of 200 % asks for more than the fitted size.
    const Case cases[] = {
        {100, 1920, 1440, 1080}, {1, 1920, 72, 54},    {0, 1920, 72, 54}, {-50, 1920, 72, 54}, {200, 1920, 2880, 2160},
        {40, 960, 288, 216},     {100, 960, 720, 540}, {1, 200, 16, 16},  // 5 % of a tenth is below 16 pixels
    };
    for (const Case& c : cases) {
        const auto [w, h] = t.request(video, c.scale, c.outputWidth);
        EXPECT_EQ(w, c.w) << c.scale << " at " << c.outputWidth;
        EXPECT_EQ(h, c.h) << c.scale << " at " << c.outputWidth;
    }
}

TEST(LayerGeometry, DefaultMotionPutsTheFittedPictureInTheMiddle) {
    const Sequence s = test::sequenceOf(1920, 1080);
    const morvel::AffineTransform t = layerTransform(s, MotionValues{}, 1440, 1080, 1440, 1.0, 0, 1);
    // The fitted picture is 1440 wide in a frame of 1920, which leaves (1920 − 1440) / 2 = 240 on
    // each side and nothing above or below.
    const std::pair<float, float> corners[][2] = {
        {{0, 0}, {240, 0}}, {{1440, 0}, {1680, 0}}, {{0, 1080}, {240, 1080}}, {{1440, 1080}, {1680, 1080}}};
    for (const auto& [from, to] : corners) {
        float x = from.first, y = from.second;
        t.transformPoint(x, y);
        EXPECT_FLOAT_EQ(x, to.first);
        EXPECT_FLOAT_EQ(y, to.second);
    }
    // A half-size picture of a still at half output scale lands on the same rectangle, halved.
    const morvel::AffineTransform half = layerTransform(s, MotionValues{}, 360, 270, 1440, 0.5, 0, 1);
    // Each of the 360 image pixels covers 1440 / 360 × 0.5 = 2 output pixels. The far corner is at
    // 120 + 360 × 2 = 840 across and 270 × 2 = 540 down.
    float x = 360, y = 270;
    half.transformPoint(x, y);
    EXPECT_FLOAT_EQ(x, 840);
    EXPECT_FLOAT_EQ(y, 540);
}

TEST(LayerGeometry, TransformMatchesNumpysCompositionOfTheSteps) {
    ASSERT_TRUE(test::havePythonModules({"numpy"}));
    struct Case {
        int sw, sh;
        MotionValues m;
        int iw, ih;
        double fw, s;
        float offsetX, zoom;
    };
    // The cases mix enlarged and reduced pictures, odd pixel sizes, turns past a full circle, a
    // negative scale, and a view that is shifted and zoomed, so that a step applied in the wrong
    // order shows up.
    const Case cases[] = {
        {1920, 1080, {0, 0, 100, 0, 0, 0, 100}, 1920, 1080, 1920, 1, 0, 1},
        {1920, 1080, {120, -40, 50, 30, 10, -20, 100}, 640, 480, 1440, 0.5, 0, 1},
        {1920, 1080, {-300, 200, 250, -135, -64, 32, 100}, 321, 181, 1920, 1, 480, 1},
        {1280, 720, {10, 10, 75, 90, 0, 0, 100}, 1280, 720, 1280, 1.5, -200, 2.5f},
        {1080, 1920, {0, 0, -20, 400, 5, 5, 100}, 100, 100, 1080, 0.25, 0, 0.5f},
    };
    std::string input;
    for (const Case& c : cases) {
        std::ostringstream line;
        // Seventeen significant digits carry a double through text unchanged, so the script
        // computes from exactly the same inputs. Opacity is not sent, because it does not move a
        // picture.
        line.precision(17);
        line << c.sw << ' ' << c.sh << ' ' << c.m.positionX << ' ' << c.m.positionY << ' ' << c.m.scale << ' '
             << c.m.rotation << ' ' << c.m.anchorX << ' ' << c.m.anchorY << ' ' << c.iw << ' ' << c.ih << ' ' << c.fw
             << ' ' << c.s << ' ' << c.offsetX << ' ' << c.zoom << '\n';
        input += line.str();
    }
    // All cases go through one run of the script, a line for each. The reply is read back in the
    // same order, six numbers per case, so both loops must walk the same list.
    const auto model = test::runPythonScript("app/render/cpu/layer_transform.py", {}, input);
    ASSERT_EQ(model.exitCode, 0) << model.output;
    std::istringstream rows(model.output);
    for (const Case& c : cases) {
        const morvel::AffineTransform t =
            layerTransform(test::sequenceOf(c.sw, c.sh), c.m, c.iw, c.ih, c.fw, c.s, c.offsetX, c.zoom);
        double expected[6];
        for (double& v : expected)
            rows >> v;
        const float ours[6] = {t.m00, t.m01, t.m02, t.m10, t.m11, t.m12};
        // The tolerance is relative for values above 1 and absolute below: an expected 960 may be
        // off by 0.00096, which suits single precision, and an entry near 0 by 0.000001.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(ours[i], expected[i], 1e-6 * std::max(1.0, std::fabs(expected[i]))) << i;
    }
}

TEST(LayerGeometry, Letterbox) {
    const Sequence hd = test::sequenceOf(1920, 1080);
    struct Case {
        int w, h;
        morvel::Rectangle<int> area;
    };
    // A 1000 × 1000 output needs a height of 562.5, rounded to 563, and the spare 437 rows put the
    // top at 218. An output that is too wide, such as 2560 × 1080, gets its bars at the sides
    // instead, 320 each.
    const Case cases[] = {
        {1000, 563, {0, 0, 1000, 563}},  // 0.07 % off: the whole output
        {1000, 1000, {0, 218, 1000, 563}},  {1920, 1440, {0, 180, 1920, 1080}},
        {2560, 1080, {320, 0, 1920, 1080}}, {1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const morvel::Rectangle<int> r = letterboxArea(hd, c.w, c.h);
        EXPECT_EQ(r.x, c.area.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.area.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.area.width) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.area.height) << c.w << "x" << c.h;
    }
    // A sequence of 0 × 0 has no aspect ratio to keep, so the area takes the output's full width.
    const morvel::Rectangle<int> empty = letterboxArea(test::sequenceOf(0, 0), 640, 360);
    EXPECT_EQ(empty.width, 640);
}

TEST(LayerGeometry, NestedTime) {
    Sequence parent = test::sequenceOf(1920, 1080);
    parent.fps = 30;
    Sequence nested = parent;
    nested.fps = 24;
    Clip nest = clipOf(1, ClipKind::nest, 100, 60);
    nest.in = 2;
    EXPECT_EQ(nestedFrame(nest, parent, nested, 130.5), 72);  // 2 s + 30.5 / 30 s at 24 fps
    nest.in = 0;
    // Frame 10 lies 90 frames before the start, which would be −3 s × 24 = −72 in the nested
    // sequence. The result is held at 0.
    EXPECT_EQ(nestedFrame(nest, parent, nested, 10), 0);  // three seconds before the clip's start
    nest.reversed = true;
    nest.in = 0.5;
    // The clip covers frames 100 to 160, so the times lie before, inside and after it. Reversed
    // playback must not give a negative frame at any of them.
    for (const double t : {0.0, 99.5, 130.0, 159.5, 400.0})
        EXPECT_GE(nestedFrame(nest, parent, nested, t), 0) << t;
}

TEST(LayerGeometry, MulticamNestShowsItsAngleOnly) {
    SequenceMap library;
    Sequence cams = test::sequenceOf(640, 360, 3);
    cams.id = 5;
    library[5] = cams;
    Clip nest = clipOf(1, ClipKind::nest, 0, 10);
    nest.sequence = 5;
    Sequence scratch;
    // With no angle chosen, the result is the library's own entry and not a copy, so it is valid
    // only as long as the library is.
    EXPECT_EQ(nestedFor(nest, &library, scratch), &library[5]);
    EXPECT_EQ(nestedFor(nest, nullptr, scratch), nullptr);
    nest.angle = 1;
    // Choosing an angle needs changed mute flags, so the result is now the caller's scratch
    // sequence, which must outlive the pointer. Angle 1 leaves only the second video track
    // unmuted.
    const Sequence* shown = nestedFor(nest, &library, scratch);
    ASSERT_EQ(shown, &scratch);
    EXPECT_TRUE(shown->video[0].muted);
    EXPECT_FALSE(shown->video[1].muted);
    EXPECT_TRUE(shown->video[2].muted);
    nest.sequence = 6;
    EXPECT_EQ(nestedFor(nest, &library, scratch), nullptr);
}

TEST(LayerGeometry, ClipFramesAndContains) {
    Sizes t;
    Clip video = clipOf(1, ClipKind::video, 10, 50, 1);
    // This refers to the parameters inside the clip, so each later write, such as the rotation
    // below, changes the clip that the next call sees.
    auto& motion = motionOf(video).params;
    motion[MotionParam::positionX].value = 100;
    motion[MotionParam::scale].value = 50;
    motion[MotionParam::anchorY].value = 40;
    const Compositor::ClipFrame f = Compositor::clipFrame(t.sequence, video, t.media, 12);
    EXPECT_FLOAT_EQ(f.width, 720);
    EXPECT_FLOAT_EQ(f.height, 540);
    // The centre is the point the picture turns about: the middle of the sequence plus the
    // position, 960 + 100 = 1060.
    EXPECT_FLOAT_EQ(f.centreX, 1060);
    EXPECT_FLOAT_EQ(f.centreY, 540);
    EXPECT_FLOAT_EQ(f.x, 1060 - 360);
    // The anchor lies 40 below the picture's middle, or 20 at half scale. Placing it on the centre
    // lifts the picture by 20, so the top is 540 − 20 − 270 = 250.
    EXPECT_FLOAT_EQ(f.y, 540 - 20 - 270);
    EXPECT_TRUE(f.contains(f.x, f.y));
    // The left and top edges belong to the frame and the right and bottom ones do not, so the far
    // corner is outside while half a pixel before it is inside.
    EXPECT_FALSE(f.contains(f.x + f.width, f.y + f.height));
    EXPECT_TRUE(f.contains(f.x + f.width - 0.5f, f.y + f.height - 0.5f));

    // Turned a quarter: the point right of the centre by more than half the height is outside.
    motion[MotionParam::rotation].value = 90;
    const Compositor::ClipFrame turned = Compositor::clipFrame(t.sequence, video, t.media, 12);
    // The turn swaps the sides and moves the lift of 20 to the right. The picture now covers 810
    // to 1350 across and 180 to 900 down, so (1060, 840) is inside and (1360, 540) is outside.
    EXPECT_TRUE(turned.contains(turned.centreX, turned.centreY + 300));
    EXPECT_FALSE(turned.contains(turned.centreX + 300, turned.centreY));

    // The local map puts the anchor on the position and scales about it.
    const morvel::AffineTransform local = Compositor::clipLocalToSequence(t.sequence, video, 12);
    float x = 0, y = 40;
    local.transformPoint(x, y);
    EXPECT_NEAR(x, 1060, 1e-3);
    EXPECT_NEAR(y, 540, 1e-3);
    x = 100, y = 40;  // 100 right of the anchor: turned to 50 below the position
    local.transformPoint(x, y);
    EXPECT_NEAR(x, 1060, 1e-3);
    EXPECT_NEAR(y, 590, 1e-3);

    Clip shape = clipOf(2, ClipKind::shape, 0, 50);
    shape.shape.w = 300;
    shape.shape.h = 100;
    shape.shape.stroke = 10;
    // Half of the stroke lies outside each edge, so 300 × 100 becomes 310 × 110 and the left edge
    // is at 960 − 155 = 805.
    const morvel::Rectangle<float> b = Compositor::clipBounds(t.sequence, shape, t.media, 0);
    EXPECT_FLOAT_EQ(b.x, 960 - 155);
    EXPECT_FLOAT_EQ(b.width, 310);
    EXPECT_FLOAT_EQ(b.height, 110);
}

TEST(LayerGeometry, MotionAtReadsKeyframesAndSkipsEffectsThatAreOff) {
    Clip clip = clipOf(1, ClipKind::video, 0, 100);
    auto& scale = motionOf(clip).params[MotionParam::scale];
    // Frame 5 is halfway between the keys, so the scale read there is halfway from 50 to 150.
    scale.keys = {{0, 50}, {10, 150}};
    clip.findEffect(EffectType::opacity)->params[OpacityParam::opacity].value = 40;
    EXPECT_DOUBLE_EQ(motionAt(clip, 5).scale, 100);
    EXPECT_DOUBLE_EQ(motionAt(clip, 5).opacity, 40);
    motionOf(clip).on = false;
    clip.findEffect(EffectType::opacity)->on = false;
    EXPECT_DOUBLE_EQ(motionAt(clip, 5).scale, 100);
    EXPECT_DOUBLE_EQ(motionAt(clip, 5).opacity, 100);
    motionOf(clip).on = true;
    // Cutting the list can destroy the parameter that the reference scale names, so that reference
    // must not be used from here on.
    motionOf(clip).params.resize(2);  // an older file's short list reads the defaults
    EXPECT_DOUBLE_EQ(motionAt(clip, 5).scale, 100);
}

}  // namespace
}  // namespace ardel
