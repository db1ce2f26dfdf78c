// The graphics styles on drawn titles: against a numpy model of the planes and of compositing
// beneath, and on the stated edge cases, including lengths a keyframe can set to anything.
#include "app/render/cpu/GraphicEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/render/cpu/GraphicLayers.h"
#include "tests/app/analysis/AnalysisTestSupport.h"
#include "tests/app/render/cpu/CompositorTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;
using test::clipOf;

// Sets parameters by index and leaves the rest at the defaults of Effect::make. The indices are
// not checked, so they must exist for the type.
Effect effectOf(EffectType type, std::initializer_list<std::pair<std::size_t, double>> values) {
    Effect e = Effect::make(type);
    for (const auto& [index, value] : values)
        e.params[index].value = value;
    return e;
}

// A title drawn without effects, centred in width × height, moved by (dx, dy).
Image drawnTitle(int width, int height, float dx = 0, float dy = 0) {
    Clip clip = clipOf(1, ClipKind::text, 0, 10);
    clip.text.text = "Ag";
    clip.text.size = 40;
    clip.text.colour = 0xFFE0C040;
    Image layer(Image::ARGB, width, height, true);
    morvel::Graphics g(layer);
    // Moves the drawing, not the layer: with (-70, 30) in a 160 × 90 layer the title's centre goes
    // from (80, 45) to (10, 75), so that styles run into the border.
    g.addTransform(morvel::AffineTransform::translation(dx, dy));
    drawGraphicLayer(g, clip, width, height, 1, 0);
    return layer;
}

Clip styled(std::vector<Effect> effects) {
    Clip clip = clipOf(1, ClipKind::text, 0, 10);
    // Replaces the Motion and Opacity that clipOf adds, so the clip has just the listed effects.
    clip.effects = std::move(effects);
    return clip;
}

Image applied(const Image& source, const Clip& clip, double scale, std::int64_t frame = 0) {
    // Works on a copy, which leaves the source intact for comparing before and after.
    Image out = source.createCopy();
    applyGraphicEffects(out, clip, frame, scale);
    return out;
}

// Styles the same drawn title with applyGraphicEffects and with the Python script, then compares
// the two results byte by byte.
TEST(GraphicEffects, MatchTheNumpyModel) {
    ASSERT_TRUE(test::havePythonModules({"numpy"}));
    using D = DropShadowParam;
    using G = OuterGlowParam;
    using O = OutlineParam;
    using F = GradientFillParam;
    const Effect gradient = effectOf(EffectType::gradientFill, {{F::angle, 30}, {F::opacity, 60}});
    const Effect outline = effectOf(EffectType::outline, {{O::colour, double(0x80FF2000u)}, {O::width, 4}});
    const Effect glow = effectOf(EffectType::outerGlow, {{G::size, 10}});
    const Effect shadow = effectOf(EffectType::dropShadow, {{D::distance, 8}, {D::softness, 6}});
    struct Case {
        const char* name;
        std::vector<Effect> effects;
        double scale;
        float dx, dy;  // where the title sits
        std::string json;
    };
    // The JSON spells out values that the effects above leave at their defaults, such as the
    // shadow's opacity 75 and direction 135. If a default changes, these strings have to change
    // with it.
    const std::string g = R"("gradient": {"start": 2985195, "end": 14696608, "angle": 30, "opacity": 60})";
    // JSON has no hexadecimal numbers, so colours are written in decimal: 2164203520 is the
    // 0x80FF2000 set on the outline above.
    const std::string o = R"("outline": {"colour": 2164203520, "width": 4, "opacity": 100})";
    const std::string l = R"("glow": {"colour": 4294955104, "opacity": 80, "size": 10, "intensity": 150})";
    const std::string s = R"("shadow": {"colour": 4278190080, "opacity": 75, "direction": 135, "distance": 8,
                                        "softness": 6})";
    // Each case names its styles twice, as effects for our code and as JSON for the model, and the
    // two must agree.
    const Case cases[] = {
        {"gradient", {gradient}, 1, 0, 0, g},
        {"outline", {outline}, 1, 0, 0, o},
        {"glow", {glow}, 1, 0, 0, l},
        {"shadow", {shadow}, 1, 0, 0, s},
        {"all, in the clip's reverse order",
         {shadow, glow, outline, gradient},
         1,
         0,
         0,
         g + "," + o + "," + l + "," + s},
        {"half scale", {outline, glow, shadow}, 0.5, 0, 0, o + "," + l + "," + s},
        {"at the frame's edge", {outline, glow, shadow}, 1, -70, 30, o + "," + l + "," + s},
    };
    const int w = 160, h = 90;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image source = drawnTitle(w, h, c.dx, c.dy);
        const Image ours = applied(source, styled(c.effects), c.scale);
        // Lengths go to the model unscaled with the scale beside them, so at half scale it still
        // reads an outline width of 4.
        const std::string json = "{\"scale\": " + std::to_string(c.scale) + ", " + c.json + "}";
        // The model starts from our drawn pixels instead of drawing the text itself, so font
        // rendering cannot cause a difference.
        const auto model =
            test::runPythonScript("app/render/cpu/graphic_effects.py", {std::to_string(w), std::to_string(h), json},
                                  test::pixelBytes(source));
        ASSERT_EQ(model.exitCode, 0) << model.output;
        // One level of difference per byte is allowed for rounding.
        EXPECT_LE(test::maxByteDifference(ours, test::imageFromBytes(model.output, w, h)), 1);
        // Without this a case would also pass if neither side drew anything.
        EXPECT_GT(test::maxByteDifference(ours, source), 20);
    }
}

TEST(GraphicEffects, NothingToDo) {
    const Image source = drawnTitle(120, 60);
    const Clip all = styled({Effect::make(EffectType::dropShadow), Effect::make(EffectType::outerGlow),
                             Effect::make(EffectType::outline), Effect::make(EffectType::gradientFill)});
    // With no drawn pixel in the layer there is no shape to cast a shadow, glow or outline, or to
    // fill.
    const Image empty(Image::ARGB, 120, 60, true);
    EXPECT_EQ(test::maxByteDifference(applied(empty, all, 1), empty), 0);
    Clip video = all;
    // The same four styles must leave the layer alone once the clip is not a graphic.
    video.kind = ClipKind::video;
    EXPECT_EQ(test::maxByteDifference(applied(source, video, 1), source), 0);
    EXPECT_EQ(test::maxByteDifference(applied(source, styled({Effect::make(EffectType::typewriter)}), 1), source), 0);
    // Widths and sizes of a tenth of a pixel or less after scaling draw nothing.
    const Clip thin = styled({effectOf(EffectType::outline, {{OutlineParam::width, 1}}),
                              effectOf(EffectType::outerGlow, {{OuterGlowParam::size, 1}})});
    // The limit itself draws nothing: length 1 at scale 0.1 is 0.1 pixel. At 0.11 it is just
    // above, and at least one of the two styles must show.
    EXPECT_EQ(test::maxByteDifference(applied(source, thin, 0.1), source), 0);
    EXPECT_GT(test::maxByteDifference(applied(source, thin, 0.11), source), 0);

    EXPECT_FALSE(hasGraphicEffects(video));
    // Typewriter counts as a graphic effect here, although applying it changed no pixel above.
    EXPECT_TRUE(hasGraphicEffects(styled({Effect::make(EffectType::typewriter)})));
    Clip off = styled({Effect::make(EffectType::outline)});
    off.effects[0].on = false;
    EXPECT_FALSE(hasGraphicEffects(off));
    EXPECT_FALSE(hasGraphicEffects(styled({Effect::make(EffectType::gaussianBlur)})));
}

// The shadow of a single opaque pixel at (20, 20) in a 41 × 41 layer, hard-edged.
std::pair<int, int> hardShadowOffset(double direction, double distance) {
    // With the dot in the centre there are 20 pixels of room on each side, so the distances
    // tested, up to 8, stay inside the layer.
    Image dot(Image::ARGB, 41, 41, true);
    dot.setPixelAt(20, 20, morvel::Colour(0xFFFFFFFFu));
    const Image out = applied(dot,
                              styled({effectOf(EffectType::dropShadow, {{DropShadowParam::direction, direction},
                                                                        {DropShadowParam::distance, distance},
                                                                        {DropShadowParam::softness, 0},
                                                                        {DropShadowParam::opacity, 100}})}),
                              1);
    // With softness 0 the shadow is one pixel too, so the first pixel found that is not
    // transparent, other than the dot, gives the offset.
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            if ((x != 20 || y != 20) && test::pixelOf(out, x, y) != 0)
                return {x - 20, y - 20};
    // Also the result when no shadow is seen, so a case expecting (0, 0) would prove nothing.
    return {0, 0};
}

TEST(GraphicEffects, ShadowOffsets) {
    struct Case {
        double direction, distance;
        std::pair<int, int> offset;
    };
    // The offsets are (-cos, sin) of the direction times the distance, with y pointing down. For
    // 135 degrees and 8 both parts are 5.66, which rounds to 6.
    const Case cases[] = {
        {0, 2.5, {-3, 0}}, {180, 2.5, {3, 0}},  // halves away from zero
        {90, 4, {0, 4}},   {135, 8, {6, 6}},    // the default direction falls down and right
        {-90, 5, {0, -5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hardShadowOffset(c.direction, c.distance), c.offset) << c.direction << " " << c.distance;
}

TEST(GraphicEffects, ColoursStrengthsAndKeyframes) {
    const Image source = drawnTitle(140, 70);
    // Zero in ix means not found yet and ends both loops once it changes, so a hit in column 0
    // would not count.
    int ix = 0, iy = 0;  // an opaque pixel of a glyph
    for (int y = 0; y < 70 && ix == 0; ++y)
        for (int x = 0; x < 140 && ix == 0; ++x)
            if (morvel::pixelAlpha(test::pixelOf(source, x, y)) == 255)
                ix = x, iy = y;
    ASSERT_GT(ix, 0);
    const std::uint32_t inside = test::pixelOf(source, ix, iy);
    using O = OutlineParam;
    const Clip red = styled({effectOf(EffectType::outline, {{O::colour, double(0xFFFF0000u)}, {O::width, 5}})});
    const Image outlined = applied(source, red, 1);
    // The outline lies beneath the text, so it cannot show through a fully opaque pixel.
    EXPECT_EQ(test::pixelOf(outlined, ix, iy), inside);  // opaque text keeps its colour
    // The colour's alpha scales the strength; keyframes on the colour are ignored.
    Clip half = styled({effectOf(EffectType::outline, {{O::colour, double(0x80FF0000u)}, {O::width, 5}})});
    // This key would turn the outline green if it were honoured.
    half.effects[0].params[O::colour].keys = {{0, double(0xFF00FF00u)}};
    const Image halfOutlined = applied(source, half, 1);
    int stronger = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 140; ++x) {
            const std::uint32_t a = test::pixelOf(outlined, x, y), b = test::pixelOf(halfOutlined, x, y);
            // Pure red adds no green to the stored pixel, so any change in green would come from
            // the ignored key.
            EXPECT_EQ(morvel::pixelGreen(b), morvel::pixelGreen(test::pixelOf(source, x, y)));
            // Counts the pixels where alpha 0xFF gives a denser outline than 0x80.
            stronger += morvel::pixelAlpha(a) > morvel::pixelAlpha(b) ? 1 : 0;
        }
    EXPECT_GT(stronger, 100);
    // Keyframes on Width are honoured.
    Clip animated = red;
    // At frame 0 the width is 0 and the source must come back unchanged; at frame 10 it is 5, the
    // same as the static width of the red outline.
    animated.effects[0].params[O::width].keys = {{0, 0}, {10, 5}};
    EXPECT_EQ(test::maxByteDifference(applied(source, animated, 1, 0), source), 0);
    EXPECT_EQ(test::maxByteDifference(applied(source, animated, 1, 10), outlined), 0);
    // Two outlines: only the later one draws.
    Clip two = red;
    // The blue outline goes in front of the red one in the list. At width 20 against 5 it would
    // stick out far beyond the red if it were drawn.
    two.effects.insert(two.effects.begin(),
                       effectOf(EffectType::outline, {{O::colour, double(0xFF0000FFu)}, {O::width, 20}}));
    EXPECT_EQ(test::maxByteDifference(applied(source, two, 1), outlined), 0);
    // The Gradient Fill colours' alpha bytes change nothing.
    using F = GradientFillParam;
    // The two fills differ in the alpha byte of the start colour only, 0xFF against 0x00.
    const Clip opaque = styled({effectOf(EffectType::gradientFill, {{F::startColour, double(0xFF102030u)}})});
    const Clip clear = styled({effectOf(EffectType::gradientFill, {{F::startColour, double(0x00102030u)}})});
    EXPECT_EQ(test::maxByteDifference(applied(source, opaque, 1), applied(source, clear, 1)), 0);
    // Shows that the fill really changed the text, so the comparison above is not between two
    // untouched layers.
    EXPECT_NE(test::pixelOf(applied(source, opaque, 1), ix, iy), inside);
}

// Lengths a keyframe can set to anything stay within the layer: no overflow, no endless blur.
TEST(GraphicEffects, HugeAndBrokenLengthsStayInTheLayer) {
    const Image source = drawnTitle(96, 48);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 1e12 is beyond a 32-bit int and 1e300 beyond a float as well; the infinities and NaN have no
    // integer value at all.
    for (const double v : {1e12, -1e12, 1e300, inf, -inf, nan}) {
        SCOPED_TRACE(v);
        // All four styles get the value in one clip. The shadow's direction stays at 30, where
        // sine and cosine are both non-zero, so the distance reaches both axes.
        const Clip clip = styled({effectOf(EffectType::outline, {{OutlineParam::width, v}}),
                                  effectOf(EffectType::outerGlow, {{OuterGlowParam::size, v}}),
                                  effectOf(EffectType::dropShadow, {{DropShadowParam::distance, v},
                                                                    {DropShadowParam::softness, v},
                                                                    {DropShadowParam::direction, 30}}),
                                  effectOf(EffectType::gradientFill, {{GradientFillParam::angle, v}})});
        // The main check is that this call returns at all; the pixels are not compared, as only
        // the layer's width is fixed here.
        const Image out = applied(source, clip, 1);
        EXPECT_EQ(out.getWidth(), 96);
    }
}

}  // namespace
}  // namespace ardel
