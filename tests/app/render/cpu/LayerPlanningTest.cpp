// Layer planning as tables: every transition on either side of a cut, shared and not, at
// progress 0, ¼, ½ and 1; the caption layer; blend modes; track mattes; the iris matte against
// numpy.
#include "app/render/cpu/LayerPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/render/cpu/GraphicLayers.h"
#include "tests/app/render/RenderTestSupport.h"
#include "tests/app/render/cpu/CompositorTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using test::clipOf;
using T = TransitionType;

// The frame is twice as wide as it is high, so a table entry that mixed up width and height would
// show as a wrong number.
constexpr int kW = 200, kH = 100;
constexpr float kW_ = float(kW), kH_ = float(kH);
// About 223.6. Half of it, 111.8, is the radius of the circle through the frame's corners, which
// is where a fully open iris ends.
const float kDiagonal = std::sqrt(kW_ * kW_ + kH_ * kH_);

// What a layer should hold; `shown` false means the layer is not in the plan.
struct Expected {
    // The defaults describe a layer that no transition touches, so the tests pass {} for a clip
    // playing alone. When `shown` is false the remaining fields are not compared.
    bool shown = true;
    float opacity = 1, offsetX = 0, zoom = 1;
    std::int32_t blend = -1;
    // 0 means no iris. The tables keep a real iris at 0.5 or more, so a barely open one cannot be
    // taken for none.
    float iris = 0;
    bool morphIn = false, morphOut = false;
    float morphProgress = 0;
    // A wipe that has just begun is {0, 0, 0, 100}: no width, but still the frame's height. That
    // is why expectLayer compares all four numbers.
    morvel::Rectangle<float> wipe;
    std::uint32_t dipColour = 0;
    float dipAmount = 0;
};

// Whatever is not dipToWhite gets opaque black, so call this for the two dips alone.
std::uint32_t dipColour(T type) {
    return type == T::dipToWhite ? 0xFFFFFFFFu : 0xFF000000u;
}

// A centred box with each side scaled by the fraction and held to at least one pixel. box(0.25) is
// 50 × 25 at (75, 37.5); box(0) is 1 × 1 at (99.5, 49.5), not empty.
morvel::Rectangle<float> box(float fraction) {
    const float w = std::max(kW_ * fraction, 1.0f), h = std::max(kH_ * fraction, 1.0f);
    return {(kW_ - w) / 2, (kH_ - h) / 2, w, h};
}

// The incoming side's table.
Expected incoming(T type, float p, bool shared) {
    Expected e;
    switch (type) {
        case T::dipToBlack:
        case T::dipToWhite:
            e.dipColour = dipColour(type);
            // A shared dip spends its second half on this side, so the amount falls twice as fast:
            // 1 at p = 0.5, 0.5 at p = 0.75. Unshared, p = 0.25 gives 0.75. Below p = 0.5 the
            // shared formula exceeds 1, but the layer is not shown there.
            e.dipAmount = shared ? 2 * (1 - p) : 1 - p;
            e.shown = !shared || p >= 0.5f;
            break;
        case T::wipe:
            // The visible part grows from the left edge: 50 pixels wide at p = 0.25.
            e.wipe = {0, 0, kW_ * p, kH_};
            break;
        case T::push:
        case T::slide:
            // Comes in from the right: 150 pixels off at p = 0.25, in place at p = 1.
            e.offsetX = (1 - p) * kW_;
            break;
        case T::crossZoom:
            e.opacity = p;
            // Shrinks from 2.5 times to natural size while fading in; p = 0.25 gives 2.125.
            e.zoom = 1 + 1.5f * (1 - p);
            break;
        case T::irisBox:
            e.wipe = box(p);
            break;
        case T::filmDissolve:
            e.opacity = p;
            e.blend = 9;
            break;
        case T::irisRound:
            // The radius is 27.95 at p = 0.25. At p = 0 the lower bound gives 0.5 instead of 0,
            // which would mean no iris at all.
            e.iris = std::max(kDiagonal * p * 0.5f, 0.5f);
            break;
        case T::morphCut:
            // A morph needs a clip on both sides of the cut. With none before it the clip simply
            // fades in; with one, its opacity stays 1 and the progress is handed on.
            if (shared) {
                e.morphIn = true;
                e.morphProgress = p;
            } else {
                e.opacity = p;
            }
            break;
        // Cross dissolve, the two constant types and the bare number 42 all end here, as a linear
        // fade.
        default:
            e.opacity = p;
            break;
    }
    return e;
}

// The outgoing side's table, with nothing carried from an incoming transition.
Expected outgoing(T type, float q, bool shared) {
    // In a shared transition many types leave this side untouched, because the incoming layer is
    // drawn over it and does the work. The cases that test `shared` keep to that.
    Expected e;
    switch (type) {
        case T::dipToBlack:
        case T::dipToWhite:
            e.dipColour = dipColour(type);
            // Reaches full colour at the cut when shared (q = 0.25 gives 0.5), and at the clip's
            // end when not (q = 0.25 gives 0.25).
            e.dipAmount = shared ? 2 * q : q;
            // The exact complement of the incoming side's p >= 0.5, so a shared dip shows one of
            // the two clips at a time and never both.
            e.shown = !shared || q < 0.5f;
            break;
        case T::wipe:
            // Unshared, the clip is cleared from the left: q = 0.25 leaves {50, 0, 150, 100}.
            if (!shared)
                e.wipe = {kW_ * q, 0, kW_ * (1 - q), kH_};
            break;
        case T::push:
            // Moves whether shared or not. At q = 0.25 this layer covers -50 .. 150 and the
            // incoming one starts at 150, so the two stay edge to edge.
            e.offsetX = -kW_ * q;
            break;
        case T::slide:
            // Unlike push, a shared slide leaves the outgoing clip in place and lets the incoming
            // one pass over it.
            if (!shared)
                e.offsetX = -kW_ * q;
            break;
        case T::crossZoom:
            // The zoom applies on both kinds of cut; the fade is needed only when no incoming
            // layer fades in above. At the middle both sides stand at 1.75.
            e.zoom = 1 + 1.5f * q;
            if (!shared)
                e.opacity = 1 - q;
            break;
        case T::irisBox:
            // The incoming box run backwards: q = 0.25 leaves 150 × 75 at (25, 12.5).
            if (!shared)
                e.wipe = box(1 - q);
            break;
        case T::filmDissolve:
            if (!shared) {
                e.opacity = 1 - q;
                e.blend = 9;
            }
            break;
        case T::irisRound:
            // Closes from the corner circle, 83.85 at q = 0.25, down to the same lower bound of
            // 0.5.
            if (!shared)
                e.iris = std::max(kDiagonal * (1 - q) * 0.5f, 0.5f);
            break;
        case T::morphCut:
            // The outgoing layer is only flagged. Its morphProgress stays 0, since the incoming
            // layer carries the progress.
            if (shared)
                e.morphOut = true;
            else
                e.opacity = 1 - q;
            break;
        default:
            if (!shared)
                e.opacity = 1 - q;
            break;
    }
    return e;
}

// Gives the first layer whose clip has this id, or nullptr. The pointer leads into `plan`, so keep
// the plan in a variable for as long as the layer is read.
const LayerPlan* layerOf(const std::vector<LayerPlan>& plan, std::int32_t id) {
    for (const LayerPlan& layer : plan)
        if (layer.clip->id == id)
            return &layer;
    return nullptr;
}

// Checks one layer against its row of the table, or checks that it is absent.
void expectLayer(const std::vector<LayerPlan>& plan, std::int32_t id, const Expected& e) {
    const LayerPlan* layer = layerOf(plan, id);
    // A failed ASSERT leaves this helper, not the test that called it, so the caller goes on to
    // its next check.
    ASSERT_EQ(layer != nullptr, e.shown);
    // Absent as expected: there is nothing to compare.
    if (layer == nullptr)
        return;
    EXPECT_FLOAT_EQ(layer->opacity, e.opacity);
    EXPECT_FLOAT_EQ(layer->offsetX, e.offsetX);
    EXPECT_FLOAT_EQ(layer->zoom, e.zoom);
    EXPECT_EQ(layer->blend, e.blend);
    EXPECT_FLOAT_EQ(layer->irisRadius, e.iris);
    EXPECT_EQ(layer->morphIn, e.morphIn);
    EXPECT_EQ(layer->morphOut, e.morphOut);
    EXPECT_FLOAT_EQ(layer->morphProgress, e.morphProgress);
    EXPECT_FLOAT_EQ(layer->wipe.x, e.wipe.x);
    EXPECT_FLOAT_EQ(layer->wipe.y, e.wipe.y);
    EXPECT_FLOAT_EQ(layer->wipe.width, e.wipe.width);
    EXPECT_FLOAT_EQ(layer->wipe.height, e.wipe.height);
    EXPECT_EQ(layer->dipColour, e.dipColour);
    EXPECT_FLOAT_EQ(layer->dipAmount, e.dipAmount);
}

// T(42) is passed as a bare number, to hold the planner to the default fade for a type the tables
// have no case for.
constexpr T kTypes[] = {T::crossDissolve, T::dipToBlack, T::dipToWhite,   T::wipe,      T::push,     T::slide,
                        T::crossZoom,     T::irisBox,    T::filmDissolve, T::irisRound, T::morphCut, T::constantPower,
                        T::constantGain,  T(42)};
// All four are exact in binary, so times such as 90 + 20 * 0.25 = 95 carry no rounding error into
// the comparison.
constexpr float kProgress[] = {0.0f, 0.25f, 0.5f, 1.0f};

// A at 0 .. 100 and B at 100 .. 200, B's transition of 20 frames centred on the cut.
TEST(LayerPlanning, SharedTransitions) {
    for (const T type : kTypes) {
        Sequence s = test::sequenceOf(kW, kH);
        s.video[0].clips = {clipOf(1, ClipKind::video, 0, 100), clipOf(2, ClipKind::video, 100, 100)};
        // Centred on the cut, the 20 frames run over 90 .. 110. Clip 2 is therefore planned from
        // 90 on, ten frames before its own start.
        s.video[0].clips[1].tin = {type, 20};
        for (const float p : kProgress) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << " at " << p);
            const auto plan = planLayers(s, 90 + 20 * double(p), kW, kH);
            // p = 1 is time 110, where the tables no longer apply.
            if (p == 1.0f) {  // the transition is over: B alone, untouched
                EXPECT_EQ(layerOf(plan, 1), nullptr);
                expectLayer(plan, 2, {});
                continue;
            }
            expectLayer(plan, 1, outgoing(type, p, true));
            expectLayer(plan, 2, incoming(type, p, true));
            // A shared dip puts a single layer in the plan, so the order can be checked only when
            // both are there.
            if (plan.size() == 2) {
                EXPECT_EQ(plan[0].clip->id, 1);  // the outgoing clip lies below
            }
        }
    }
}

// B alone at 100 .. 200 fading in over 20 frames; C at 300 .. 400 fading out over its last 20.
TEST(LayerPlanning, UnsharedTransitions) {
    for (const T type : kTypes) {
        Sequence s = test::sequenceOf(kW, kH);
        // The gaps before clip 2 and between 200 and 300 leave neither transition a neighbour to
        // share with.
        s.video[0].clips = {clipOf(2, ClipKind::video, 100, 100), clipOf(3, ClipKind::video, 300, 100)};
        s.video[0].clips[0].tin = {type, 20};
        s.video[0].clips[1].tout = {type, 20};
        for (const float p : kProgress) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << " at " << p);
            const Expected none;
            // At p = 1, time 120, the fade in is finished and the layer must be back to its
            // defaults.
            expectLayer(planLayers(s, 100 + 20 * double(p), kW, kH), 2, p < 1 ? incoming(type, p, false) : none);
            // The last 20 frames are 380 .. 400. The clip's end is exclusive, so at 400 the plan
            // is empty.
            const auto out = planLayers(s, 380 + 20 * double(p), kW, kH);
            if (p < 1)
                expectLayer(out, 3, outgoing(type, p, false));
            else
                EXPECT_TRUE(out.empty());  // past the clip's end
        }
    }
}

// Two 8 frame transitions on a clip of 10 frames overlap between 2 and 8, so both act on the layer
// at once.
TEST(LayerPlanning, BothEndsOfOneClip) {
    Sequence s = test::sequenceOf(kW, kH);
    Clip c = clipOf(1, ClipKind::video, 0, 10);
    c.tin = {T::crossDissolve, 8};
    c.tout = {T::crossDissolve, 8};
    s.video[0].clips = {c};
    // At 5.5 the fade in is at 0.6875 and the fade out at 0.4375: the out multiplies the in.
    const auto plan = planLayers(s, 5.5, kW, kH);
    ASSERT_EQ(plan.size(), 1u);
    // 5.5 / 8 = 0.6875 for the way in and (5.5 - 2) / 8 = 0.4375 for the way out, so the opacity
    // is 0.5625 * 0.6875, about 0.387.
    EXPECT_FLOAT_EQ(plan[0].opacity, (1 - 0.4375f) * 0.6875f);
    // Iris Box at both ends keeps the out box.
    s.video[0].clips[0].tin.type = s.video[0].clips[0].tout.type = T::irisBox;
    // Copied out of the vector, which is gone after this line.
    const LayerPlan boxed = planLayers(s, 5.5, kW, kH)[0];
    // 112.5 pixels. The box of the way in would have been 137.5 wide, so the two cannot be
    // confused.
    EXPECT_FLOAT_EQ(boxed.wipe.width, kW_ * (1 - 0.4375f));
    // A layer skipped by its shared dip stays skipped whatever its out-transition says.
    Sequence d = test::sequenceOf(kW, kH);
    // Clip 2 has just 4 frames. Its dip, centred on 10, runs over 6 .. 14, and its last 8 frames
    // are 6 .. 14 as well. At 9.5 both are at 0.4375, before the dip's middle, so the clip must be
    // missing.
    d.video[0].clips = {clipOf(1, ClipKind::video, 0, 10), clipOf(2, ClipKind::video, 10, 4)};
    d.video[0].clips[1].tin = {T::dipToBlack, 8};
    d.video[0].clips[1].tout = {T::crossDissolve, 8};
    EXPECT_EQ(layerOf(planLayers(d, 9.5, kW, kH), 2), nullptr);
}

// Follows one dip closely around its middle: the amount climbs to 1 on the outgoing clip and falls
// from 1 on the incoming one, and the change of clip comes exactly at 100.
TEST(LayerPlanning, SharedDipCoversTheCut) {
    Sequence s = test::sequenceOf(kW, kH);
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 100), clipOf(2, ClipKind::video, 100, 100)};
    s.video[0].clips[1].tin = {T::dipToBlack, 20};
    struct Case {
        double t;
        bool outgoing, incoming;
        float outAmount, inAmount;
    };
    // Time 95 is p = 0.25, so 2 * 0.25 = 0.5; 99.9 is p = 0.495, so 0.99; 105 is p = 0.75, so 2 *
    // 0.25 = 0.5 again. The amount of a clip that is not shown is not read.
    const Case cases[] = {
        {90, true, false, 0, 0},  {95, true, false, 0.5f, 0},  {99.9, true, false, 0.99f, 0},
        {100, false, true, 0, 1}, {105, false, true, 0, 0.5f},
    };
    for (const Case& c : cases) {
        const auto plan = planLayers(s, c.t, kW, kH);
        const LayerPlan* a = layerOf(plan, 1);
        const LayerPlan* b = layerOf(plan, 2);
        ASSERT_EQ(a != nullptr, c.outgoing) << c.t;
        ASSERT_EQ(b != nullptr, c.incoming) << c.t;
        if (a != nullptr) {
            EXPECT_NEAR(a->dipAmount, c.outAmount, 1e-4) << c.t;
        }
        if (b != nullptr) {
            // A tolerance, because 99.9 has no exact binary value.
            EXPECT_NEAR(b->dipAmount, c.inAmount, 1e-4) << c.t;
        }
    }
}

TEST(LayerPlanning, TracksAndClipsThatDrawNothing) {
    Sequence s = test::sequenceOf(kW, kH, 3);
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 100)};
    s.video[1].clips = {clipOf(2, ClipKind::video, 0, 100)};
    s.video[2].clips = {clipOf(3, ClipKind::video, 0, 100)};
    s.video[1].muted = true;
    s.video[2].clips[0].enabled = false;
    // One clip on each of three tracks; the muted track and the disabled clip must leave just clip
    // 1.
    const auto plan = planLayers(s, 10.5, kW, kH);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].clip->id, 1);
    // Past the end of every clip.
    EXPECT_TRUE(planLayers(s, 100.5, kW, kH).empty());
    EXPECT_TRUE(planLayers(Sequence{}, 0.5, kW, kH).empty());

    // A disabled outgoing clip: the incoming one still fades in, over whatever lies below.
    Sequence d = test::sequenceOf(kW, kH);
    d.video[0].clips = {clipOf(1, ClipKind::video, 0, 100), clipOf(2, ClipKind::video, 100, 100)};
    d.video[0].clips[0].enabled = false;
    d.video[0].clips[1].tin = {T::crossDissolve, 20};
    // Time 95 lies before clip 2's own start. It shows because the disabled clip still counts as
    // its neighbour and keeps the transition centred on the cut; p = 0.25 gives the opacity.
    const auto fading = planLayers(d, 95, kW, kH);
    ASSERT_EQ(fading.size(), 1u);
    EXPECT_FLOAT_EQ(fading[0].opacity, 0.25f);
}

TEST(LayerPlanning, CaptionLayer) {
    Sequence s = test::sequenceOf(1920, 1080, 2);
    s.video[0].clips = {clipOf(1, ClipKind::video, 0, 100)};
    s.video[1].clips = {clipOf(2, ClipKind::video, 0, 100)};
    // The first and third cues share a text so that their ids can be compared; the second is
    // empty.
    s.captions = {{10, 20, "Hello there"}, {20, 30, ""}, {30, 40, "Hello there"}, {40, 50, "Other words"}};
    s.captionStyle.margin = 0.1;

    // Two video layers and the caption, which comes last and so lies on top.
    const auto plan = planLayers(s, 12.5, 1920, 1080);
    ASSERT_EQ(plan.size(), 3u);
    const Clip& caption = *plan.back().clip;
    // A caption's clip is made for the plan and is not in the sequence, so the plan itself must
    // own it. `clip` and `owner` have to name the same object.
    EXPECT_EQ(plan.back().owner.get(), &caption);
    EXPECT_EQ(caption.kind, ClipKind::text);
    EXPECT_EQ(caption.start, 10);
    EXPECT_EQ(caption.dur, 10);
    // Caption ids run from -1000 down to -1000999, which keeps them clear of the positive ids the
    // other clips here have.
    EXPECT_LE(caption.id, -1000);
    EXPECT_GE(caption.id, -1000 - 999999);
    EXPECT_EQ(caption.text.text, "Hello there");
    EXPECT_DOUBLE_EQ(caption.text.size, 54);
    EXPECT_FALSE(caption.text.bold);
    EXPECT_DOUBLE_EQ(caption.text.leading, 1.15);
    EXPECT_TRUE(caption.text.bg);
    // The bottom of the text box sits a tenth of the height above the frame's bottom.
    const morvel::Rectangle<float> b = graphicBounds(caption);
    // positionY is measured from the frame's centre, hence the 540 added below; the bottom of the
    // box must come to 972.
    const double y = caption.findEffect(EffectType::motion)->params[MotionParam::positionY].value;
    EXPECT_NEAR(540 + y + b.y + b.height, 1080 - 108, 1e-3);

    EXPECT_EQ(captionClipAt(s, 35)->id, caption.id);  // equal texts, equal ids
    EXPECT_NE(captionClipAt(s, 45)->id, caption.id);
    EXPECT_FALSE(captionClipAt(s, 25));  // empty text
    // An empty cue adds no layer, so the two video layers are left.
    EXPECT_EQ(planLayers(s, 25.5, 1920, 1080).size(), 2u);

    // The box depends on the alpha byte alone: the colour here is white, yet its alpha is 0.
    s.captionStyle.background = 0x00FFFFFF;  // no alpha: no box
    EXPECT_FALSE(captionClipAt(s, 12)->text.bg);
    // Captions do not need a video track to be planned.
    s.video.clear();
    EXPECT_EQ(planLayers(s, 12.5, 1920, 1080).size(), 1u);  // a caption alone
    s.captionsVisible = false;
    EXPECT_TRUE(planLayers(s, 12.5, 1920, 1080).empty());
}

TEST(LayerPlanning, BlendModeOfReadsTheStaticValue) {
    struct Case {
        double value;
        bool on;
        BlendMode expected;
    };
    // 2.5 lies between two modes and must come out as overlay. -3 is out of range and falls back
    // to normal, as does a valid 7 when its effect is off.
    const Case cases[] = {{1, true, BlendMode::multiply},
                          {12, true, BlendMode::softLight},
                          {2.5, true, BlendMode::overlay},
                          {-3, true, BlendMode::normal},
                          {7, false, BlendMode::normal}};
    for (const Case& c : cases) {
        Clip clip = clipOf(1, ClipKind::video, 0, 10);
        Effect& opacity = *clip.findEffect(EffectType::opacity);
        opacity.params[OpacityParam::blendMode].value = c.value;
        // A reader that used the key would get 4 whatever the row asks for, and the expected modes
        // would not match.
        opacity.params[OpacityParam::blendMode].keys = {{0, 4}};  // ignored
        opacity.on = c.on;
        EXPECT_EQ(blendModeOf(clip), c.expected) << c.value;
    }
    // A default-made clip must get an answer too, not a crash.
    EXPECT_EQ(blendModeOf(Clip{}), BlendMode::normal);
}

// The parameter counts tracks from 1, the result from 0, and -1 means no matte.
TEST(LayerPlanning, TrackMatteRules) {
    Sequence s = test::sequenceOf(kW, kH, 3);
    // Clip 5 lies on index 1, which is track number 2. The row with id 5 and track 2 therefore
    // names the clip's own track and must give none.
    s.video[1].clips = {clipOf(5, ClipKind::video, 0, 100)};
    struct Case {
        double track;
        bool on;
        std::int32_t clipId;
        std::int32_t expected;
    };
    // With three tracks, 0 and 4 are out of range. 2.5 rounds to track 3, index 2.
    const Case cases[] = {
        {2, true, 7, 1},   {3, true, 7, 2},   {0, true, 7, -1}, {4, true, 7, -1}, {2, true, 5, -1},  // its own track
        {2, false, 7, -1}, {2.5, true, 7, 2},  // halves away from zero
    };
    for (const Case& c : cases) {
        Clip clip = clipOf(c.clipId, ClipKind::video, 0, 100);
        Effect key = Effect::make(EffectType::trackMatteKey);
        key.params[TrackMatteKeyParam::matteVideoTrack].value = c.track;
        key.params[TrackMatteKeyParam::compositeUsing].value = 1;
        key.on = c.on;
        clip.effects.push_back(key);
        const TrackMatte m = trackMatteOf(s, clip, 0);
        EXPECT_EQ(m.track, c.expected) << c.track;
        // The other two settings are checked only where a matte was found.
        if (m.track >= 0) {
            EXPECT_TRUE(m.luma);
            EXPECT_FALSE(m.reverse);
        }
    }
    // The track number may be animated; an effect short of its parameters is none.
    Clip clip = clipOf(7, ClipKind::video, 0, 100);
    Effect key = Effect::make(EffectType::trackMatteKey);
    // Number 1 at time 0 is index 0, and number 3 at time 10 is index 2, so the value has to be
    // read at the time asked for.
    key.params[TrackMatteKeyParam::matteVideoTrack].keys = {{0, 1}, {10, 3}};
    key.params[TrackMatteKeyParam::reverse].value = 1;
    clip.effects.push_back(key);
    EXPECT_EQ(trackMatteOf(s, clip, 0).track, 0);
    EXPECT_EQ(trackMatteOf(s, clip, 10).track, 2);
    EXPECT_TRUE(trackMatteOf(s, clip, 10).reverse);
    // Cutting the list to two parameters must turn the matte off, although the same effect gave
    // track 2 a moment before.
    clip.effects.back().params.resize(2);
    EXPECT_EQ(trackMatteOf(s, clip, 10).track, -1);

    // The sequence that renders a matte has the chosen track alone audible to the planner: the
    // others are muted, and captions are off so that no text gets into the matte.
    const Sequence matte = matteSequence(s, 1);
    EXPECT_TRUE(matte.video[0].muted);
    EXPECT_FALSE(matte.video[1].muted);
    EXPECT_TRUE(matte.video[2].muted);
    EXPECT_FALSE(matte.captionsVisible);
}

TEST(LayerPlanning, IrisMatteMatchesNumpy) {
    // Without numpy this fails rather than skips.
    ASSERT_TRUE(test::havePythonModules({"numpy"}));
    struct Case {
        int w, h;
        float radius;
    };
    // At radius 0.5 in 33 × 17 the centre falls on a pixel's middle, so that one pixel is full and
    // its neighbours, at distance 1, are 0. At radius 100 all of 20 × 20 is full. A size of 0 × -4
    // must become 1 × 1.
    for (const Case c : {Case{64, 36, 12.3f}, Case{33, 17, 0.5f}, Case{20, 20, 100}, Case{0, -4, 3}}) {
        const morvel::Image ours = irisMatte(c.w, c.h, c.radius);
        const int w = std::max(c.w, 1), h = std::max(c.h, 1);
        ASSERT_EQ(ours.getWidth(), w);
        ASSERT_EQ(ours.getHeight(), h);
        // The model works out coverage as radius minus distance plus a half, clipped to 0 .. 1,
        // and writes the same byte to all four channels.
        const auto model = test::runPython(
            "import sys, numpy as np; w, h, r = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]); "
            "y, x = np.mgrid[0:h, 0:w] + 0.5; "
            "a = np.clip(r - np.hypot(x - w / 2, y - h / 2) + 0.5, 0, 1); "
            "v = np.floor(a * 255 + 0.5).astype(np.uint8); "
            "sys.stdout.buffer.write(np.repeat(v[..., None], 4, axis=2).tobytes())",
            {std::to_string(w), std::to_string(h), std::to_string(c.radius)});
        ASSERT_EQ(model.exitCode, 0);
        // One step of difference is allowed for rounding on either side.
        EXPECT_LE(test::maxByteDifference(ours, test::imageFromBytes(model.output, w, h)), 1) << c.w;
    }
}

// A cue of a caption file may hold any text: what shows is its first lines, held to a size
// that one frame can show, so that one caption cannot make every frame's layout endless.
TEST(CaptionLayer, ShowsAtMostItsFirstLinesAndBytes) {
    Sequence s = Sequence::makeDefault();
    std::string many;
    for (std::size_t i = 0; i < 2 * kMaxCaptionLines; ++i)
        many += "line " + std::to_string(i) + "\n";
    const std::string wide(3 * kMaxCaptionBytes, 'w');
    // One byte over the limit in total. A cut exactly at the limit would split the last letter, so
    // the whole letter has to go.
    const std::string letters = std::string(kMaxCaptionBytes - 1, 'a') + "\xc4\x9f";  // the last one two bytes long
    s.captions = {{0, 10, many}, {10, 20, wide}, {20, 30, letters}, {30, 40, "two\nlines"}};

    const std::string shown = captionClipAt(s, 5)->text.text.toStdString();
    // So many lines have one line break fewer: the cut also drops the break after the last line.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), std::ptrdiff_t(kMaxCaptionLines) - 1);
    // What is left must be an unchanged beginning of the text.
    EXPECT_EQ(shown, many.substr(0, shown.size()));
    // A single long line is cut by bytes, and may fill the limit exactly.
    EXPECT_EQ(captionClipAt(s, 15)->text.text.sizeInBytes(), kMaxCaptionBytes);
    EXPECT_EQ(captionClipAt(s, 25)->text.text.toStdString(), std::string(kMaxCaptionBytes - 1, 'a'));
    // A text within both limits passes through whole.
    EXPECT_EQ(captionClipAt(s, 35)->text.text, "two\nlines");
}

}  // namespace
}  // namespace ardel
