// A seeded random differential against the software renderer: clips, fills, transforms, saved
// states and transparency layers in random order, drawn by both renderers (the OpenGL one
// with 4 samples and with 1), must agree to 35 dB PSNR. The run prints its seed;
// ARDEL_GL_SEED replays one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/framework/gui/gl/GLTestSupport.h"
#include "tests/framework/gui/gl/ImageCompare.h"

using namespace morvel;
using namespace gltest;

namespace {

constexpr int kWidth = 200, kHeight = 150;
constexpr int kScenes = 6, kOperations = 24;

class SceneMaker {
public:
    explicit SceneMaker(std::uint32_t seed) : random_(seed) {}

    // The operations of one scene; what they are goes into the description.
    std::vector<Drawing> make() {
        description_.clear();
        std::vector<Drawing> ops;
        ops.push_back([](Graphics& g) { g.fillAll(Colour(0xFFF0F0F0u)); });
        // What restoreState and endTransparencyLayer return to: a save, or a layer's start.
        struct Level {
            bool layer, rotated;
        };
        std::vector<Level> levels;
        bool rotated = false;
        for (int i = 0; i < kOperations; ++i) {
            switch (pick(10)) {
                case 0:
                    ops.push_back([](Graphics& g) { g.saveState(); });
                    note("save");
                    levels.push_back({false, rotated});
                    break;
                case 1:
                    // At a layer's start this ends the layer.
                    if (!levels.empty()) {
                        ops.push_back([](Graphics& g) { g.restoreState(); });
                        note("restore");
                        rotated = levels.back().rotated;
                        levels.pop_back();
                    }
                    break;
                case 2: {
                    const AffineTransform t = transform();
                    rotated = rotated || t.m01 != 0.0f;
                    ops.push_back([t](Graphics& g) { g.addTransform(t); });
                    note("transform", t);
                    break;
                }
                case 3: {
                    const Rectangle<int> r = rectangle();
                    ops.push_back([r](Graphics& g) { g.reduceClipRegion(r); });
                    note("clip rectangle", r);
                    break;
                }
                case 4: {
                    const Path p = shape();
                    ops.push_back([p](Graphics& g) { g.reduceClipRegion(p); });
                    note("clip path " + p.toSvgPathData().toStdString());
                    break;
                }
                case 5:
                    // The software renderer removes a rotated rectangle's bounding box.
                    if (!rotated) {
                        const Rectangle<int> r = rectangle();
                        ops.push_back([r](Graphics& g) { g.excludeClipRegion(r); });
                        note("exclude", r);
                    }
                    break;
                case 6:
                case 7: {
                    const FillType fill = fillType();
                    const Path p = shape();
                    ops.push_back([fill, p](Graphics& g) {
                        g.setFillType(fill);
                        g.fillPath(p);
                    });
                    note("fill path " + p.toSvgPathData().toStdString());
                    break;
                }
                case 8: {
                    const FillType fill = fillType();
                    const Rectangle<int> r = rectangle();
                    const bool whole = pick(2) == 0;
                    ops.push_back([fill, r, whole](Graphics& g) {
                        g.setFillType(fill);
                        if (whole)
                            g.fillRect(r);
                        else
                            g.fillRect(r.toFloat().expanded(0.25f, 0.25f));
                    });
                    note(whole ? "fill rectangle" : "fill rectangle, widened by 0.25", r);
                    break;
                }
                case 9: {
                    const auto layer =
                        std::find_if(levels.rbegin(), levels.rend(), [](const Level& l) { return l.layer; });
                    if (layer != levels.rend() && pick(2) == 0) {
                        ops.push_back([](Graphics& g) { g.endTransparencyLayer(); });
                        note("end layer");
                        rotated = layer->rotated;
                        levels.erase(std::prev(layer.base()), levels.end());
                    } else {
                        const float opacity = value(0.3f, 1.0f);
                        ops.push_back([opacity](Graphics& g) { g.beginTransparencyLayer(opacity); });
                        note("begin layer " + std::to_string(opacity));
                        levels.push_back({true, rotated});
                    }
                    break;
                }
            }
        }
        return ops;
    }

    const std::string& description() const { return description_; }

private:
    void note(const std::string& what) { description_ += what + "\n"; }
    void note(const std::string& what, const Rectangle<int>& r) {
        note(what + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
             std::to_string(r.height));
    }
    void note(const std::string& what, const AffineTransform& t) {
        note(what + " " + std::to_string(t.m00) + " " + std::to_string(t.m01) + " " + std::to_string(t.m02) + " " +
             std::to_string(t.m10) + " " + std::to_string(t.m11) + " " + std::to_string(t.m12));
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    float value(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random_); }

    // Colours of moderate contrast to the light background: one sample draws aliased edges.
    Colour colour() {
        return Colour::fromRGBA(std::uint8_t(130 + pick(100)), std::uint8_t(130 + pick(100)),
                                std::uint8_t(130 + pick(100)), std::uint8_t(pick(3) == 0 ? 255 : 120 + pick(136)));
    }

    AffineTransform transform() {
        switch (pick(3)) {
            case 0:
                return AffineTransform::translation(value(-20.0f, 20.0f), value(-15.0f, 15.0f));
            case 1:
                return AffineTransform::rotation(value(-0.5f, 0.5f), value(40.0f, 160.0f), value(30.0f, 120.0f));
            default: {
                const float s = value(0.75f, 1.3f);
                return AffineTransform::scale(s, s, 100.0f, 75.0f);
            }
        }
    }

    Rectangle<int> rectangle() {
        const int x = pick(150), y = pick(110);
        return {x - 10, y - 10, 20 + pick(100), 20 + pick(80)};
    }

    Path shape() {
        Path p;
        const float cx = value(30.0f, 170.0f), cy = value(25.0f, 125.0f), r = value(15.0f, 60.0f);
        switch (pick(3)) {
            case 0:
                p.addEllipse(cx - r, cy - r * 0.8f, 2.0f * r, 1.6f * r);
                break;
            case 1:
                p.addStar({cx, cy}, 5 + pick(4), r * 0.45f, r, value(0.0f, 3.0f));
                break;
            default:
                p.startNewSubPath(cx + value(-r, r), cy + value(-r, r));
                for (int k = 0; k < 5; ++k)
                    p.lineTo(cx + value(-r, r), cy + value(-r, r));
                p.closeSubPath();
                break;
        }
        p.setUsingNonZeroWinding(pick(3) != 0);
        return p;
    }

    FillType fillType() {
        if (pick(4) != 0)
            return FillType(colour());
        const Point<float> p1{value(0.0f, 200.0f), value(0.0f, 150.0f)};
        const Point<float> p2{value(0.0f, 200.0f), value(0.0f, 150.0f)};
        ColourGradient gradient(colour(), p1, colour(), p2, pick(2) == 0);
        gradient.addColour(0.5f, colour());
        FillType fill;
        fill.kind = FillType::gradient;
        fill.gradientFill = std::make_shared<const ColourGradient>(gradient);
        return fill;
    }

    std::mt19937 random_;
    std::string description_;
};

std::uint32_t runSeed() {
    if (const char* fixed = std::getenv("ARDEL_GL_SEED"); fixed != nullptr && *fixed != '\0')
        return std::uint32_t(std::strtoul(fixed, nullptr, 10));
    return std::random_device{}();
}

}  // namespace

TEST(OpenGLRendererRandomScenes, AgreeWithTheSoftwareRenderer) {
    REQUIRE_GL();
    const std::uint32_t seed = runSeed();
    std::printf("random scenes: seed %u (ARDEL_GL_SEED=%u replays it)\n", seed, seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    SceneMaker maker(seed);
    for (int scene = 0; scene < kScenes; ++scene) {
        const std::vector<Drawing> ops = maker.make();
        const Drawing draw = [&ops](Graphics& g) {
            for (const Drawing& op : ops)
                op(g);
        };
        const Image software = drawWithSoftware(kWidth, kHeight, draw);
        for (const int samples : {4, 1}) {
            const Image ours = drawWithOpenGL(kWidth, kHeight, samples, draw);
            const double value =
                psnr(ours, software, "random-" + std::to_string(scene) + "-" + std::to_string(samples));
            EXPECT_GE(value, 35.0) << "scene " << scene << ", " << samples << " samples:\n" << maker.description();
        }
    }
}
