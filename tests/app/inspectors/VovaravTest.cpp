// The grading inspector, headless, driven as the window peer drives it: where its effects go in
// the chain, each drag one named step that undo takes back, the automatic correction on a real
// picture with its intensity against Python's rounding, the built-in LUT folder and chooser,
// the curve and wheel rows against Python's maths, and projects holding values it cannot show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "app/inspectors/VovaravPanel.h"
#include "app/inspectors/internal/VovaravRows.h"
#include "app/model/io/ProjectFile.h"
#include "app/render/colour/CubeLut.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using Panel = VovaravPanel;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / fmt::format("ardel-vovarav-{}-{}", ::getpid(), name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

Clip videoClip(std::int32_t id, std::int64_t start, std::int64_t dur, std::vector<EffectType> effects) {
    Clip c = test::editor::clip(id, ClipKind::video, start, dur);
    c.name = "Shot " + std::to_string(id);
    for (const EffectType t : effects)
        c.effects.push_back(Effect::make(t));
    return c;
}

std::vector<EffectType> chain(const Clip& clip) {
    std::vector<EffectType> types;
    for (const Effect& e : clip.effects)
        types.push_back(e.type);
    return types;
}

class Grading : public ::testing::Test {
protected:
    static constexpr int kWidth = 300;  // rows 288 wide: slider track 126 from x 104
    void SetUp() override {
        editor->modifyWithoutUndo([](Sequence& s) {
            s.video.resize(2);
            s.video[0].clips = {
                videoClip(1, 0, 100, {EffectType::motion, EffectType::opacity, EffectType::gaussianBlur}),
                videoClip(2, 100, 100, {EffectType::motion, EffectType::opacity})};
        });
        host.addAndMakeVisible(panel);
        panel.setBounds(0, 0, kWidth, 3000);
        select(1);
        editor->clearHistory();
    }
    void TearDown() override { guitest::drainMessages(); }

    void select(std::int32_t id) { editor->select({id}, false); }
    Clip& clip(std::int32_t id) { return *editor->sequence.clip(id); }
    morvel::Point<float> at(const char* label, float x, float y) {
        morvel::Component* row = panel.rowByLabel(label);
        EXPECT_NE(row, nullptr) << label;
        return row ? host.getLocalPoint(row, morvel::Point<float>{x, y}) : morvel::Point<float>{};
    }
    void drag(morvel::Point<float> from, float dx, float dy = 0) {
        host.press(from.x, from.y);
        const int steps = int(std::max(std::abs(dx), std::abs(dy)));
        for (int i = 1; i <= steps; ++i)
            host.move(from.x + dx * float(i) / float(steps), from.y + dy * float(i) / float(steps));
        host.release(from.x + dx, from.y + dy);
    }
    void doubleClick(morvel::Point<float> p) {
        host.peer().onMouseDown(morvel::MouseButton::left, p.x, p.y, {}, 1);
        host.release(p.x, p.y);
        host.peer().onMouseDown(morvel::MouseButton::left, p.x, p.y, {}, 2);
        host.release(p.x, p.y);
    }
    static float thumbX(double v, double min, double max) { return 104.0f + float((v - min) / (max - min)) * 126.0f; }
    std::string saved() { return sequenceFingerprint(editor->sequence).toStdString(); }
    std::vector<std::string> steps() {
        std::vector<std::string> out;
        for (const auto& n : editor->historyNames())
            out.push_back(n.toStdString());
        return out;
    }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    widgettest::Host host{kWidth, 3000};
    Panel panel{*editor};
};

TEST_F(Grading, EffectsGoWhereTheChainRulesSay) {
    using T = EffectType;
    const std::string before = saved();
    // The first Exposure drag appends the basic correction: one step for the whole drag.
    drag(at("Exposure", thumbX(0, -5, 5), 12), 25);
    EXPECT_EQ(chain(clip(1)), (std::vector<T>{T::motion, T::opacity, T::gaussianBlur, T::dadaduzOzare}));
    EXPECT_NEAR(clip(1).effects[3].params[0].value, std::round(25 * 10.0 / 126 * 100) / 100, 1e-12);
    EXPECT_EQ(steps(), std::vector<std::string>{"Vovarav: Exposure"});
    editor->undo();
    EXPECT_EQ(saved(), before);
    editor->redo();

    // A look LUT follows the basic correction; an input LUT goes after the built-in effects.
    panel.setLut(Panel::Look, "/luts/Film Look.cube");
    panel.setLut(Panel::Input, "builtin:Camera/LogC.cube");
    EXPECT_EQ(chain(clip(1)),
              (std::vector<T>{T::motion, T::opacity, T::lut, T::gaussianBlur, T::dadaduzOzare, T::lut}));
    EXPECT_EQ(clip(1).effects[2].data, std::vector<float>{1.0f});
    EXPECT_EQ(clip(1).effects[5].data, std::vector<float>{2.0f});
    EXPECT_EQ(steps().back(), "Vovarav: Input LUT: LogC");
    EXPECT_EQ(steps()[1], "Vovarav: Look LUT: Film Look");
    guitest::drainMessages();
    EXPECT_NE(panel.rowByLabel("Look Intensity"), nullptr);

    // Vignette starts at 0 and sits at the end; its first drag is one step.
    bool& vignette = Panel::collapsed("Vignette");
    vignette = false;
    panel.rebuild();
    // Whole pixels count: 13.6 px is 13 of the 126 px track, rounded to one decimal.
    drag(at("Amount", thumbX(0, 0, 100), 12), 13.6f);
    EXPECT_EQ(clip(1).effects.back().type, T::vignette);
    EXPECT_NEAR(clip(1).effects.back().params[0].value, 10.3, 1e-9);
    EXPECT_EQ(steps().back(), "Vovarav: Amount");
    const std::size_t count = steps().size();
    // A double click restores the default in one step.
    doubleClick(at("Amount", thumbX(10.3, 0, 100), 12));
    EXPECT_EQ(clip(1).effects.back().params[0].value, 0.0);
    EXPECT_EQ(steps().size(), count + 1);
    vignette = true;

    // With a look LUT and no basic correction, the correction goes before the LUT; removing
    // the look takes the LUT and its slider away.
    select(2);
    panel.setLut(Panel::Look, "/luts/Teal.cube");
    EXPECT_EQ(chain(clip(2)), (std::vector<T>{T::motion, T::opacity, T::lut}));
    panel.setParam(T::dadaduzOzare, 1, 20, Panel::Once, "Contrast");
    EXPECT_EQ(chain(clip(2)), (std::vector<T>{T::motion, T::opacity, T::dadaduzOzare, T::lut}));
    // Changing or removing the look leaves the state before it as it was: undo gives it back.
    const std::string withLook = saved();
    panel.setLut(Panel::Look, "/luts/Other.cube");
    editor->undo();
    EXPECT_EQ(saved(), withLook);
    panel.setLut(Panel::Look, {});
    EXPECT_EQ(chain(clip(2)), (std::vector<T>{T::motion, T::opacity, T::dadaduzOzare}));
    EXPECT_EQ(panel.rowByLabel("Look Intensity"), nullptr);
    editor->undo();
    EXPECT_EQ(saved(), withLook);
}

TEST_F(Grading, KeyframedParametersGetAKeyAtThePlayhead) {
    panel.setParam(EffectType::dadaduzOzare, 1, 5, Panel::Once, "Contrast");
    editor->modifyWithoutUndo([](Sequence& s) { s.clip(1)->effects[3].params[1].keys = {{0, 5.0}, {80, 5.0}}; });
    editor->setPlayhead(40);
    panel.setParam(EffectType::dadaduzOzare, 1, 30, Panel::Once, "Contrast");
    const Param& p = clip(1).effects[3].params[1];
    ASSERT_EQ(p.keys.size(), 3u);
    EXPECT_EQ(p.keys[1].frame, 40);
    EXPECT_EQ(p.keys[1].value, 30.0);
    EXPECT_EQ(panel.paramValue(EffectType::dadaduzOzare, 1, 0), 30.0);
}

TEST_F(Grading, BypassAndLooks) {
    EXPECT_FALSE(panel.isBypassed());
    panel.setBypassed(true);  // no grading effect: nothing to switch
    EXPECT_FALSE(panel.isBypassed());
    panel.applyLook(4);
    EXPECT_EQ(steps().back(), "Vovarav: Look Vintage");
    panel.setBypassed(true);
    EXPECT_TRUE(panel.isBypassed());
    EXPECT_TRUE(clip(1).effects[0].on);  // Motion stays on
    panel.setBypassed(false);
    EXPECT_FALSE(panel.isBypassed());
    panel.applyLook(0);
    const Effect& grade = clip(1).effects[3];
    for (const auto& [index, value] :
         std::vector<std::pair<int, double>>{{6, 100}, {7, 0}, {10, 0}, {11, 210}, {12, 0}, {13, 40}, {14, 0}})
        EXPECT_EQ(grade.params[std::size_t(index)].value, value) << index;
    panel.applyLook(8);  // out of range: nothing
    EXPECT_EQ(steps().back(), "Vovarav: Look None");
}

TEST_F(Grading, SampleFrames) {
    using F = std::vector<std::int64_t>;
    struct Case {
        std::int64_t start, length, playhead;
        F frames;
    };
    for (const Case& c : {Case{10, 1, 500, {10}},
                          {10, 1, 10, {10}},
                          {0, 10, 7, {1, 3, 5, 6, 7, 8}},
                          {0, 10, 10, {1, 3, 5, 6, 8}},
                          {100, 100, 99, {110, 130, 150, 169, 189}},
                          {100, 100, 150, {110, 130, 150, 169, 189}}})
        EXPECT_EQ(Panel::sampleFrames(c.start, c.length, c.playhead), c.frames) << c.length << " " << c.playhead;
}

// A 320 x 180 flat grey picture made by ImageMagick, graded by the automatic correction; the
// written values at each intensity against Python's rounding of halves away from zero.
TEST_F(Grading, AutoCorrectOnAPictureAndItsIntensity) {
    const fs::path dir = scratch("auto");
    const fs::path picture = dir / "grey.png";
    ASSERT_EQ(std::system(fmt::format("convert -size 320x180 xc:'#303030' '{}'", picture.string()).c_str()), 0);
    morvel::String error;
    const std::int32_t media = editor->mediaPool.importFile(morvel::String(picture.string()), error);
    ASSERT_NE(media, 0) << error.toStdString();
    editor->modifyWithoutUndo([media](Sequence& s) {
        s.clip(1)->media = media;
        s.clip(1)->in = 0;
    });
    const char* labels[3] = {"Auto", "Auto Tone", "Auto White Balance"};
    for (const Panel::AutoMode mode : {Panel::Both, Panel::Tone, Panel::WhiteBalance}) {
        panel.autoCorrect(mode);
        ASSERT_TRUE(panel.hasAutoResult()) << mode;
        EXPECT_NE(panel.rowByLabel("Intensity"), nullptr);
        EXPECT_EQ(steps().back(), fmt::format("Vovarav: {}", labels[mode]));
        const AutoGrade& r = *panel.autoResult();
        for (const double amount : {0.0, 50.0, 100.0}) {
            editor->modifyWithoutUndo([](Sequence& s) { s.clip(1)->effects.resize(3); });
            panel.applyAuto(amount, Panel::Once);
            const std::string script = fmt::format(
                "import math\n"
                "def r(x): return math.copysign(math.floor(abs(x) + 0.5), x)\n"
                "f = {} / 100\n"
                "e, c, h, s, w, b, t, n, sat = {}, {}, {}, {}, {}, {}, {}, {}, {}\n"
                "tone = [(0, r(f * e * 100) / 100), (1, r(f * c)), (2, r(f * h)), (3, r(f * s)), (8, r(f * w)),"
                " (9, r(f * b)), (6, r(100 + (sat - 100) * f))]\n"
                "wb = [(4, r(f * t)), (5, r(f * n))]\n"
                "pairs = (tone if {} != 2 else []) + (wb if {} != 1 else [])\n"
                "print(' '.join('%d=%r' % p for p in pairs))\n",
                amount, r.exposure, r.contrast, r.highlights, r.shadows, r.whites, r.blacks, r.temperature, r.tint,
                r.saturation, int(mode), int(mode));
            const fs::path py = dir / "judge.py";
            std::ofstream(py) << script;
            std::istringstream expected(run("python3 '" + py.string() + "'"));
            const Effect* grade = nullptr;
            for (const Effect& e : clip(1).effects)
                if (e.type == EffectType::dadaduzOzare)
                    grade = &e;
            ASSERT_NE(grade, nullptr);
            const Effect neutral = Effect::make(EffectType::dadaduzOzare);
            std::string pair;
            std::set<int> written;
            while (expected >> pair) {
                const int index = std::stoi(pair.substr(0, pair.find('=')));
                const double value = std::stod(pair.substr(pair.find('=') + 1));
                written.insert(index);
                EXPECT_EQ(grade->params[std::size_t(index)].value, value) << mode << " " << amount << " " << index;
            }
            EXPECT_EQ(written.size(), mode == Panel::Both ? 9u : mode == Panel::Tone ? 7u : 2u);
            for (int i = 0; i < 21; ++i) {
                if (!written.contains(i)) {
                    EXPECT_EQ(grade->params[std::size_t(i)], neutral.params[std::size_t(i)]) << i;
                }
            }
        }
    }
    // The intensity row: a drag from its thumb at 100 % half the track to the left is one step
    // at 50 %; a double click puts it back to 100 %.
    std::size_t count = steps().size();
    drag(at("Intensity", 104 + 126, 12), -63);
    EXPECT_EQ(panel.autoAmount(), 50.0);
    EXPECT_EQ(steps().size(), count + 1);
    EXPECT_EQ(steps().back(), "Vovarav: Auto White Balance");
    doubleClick(at("Intensity", 104 + 63, 12));
    EXPECT_EQ(panel.autoAmount(), 100.0);
    // "Reset Basic" drops the result: applyAuto does nothing then.
    count = steps().size();
    const auto reset = at("Basic Correction", 288 - 30, 14);
    host.press(reset.x, reset.y);
    host.release(reset.x, reset.y);
    EXPECT_EQ(steps().back(), "Vovarav: Reset Basic");
    EXPECT_FALSE(panel.hasAutoResult());
    panel.applyAuto(50, Panel::Once);
    EXPECT_EQ(steps().size(), count + 1);
    fs::remove_all(dir);
}

TEST_F(Grading, BuiltinLutFolderAndChooser) {
    const fs::path root = scratch("prefix");
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share/ardel/luts/Camera");
    fs::create_directories(root / "share/ardel/luts/Creative");
    for (const char* f : {"Camera/SLog3.cube", "Camera/LogC.cube", "Creative/Teal.cube", "Creative/Amber.cube"})
        std::ofstream(root / "share/ardel/luts" / f) << "LUT_3D_SIZE 2\n";
    ::unsetenv("ARDEL_LUT_DIR");
    setBuiltinLutDir({});
    locateBuiltinLuts(morvel::File(morvel::String((root / "bin/ardel").string())));
    EXPECT_EQ(builtinLutDir(), root / "share/ardel/luts");

    // The look chooser: "None", the creative group, then the camera group, each by name.
    panel.rebuild();
    auto* look = dynamic_cast<Panel::LutRow*>(panel.rowByLabel("Look"));
    ASSERT_NE(look, nullptr);
    std::vector<std::pair<int, std::string>> items;
    for (int i = 0; i < look->chooser.getNumItems(); ++i)
        items.emplace_back(look->chooser.getItemId(i), look->chooser.getItemText(i).toStdString());
    EXPECT_EQ(items, (std::vector<std::pair<int, std::string>>{
                         {1, "None"}, {100, "Amber"}, {101, "Teal"}, {102, "LogC"}, {103, "SLog3"}, {3, "Browse..."}}));
    EXPECT_EQ(look->chooser.getSelectedId(), 1);
    look->picked(101);
    EXPECT_EQ(panel.lutPath(Panel::Look), "builtin:Creative/Teal.cube");
    guitest::drainMessages();
    look = dynamic_cast<Panel::LutRow*>(panel.rowByLabel("Look"));
    EXPECT_EQ(look->chooser.getSelectedId(), 101);
    auto* input = dynamic_cast<Panel::LutRow*>(panel.rowByLabel("Input LUT"));
    EXPECT_EQ(input->chooser.getItemId(1), 100);
    EXPECT_EQ(input->chooser.getItemText(1).toStdString(), "LogC");
    // A chosen file outside the folder shows by its name with id 2; choosing it again does nothing.
    panel.setLut(Panel::Input, "/elsewhere/My Grade.cube");
    input = dynamic_cast<Panel::LutRow*>(panel.rowByLabel("Input LUT"));
    EXPECT_EQ(input->chooser.getSelectedId(), 2);
    EXPECT_EQ(input->chooser.getText().toStdString(), "My Grade");
    const std::size_t count = steps().size();
    input->picked(2);
    input->picked(999);  // beyond the items: ignored
    EXPECT_EQ(steps().size(), count);

    // The variable wins over a folder found or set before.
    const fs::path other = scratch("env");
    ::setenv("ARDEL_LUT_DIR", other.c_str(), 1);
    locateBuiltinLuts(morvel::File(morvel::String((root / "bin/ardel").string())));
    EXPECT_EQ(builtinLutDir(), other);
    ::unsetenv("ARDEL_LUT_DIR");
    setBuiltinLutDir({});
    // Without any folder the chooser holds "None", the separator and "Browse..." only.
    panel.rebuild();
    look = dynamic_cast<Panel::LutRow*>(panel.rowByLabel("Look"));
    EXPECT_EQ(look->chooser.getNumItems(), 3);  // "None", the chosen look's own item, "Browse..."
    fs::remove_all(root);
    fs::remove_all(other);
}

TEST_F(Grading, CurvesAgainstPython) {
    auto* curves = dynamic_cast<Panel::CurvesRow*>(panel.rowByLabel("curves"));
    ASSERT_NE(curves, nullptr);
    // Graph side F = 248 at X = 20, top 32. A click high above the diagonal adds the point on
    // the curve at the click's x; the drag then moves it.
    const float x = 20 + 0.25f * 248;
    drag(at("curves", x, 32 + 248 - 0.9f * 248), 0, 248 * 0.5f);
    EXPECT_EQ(steps(), std::vector<std::string>{"Vovarav: Curves"});
    // The red tab, then a point at x 0.75 left where the click put it.
    const auto red = at("curves", 42 + 13, 16);
    host.press(red.x, red.y);
    host.release(red.x, red.y);
    EXPECT_EQ(curves->channel(), 1);
    const auto p = at("curves", 20 + 0.75f * 248, 32 + 10);
    host.press(p.x, p.y);
    host.release(p.x, p.y);

    const std::vector<float> data = panel.curvesData();
    const std::string list = fmt::format("{}", fmt::join(data, ","));
    const std::string judged =
        run("python3 -c \"d=[" + list +
            "]\n"
            "i=0\nout=[]\n"
            "for c in range(4):\n"
            "  n=int(d[i]); i+=1\n"
            "  out.append(' '.join('%.3f:%.3f' % (d[i+2*k], d[i+2*k+1]) for k in range(n))); i+=2*n\n"
            "assert i==len(d)\n"
            "print('|'.join(out))\"");
    // Master: the point added at (0.25, 0.25) and dragged from the click's height, 0.9, down
    // by half the graph; red: the
    // linear curve's point at 0.75.
    EXPECT_EQ(judged,
              "0.000:0.000 0.250:0.400 1.000:1.000|0.000:0.000 0.750:0.750 1.000:1.000|"
              "0.000:0.000 1.000:1.000|0.000:0.000 1.000:1.000\n");

    // No new point within 0.01 in x of another: a click 0.005 right of the red point, lower
    // than its 8 px hit circle, adds nothing and takes no step.
    const std::size_t count = steps().size();
    const auto near = at("curves", 20 + 0.755f * 248, 32 + 248 - 0.2f * 248);
    host.press(near.x, near.y);
    host.release(near.x, near.y);
    EXPECT_EQ(panel.curvesData(), data);
    EXPECT_EQ(steps().size(), count);
}

TEST(GradingRows, InnerPointInterval) {
    struct Case {
        float wanted, previous, next, current, x;
    };
    // The interval [previous + 0.01, next - 0.01]; empty (neighbours closer than 0.02, or equal)
    // keeps the point where it is.
    for (const Case c : {Case{0.5f, 0.2f, 0.8f, 0.4f, 0.5f},
                         {0.1f, 0.2f, 0.8f, 0.4f, 0.21f},
                         {0.95f, 0.2f, 0.8f, 0.4f, 0.79f},
                         {-3.0f, 0.0f, 0.8f, 0.4f, 0.01f},
                         {0.6f, 0.5f, 0.505f, 0.5025f, 0.5025f},
                         {0.6f, 0.5f, 0.5f, 0.5f, 0.5f},
                         {std::nanf(""), 0.2f, 0.8f, 0.4f, 0.4f}})
        EXPECT_NEAR(Panel::CurvesRow::innerX(c.wanted, c.previous, c.next, c.current), c.x, 1e-6)
            << c.wanted << " " << c.previous << " " << c.next;
    EXPECT_TRUE(Panel::CurvesRow::tooClose({{0, 0}, {0.5f, 0.5f}, {1, 1}}, 0.505f));
    EXPECT_FALSE(Panel::CurvesRow::tooClose({{0, 0}, {0.5f, 0.5f}, {1, 1}}, 0.52f));
}

TEST(GradingRows, WheelHueAndAmountAgainstPython) {
    struct Case {
        float dx, dy;
    };
    const Case cases[] = {{30, 0}, {0, 30}, {-30, 0}, {0, -30}, {12, -7}, {-100, 100}, {3, 4}, {0.5f, -0.25f}};
    std::string points;
    for (const Case& c : cases)
        points += fmt::format("({},{}),", c.dx, c.dy);
    const std::string judged = run("python3 -c \"import math\nfor dx,dy in [" + points +
                                   "]:\n  a=math.degrees(math.atan2(dy,dx))\n  a=a+360 if a<0 else a\n"
                                   "  print('%.9f %.9f' % (a, min(math.hypot(dx,dy)/40.0,1)*100))\"");
    std::istringstream in(judged);
    for (const Case& c : cases) {
        double hue = 0, amount = 0;
        ASSERT_TRUE(in >> hue >> amount);
        const auto [h, a] = Panel::WheelsRow::hueAndAmount(c.dx, c.dy, 40.0f);
        EXPECT_NEAR(h, hue, 1e-6) << c.dx << " " << c.dy;
        EXPECT_NEAR(a, amount, 1e-6) << c.dx << " " << c.dy;
    }
}

TEST_F(Grading, WheelAndHslRowsTakeOneStepEach) {
    auto* wheels = dynamic_cast<Panel::WheelsRow*>(panel.rowByLabel("wheels"));
    ASSERT_NE(wheels, nullptr);
    const std::string before = saved();
    // The midtones wheel: a drag from its centre up and out past the disc keeps the amount at
    // 100 and points the hue straight up.
    const morvel::Point<float> c = wheels->centre(1);
    drag(at("wheels", c.x, c.y), 0, -60);
    ASSERT_EQ(clip(1).effects.back().type, EffectType::colorWheels);
    const auto wheel = [this](int i) { return clip(1).effects.back().params[std::size_t(i)].value; };
    EXPECT_EQ(wheel(3), 90.0);
    EXPECT_EQ(wheel(4), 100.0);
    EXPECT_EQ(steps(), std::vector<std::string>{"Vovarav: Color Wheel"});
    // A double click above the centre: its first click moves the puck there (a step), the
    // second resets the amount only. The level bar's drag is a step of its own.
    doubleClick(at("wheels", c.x, c.y - 10));
    EXPECT_EQ(wheel(4), 0.0);
    EXPECT_EQ(wheel(3), 90.0);
    const float d = wheels->diameter();
    drag(at("wheels", wheels->wheelLeft(1) + 4 + (d - 8) / 2, d + 36), 10);
    EXPECT_EQ(wheel(5), std::round(10 * 200 / double(d - 8)));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Vovarav: Color Wheel", "Vovarav: Color Wheel", "Vovarav: Reset Wheel",
                                                 "Vovarav: Wheel Level"}));
    editor->undo();
    editor->undo();
    editor->undo();
    editor->undo();
    EXPECT_EQ(saved(), before);

    // The HSL section opens on a click of its title; a Hue Shift drag is one step.
    const auto title = at("HSL Secondary", 60, 14);
    host.press(title.x, title.y);
    host.release(title.x, title.y);
    ASSERT_NE(panel.rowByLabel("Hue Shift"), nullptr);
    drag(at("Hue Shift", thumbX(0, -180, 180), 12), 7);
    EXPECT_EQ(steps().back(), "Vovarav: Hue Shift");
    EXPECT_EQ(clip(1).effects.back().params[18].value, std::round(7 * 360.0 / 126));
    Panel::collapsed("HSL Secondary") = true;
}

TEST_F(Grading, ProjectValuesItCannotShowChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    editor->modifyWithoutUndo([nan](Sequence& s) {
        Clip& c = *s.clip(1);
        Effect wheels = Effect::make(EffectType::colorWheels);
        wheels.params[1].value = nan;
        wheels.params[4].value = 1e300;
        wheels.params[8].value = -1e300;
        // Master: 10,000 points; red: two at equal x; green: two 0.005 apart.
        Effect curves = Effect::make(EffectType::rgbCurves);
        curves.data = {10000};
        for (int i = 0; i < 10000; ++i)
            curves.data.insert(curves.data.end(), {float(i) / 9999, float(i % 7) / 7});
        curves.data.insert(curves.data.end(),
                           {4, 0, 0, 0.5f, 0.2f, 0.5f, 0.8f, 1, 1, 4, 0, 0, 0.5f, 0.5f, 0.505f, 0.6f, 1, 1});
        Effect grade = Effect::make(EffectType::dadaduzOzare);
        for (Param& p : grade.params)
            p.value = nan;
        Effect strayLut = Effect::make(EffectType::lut);  // no data: not the panel's
        Effect oddLut = Effect::make(EffectType::lut);
        oddLut.data = {7};
        // Out of the usual order: curves and wheels before the correction.
        c.effects.insert(c.effects.end(), {curves, wheels, strayLut, grade, oddLut});
    });
    for (const char* section : {"HSL Secondary", "Vignette"})
        Panel::collapsed(section) = false;
    panel.rebuild();
    const std::string before = saved();
    morvel::Image image(morvel::Image::ARGB, kWidth, 3000, true);
    morvel::Graphics g(image);
    panel.paintEntireComponent(g, false);
    EXPECT_EQ(saved(), before);
    EXPECT_TRUE(steps().empty());
    EXPECT_EQ(panel.paramValue(EffectType::colorWheels, 1, 0), 0);  // NaN reads as the fallback
    EXPECT_EQ(panel.lutPath(Panel::Look), "");
    EXPECT_FALSE(panel.isBypassed());
    // A press and release without a move on the Exposure thumb writes nothing.
    const auto p = at("Exposure", thumbX(0, -5, 5), 12);
    host.press(p.x, p.y);
    host.release(p.x, p.y);
    EXPECT_EQ(saved(), before);
    for (const char* section : {"HSL Secondary", "Vignette"})
        Panel::collapsed(section) = true;
}

TEST_F(Grading, TargetClipAndHeader) {
    editor->clearSelection();
    editor->setPlayhead(500);
    EXPECT_EQ(panel.targetClip(), 0);
    EXPECT_EQ(panel.rowLabels(), std::vector<morvel::String>{"info"});
    // Under the playhead: the topmost visible track, skipping a hidden one.
    editor->modifyWithoutUndo([](Sequence& s) {
        s.video[1].clips = {videoClip(3, 0, 100, {})};
        s.video[1].muted = true;
        s.audio.resize(1);
        s.audio[0].clips = {test::editor::clip(9, ClipKind::audio, 0, 100)};
    });
    editor->setPlayhead(10);
    EXPECT_EQ(panel.targetClip(), 1);
    editor->modifyWithoutUndo([](Sequence& s) { s.video[1].muted = false; });
    EXPECT_EQ(panel.targetClip(), 3);
    editor->select({9}, false);  // an audio clip is ignored
    EXPECT_EQ(panel.targetClip(), 3);
    EXPECT_EQ(panel.rowLabels().front(), "Basic Correction");
    // Narrower than 172 px: the rows stay 160 wide.
    panel.setBounds(0, 0, 120, 600);
    EXPECT_EQ(panel.rowByLabel("Basic Correction")->getWidth(), 160);
}

}  // namespace
}  // namespace ardel
