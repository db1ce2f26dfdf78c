// Mask editing on the program monitor's picture: the pen draws, closes, inserts and removes
// points; the selection tool switches point types, resizes and moves masks; the steps each
// gesture records; the overlay key; and masks from damaged projects.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>

#include "app/monitors/MaskPathEdits.h"
#include "tests/app/monitors/PictureTestSupport.h"

namespace ardel {
namespace {

using test::monitors::kAlt;
using test::monitors::Pt;

class PictureMasksTest : public test::monitors::PictureTest {
protected:
    void SetUp() override {
        PictureTest::SetUp();
        editor.select({clipId}, false);
    }
    std::vector<int> masks() const {
        std::vector<int> out;
        for (int i = 0; i < int(clip().effects.size()); ++i)
            if (clip().effects[std::size_t(i)].type == EffectType::mask)
                out.push_back(i);
        return out;
    }
    const Effect& mask(int index) const { return clip().effects.at(std::size_t(index)); }
    MaskPath path(int index) const { return MaskPath::fromData(mask(index).data); }
    // A mask-local point of the mask on the screen.
    Pt onScreen(int index, Pt p) { return monitor->maskPointOnScreen(clipId, index, p); }
    // A closed corner path added as one step; its index.
    int addPath(const std::vector<Pt>& points) {
        MaskPath p;
        for (const Pt q : points)
            p.vertices.push_back({q.x, q.y, 0, 0, 0, 0});
        return editor.addMask(clipId, int(MaskShape::bezier), p.toData(), -1);
    }
    std::vector<std::string> namesSince(std::size_t from) const {
        std::vector<std::string> out;
        const auto names = editor.historyNames();
        for (std::size_t i = from; i < steps(); ++i)
            out.push_back(names[i].toStdString());
        return out;
    }
};

TEST_F(PictureMasksTest, ThePenDrawsAMaskAndClosesItWithin8PxOfTheFirstPoint) {
    for (const float reach : {8.0f, 8.5f}) {
        SCOPED_TRACE(reach);
        editor.setTool(Tool::pen);
        const std::size_t before = steps();
        const Pt a = screen({100, 100}), b = screen({400, 100}), c = screen({300, 300});
        click(a);
        ASSERT_EQ(masks().size(), 1u);
        const int m = masks()[0];
        click(b);
        // Two points: even a click on the first appends.
        click(b);
        EXPECT_EQ(path(m).vertices.size(), 3u);
        editor.undo();
        click(c);
        click({a.x + reach, a.y});
        if (reach <= 8.0f) {
            EXPECT_EQ(namesSince(before),
                      (std::vector<std::string>{"Add Bezier Mask", "Add Mask Point", "Add Mask Point", "Close Mask"}));
            EXPECT_TRUE(path(m).closed);
            EXPECT_EQ(path(m).vertices.size(), 3u);
            EXPECT_FALSE(editor.penMask.has_value());
            EXPECT_EQ(monitor->selectedMaskPoint, -1);
        } else {
            EXPECT_FALSE(path(m).closed);
            EXPECT_EQ(path(m).vertices.size(), 4u);
            editor.setTool(Tool::selection);  // finishes the drawing: closes the path
            EXPECT_TRUE(path(m).closed);
        }
        while (!masks().empty())
            editor.undo();
    }
}

TEST_F(PictureMasksTest, AClosedPenPathIsReCentredOnlyUnturnedAndUnscaled) {
    for (const double rotation : {0.0, 5.0}) {
        SCOPED_TRACE(rotation);
        editor.setTool(Tool::pen);
        click(screen({100, 100}));
        const int m = masks().at(0);
        editor.edit("Turn", [&](Sequence& s) {
            s.clip(clipId)->effects[std::size_t(m)].params[MaskParam::rotation].value = rotation;
        });
        for (const Pt p : {Pt{401, 100}, Pt{300, 301}})
            click(onScreen(m, {p.x - float(mask(m).params[MaskParam::centerX].value), p.y}));
        const Pt first = onScreen(m, {path(m).vertices[0].x, path(m).vertices[0].y});
        const MaskPath open = path(m);
        click(first);
        ASSERT_TRUE(path(m).closed);
        if (rotation == 0.0) {
            // The points' middle in sequence-local pixels, rounded: the outline stays in place.
            const double cx = mask(m).params[MaskParam::centerX].value, cy = mask(m).params[MaskParam::centerY].value;
            float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
            for (const MaskVertex& v : open.vertices) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
            EXPECT_EQ(cx, std::round((minX + maxX) / 2));
            EXPECT_EQ(cy, std::round((minY + maxY) / 2));
            for (std::size_t i = 0; i < open.vertices.size(); ++i) {
                EXPECT_FLOAT_EQ(path(m).vertices[i].x + float(cx), open.vertices[i].x);
                EXPECT_FLOAT_EQ(path(m).vertices[i].y + float(cy), open.vertices[i].y);
            }
        } else {
            EXPECT_EQ(mask(m).params[MaskParam::centerX].value, 0.0);
            EXPECT_EQ(path(m).vertices, open.vertices);
        }
        while (!masks().empty())
            editor.undo();
    }
}

TEST_F(PictureMasksTest, ThePenOnAClosedPathRemovesKeepsOrInsertsPoints) {
    editor.setTool(Tool::pen);
    const int three = addPath({{-100, -50}, {100, -50}, {0, 80}});
    std::size_t before = steps();
    click(onScreen(three, {100, -50}));
    EXPECT_EQ(steps(), before);  // three points stay three
    EXPECT_EQ(path(three).vertices.size(), 3u);
    EXPECT_TRUE(masks().size() == 1u);
    editor.undo();

    const int four = addPath({{-100, -50}, {100, -50}, {100, 50}, {-100, 50}});
    click(onScreen(four, {100, 50}));
    EXPECT_EQ(lastStep(), "Remove Mask Point");
    EXPECT_EQ(path(four).vertices.size(), 3u);
    editor.undo();

    // 5.9 px (on the screen) below the middle of the top edge inserts; 6 px starts a new mask.
    const Pt middle = onScreen(four, {0, -50});
    before = steps();
    click({middle.x, middle.y + 5.9f});
    EXPECT_EQ(lastStep(), "Add Mask Point");
    ASSERT_EQ(path(four).vertices.size(), 5u);
    EXPECT_EQ(monitor->selectedMaskPoint, 1);
    EXPECT_NEAR(path(four).vertices[1].x, 0.0f, 1e-3);
    EXPECT_EQ(path(four).vertices[1].inX, 0.0f);  // between two corners: a corner
    editor.undo();
    click({middle.x, middle.y + 6.0f});
    EXPECT_EQ(lastStep(), "Add Bezier Mask");
    EXPECT_EQ(masks().size(), 2u);
}

TEST_F(PictureMasksTest, TheSelectionToolSwitchesPointsResizesAndMovesMasks) {
    // A point whose neighbours coincide becomes smooth with tangents (20, 0).
    const int bezier = addPath({{0, 0}, {100, 50}, {0, 0}});
    click(onScreen(bezier, {100, 50}), kAlt);
    EXPECT_EQ(lastStep(), "Mask Point Type");
    const MaskVertex v = path(bezier).vertices[1];
    EXPECT_EQ((std::array{v.outX, v.outY, v.inX, v.inY}), (std::array{20.0f, 0.0f, -20.0f, 0.0f}));
    editor.undo();
    editor.undo();

    // The ellipse's right-middle handle onto its centre: Width stops at 4, Height stays.
    const int ellipse = editor.addMask(clipId, int(MaskShape::ellipse), {}, -1);
    const double width = mask(ellipse).params[MaskParam::width].value;
    const double height = mask(ellipse).params[MaskParam::height].value;
    dragFromTo(onScreen(ellipse, {float(width) / 2, 0}), onScreen(ellipse, {0, 0}));
    EXPECT_EQ(lastStep(), "Mask Size");
    EXPECT_EQ(mask(ellipse).params[MaskParam::width].value, 4.0);
    EXPECT_EQ(mask(ellipse).params[MaskParam::height].value, height);
    editor.undo();

    // Two overlapping ellipses: the target (the last) moves when it holds the press; a press
    // inside the first alone makes it the target and moves it.
    const int second = editor.addMask(clipId, int(MaskShape::ellipse), {}, -1);
    editor.edit("Shift", [&](Sequence& s) {
        s.clip(clipId)->effects[std::size_t(second)].params[MaskParam::centerX].value = width / 2;
    });
    const float k = monitor->imageRect().width / float(editor.sequence.width);
    const Pt overlap = onScreen(second, {-float(width) / 4, 0});
    dragFromTo(overlap, {overlap.x + 10.6f * k, overlap.y});
    EXPECT_EQ(lastStep(), "Move Mask");
    EXPECT_EQ(mask(second).params[MaskParam::centerX].value, std::round(width / 2 + 10.6));
    EXPECT_EQ(mask(ellipse).params[MaskParam::centerX].value, 0.0);
    editor.undo();
    const Pt firstOnly = onScreen(ellipse, {-float(width) * 0.45f, 0});
    dragFromTo(firstOnly, {firstOnly.x + 20 * k, firstOnly.y});
    EXPECT_EQ(editor.activeMask(clipId), ellipse);
    EXPECT_EQ(mask(ellipse).params[MaskParam::centerX].value, 20.0);
    EXPECT_EQ(mask(second).params[MaskParam::centerX].value, std::round(width / 2));
}

// Drags: the pen's first point pulled into symmetric tangents (Alt breaks the symmetry), a
// point moved and an out tangent pulled with the selection tool; each one step of its name.
TEST_F(PictureMasksTest, DragsPullTangentsAndMovePointsAsOneNamedStepEach) {
    const float k = monitor->imageRect().width / float(editor.sequence.width);
    for (const int mods : {0, kAlt}) {
        SCOPED_TRACE(mods);
        editor.setTool(Tool::pen);
        const Pt a = screen({100, 100});
        const std::size_t before = steps();
        dragFromTo(a, {a.x + 20 * k, a.y + 10 * k}, mods);
        const int m = masks().at(0);
        EXPECT_EQ(namesSince(before), (std::vector<std::string>{"Add Bezier Mask", "Mask Point Tangent"}));
        const MaskVertex v = path(m).vertices.at(0);
        EXPECT_NEAR(v.outX, 20, 1e-3);
        EXPECT_NEAR(v.outY, 10, 1e-3);
        EXPECT_NEAR(v.inX, mods == kAlt ? 0 : -20, 1e-3);
        EXPECT_NEAR(v.inY, mods == kAlt ? 0 : -10, 1e-3);
        editor.setTool(Tool::selection);  // one point: the mask goes again
        while (!masks().empty())
            editor.undo();
    }

    const int m = addPath({{-100, -50}, {100, -50}, {0, 80}});
    editor.setTool(Tool::selection);
    dragFromTo(onScreen(m, {100, -50}), {onScreen(m, {100, -50}).x + 10 * k, onScreen(m, {100, -50}).y + 4 * k});
    EXPECT_EQ(lastStep(), "Mask Path");
    EXPECT_NEAR(path(m).vertices[1].x, 110, 1e-3);
    EXPECT_NEAR(path(m).vertices[1].y, -46, 1e-3);
    EXPECT_EQ(monitor->selectedMaskPoint, 1);

    click(onScreen(m, {110, -46}), kAlt);  // smooth now: tangents from its neighbours
    EXPECT_EQ(lastStep(), "Mask Point Type");
    const MaskVertex smooth = path(m).vertices[1];
    ASSERT_NE(smooth.outX, 0.0f);
    const Pt out = onScreen(m, {smooth.x + smooth.outX, smooth.y + smooth.outY});
    for (const int mods : {0, kAlt}) {
        SCOPED_TRACE(mods);
        dragFromTo(out, {out.x + 6 * k, out.y}, mods);
        EXPECT_EQ(lastStep(), "Mask Path");
        const MaskVertex pulled = path(m).vertices[1];
        EXPECT_NEAR(pulled.outX, smooth.outX + 6, 1e-3);
        EXPECT_NEAR(pulled.inX, mods == kAlt ? smooth.inX : -(smooth.outX + 6), 1e-3);
        editor.undo();
    }
}

TEST_F(PictureMasksTest, ToggleSmoothTakesThePathAsARing) {
    MaskPath p;
    for (const Pt q : {Pt{0, 0}, Pt{60, 0}, Pt{60, 60}, Pt{0, 60}})
        p.vertices.push_back({q.x, q.y, 0, 0, 0, 0});
    toggleSmooth(p, 0);  // its neighbours are the last point and the second
    EXPECT_EQ((std::array{p.vertices[0].outX, p.vertices[0].outY}), (std::array{10.0f, -10.0f}));
    toggleSmooth(p, 0);
    EXPECT_EQ(p.vertices[0], (MaskVertex{0, 0, 0, 0, 0, 0}));
    toggleSmooth(p, 4);  // outside: nothing
    EXPECT_EQ(p.vertices.size(), 4u);
}

// De Casteljau of the original control points in numpy: each half of a split, sampled at
// 200 points, lies on the original curve.
TEST_F(PictureMasksTest, ASplitKeepsTheCurveAndTwoCornersGiveACorner) {
    std::mt19937 random(76);
    std::uniform_real_distribution<float> coordinate(-300.0f, 300.0f), share(0.05f, 0.95f);
    const auto rows = scratch / "splits.txt";
    {
        std::ofstream out(rows);
        for (int i = 0; i < 20; ++i) {
            MaskPath p;
            p.vertices = {{coordinate(random), coordinate(random), 0, 0, coordinate(random), coordinate(random)},
                          {coordinate(random), coordinate(random), coordinate(random), coordinate(random), 0, 0}};
            p.closed = false;
            const MaskPath original = p;
            const float t = share(random);
            ASSERT_EQ(splitSegment(p, 0, t), 1);
            const auto& a = original.vertices[0];
            const auto& b = original.vertices[1];
            const auto& s = p.vertices;
            out << t << ' ' << a.x << ' ' << a.y << ' ' << a.x + a.outX << ' ' << a.y + a.outY << ' ' << b.x + b.inX
                << ' ' << b.y + b.inY << ' ' << b.x << ' ' << b.y;
            for (const auto& [from, to] : {std::pair{s[0], s[1]}, std::pair{s[1], s[2]}})
                out << ' ' << from.x << ' ' << from.y << ' ' << from.x + from.outX << ' ' << from.y + from.outY << ' '
                    << to.x + to.inX << ' ' << to.y + to.inY << ' ' << to.x << ' ' << to.y;
            out << '\n';
        }
    }
    const auto checked =
        test::run({test::kPython, test::testScript("app/monitors/check_bezier_split.py").string(), rows.string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;

    MaskPath corners;
    corners.vertices = {{0, 0, 0, 0, 0, 0}, {100, 40, 0, 0, 0, 0}};
    // The closing segment, back to the first point: the cubic through (100, 40), (100, 40), (0, 0),
    // (0, 0) at 1/4 lies 0.15625 of the way.
    ASSERT_EQ(splitSegment(corners, 1, 0.25f), 2);
    EXPECT_EQ(corners.vertices[2], (MaskVertex{84.375f, 33.75f, 0, 0, 0, 0}));
    EXPECT_EQ(corners.vertices[0], (MaskVertex{0, 0, 0, 0, 0, 0}));
}

TEST_F(PictureMasksTest, TheOverlayKeyFollowsTheMasksTheSelectionAndThePen) {
    EXPECT_EQ(monitor->maskOverlayKey().rfind("|mask-1:-1:0:0", 0), 0u);
    const int m = addPath({{-100, -50}, {100, -50}, {0, 80}});
    const std::string shown = monitor->maskOverlayKey();
    EXPECT_NE(shown.find(fmt::format("|mask{}:", m)), std::string::npos);
    EXPECT_EQ(monitor->maskOverlayKey(), shown);  // nothing changed: the same key
    editor.edit("Move",
                [&](Sequence& s) { s.clip(clipId)->effects[std::size_t(m)].params[MaskParam::centerX].value = 3; });
    EXPECT_NE(monitor->maskOverlayKey(), shown);
    editor.undo();
    EXPECT_EQ(monitor->maskOverlayKey(), shown);
    editor.setTool(Tool::razor);
    EXPECT_EQ(monitor->maskOverlayKey(), "");
    editor.setTool(Tool::selection);
    editor.setPlayhead(clip().start + clip().dur);
    EXPECT_EQ(monitor->maskOverlayKey(), "");
}

// The overlay image is built again only when its key changes: playback that keeps up (every
// frame the playhead reached was shown) builds none after its first, a dropped frame builds one
// for the badge, and stopping builds one for the box and the masks, which then follow the playhead.
TEST_F(PictureMasksTest, PlaybackThatKeepsUpBuildsNoOverlay) {
    addPath({{-100, -50}, {100, -50}, {0, 80}});
    editor.edit("Move", [&](Sequence& s) {
        Param& x = s.clip(clipId)->effects.back().params[MaskParam::centerX];
        x.keys = {{0, -40.0}, {40, 40.0}};
    });
    std::string built = monitor->overlayKeyText();
    int builds = 0;
    const auto listenerCall = [&] {  // what updateOverlay(false) does with the key
        if (const std::string key = monitor->overlayKeyText(); key != built) {
            built = key;
            ++builds;
        }
    };
    editor.togglePlay();
    ASSERT_TRUE(editor.engine.isPlaying());
    listenerCall();
    EXPECT_EQ(builds, 1);  // the box and the masks leave
    for (std::int64_t f = 11; f <= 20; ++f) {
        editor.setPlayhead(f);
        monitor->shownFrames = monitor->expectedFrames;  // the frame arrived
        monitor->awaitedFrame = -1;
        listenerCall();
    }
    EXPECT_EQ(builds, 1);
    ++monitor->expectedFrames;  // one frame dropped: the badge's count changes
    listenerCall();
    EXPECT_EQ(builds, 2);
    editor.togglePlay();
    ASSERT_FALSE(editor.engine.isPlaying());
    monitor->expectedFrames = monitor->shownFrames = 0;
    listenerCall();
    EXPECT_EQ(builds, 3);
    editor.setPlayhead(21);  // the keyed mask moves: a new picture
    listenerCall();
    EXPECT_EQ(builds, 4);
    listenerCall();
    EXPECT_EQ(builds, 4);
}

// Paths of 0, 1 and 10,000 points, NaN and huge coordinates, and a clip at Scale 0: painting
// and every press, drag and release run without fault and write no value that is not finite.
TEST_F(PictureMasksTest, DamagedMasksDrawAndHitTestWithoutWritingNonFiniteValues) {
    const float nan = std::nanf("");
    std::vector<std::vector<MaskVertex>> paths{{}, {{5, 5, 0, 0, 0, 0}}, {}, {}, {}};
    for (int i = 0; i < 10000; ++i)
        paths[2].push_back({float(i % 100) * 3, float(i / 100) * 3, 1, 0, -1, 0});
    paths[3] = {{nan, 0, 0, 0, 0, 0}, {10, nan, 0, 0, 0, 0}, {nan, nan, nan, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
    paths[4] = {{1e30f, -1e30f, 0, 0, 0, 0}, {-1e30f, 1e30f, 0, 0, 0, 0}, {3e38f, 3e38f, 1e38f, 0, 0, 0}};
    const auto finiteModel = [this] {
        for (const Effect& e : clip().effects)
            for (const Param& p : e.params)
                if (!std::isfinite(p.value))
                    return false;
        return true;
    };
    std::set<int> damaged;
    for (const double scale : {100.0, 0.0}) {
        setMotion(MotionParam::scale, scale);
        for (const auto& vertices : paths) {
            MaskPath p;
            p.vertices = vertices;
            editor.edit("Damaged", [&](Sequence& s) {
                Effect mask = Effect::make(EffectType::mask);
                mask.params[MaskParam::shape].value = 2;
                mask.data = p.toData();
                s.clip(clipId)->effects.push_back(mask);
            });
            const int m = int(clip().effects.size()) - 1;
            damaged.insert(m);
            for (const Tool tool : {Tool::selection, Tool::pen}) {
                editor.setTool(tool);
                const Pt centre = screen({float(editor.sequence.width) / 2, float(editor.sequence.height) / 2});
                for (const Pt at : {centre, onScreen(m, {5, 5}), Pt{centre.x + 40, centre.y + 40}}) {
                    dragFromTo(at, {at.x + 9, at.y + 4});
                    click(at, kAlt);
                }
                morvel::Image image(morvel::Image::ARGB, 972, 640, true);
                morvel::Graphics g(image);
                monitor->paintOverlay(g);
                EXPECT_TRUE(finiteModel());
                // The masks the gestures made hold finite points only.
                for (const Effect& e : clip().effects) {
                    if (e.type != EffectType::mask || damaged.count(int(&e - clip().effects.data())) != 0)
                        continue;
                    for (const MaskVertex& v : MaskPath::fromData(e.data).vertices)
                        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.inX) &&
                                    std::isfinite(v.outX));
                }
            }
            editor.setTool(Tool::selection);
        }
    }
}

}  // namespace
}  // namespace ardel
