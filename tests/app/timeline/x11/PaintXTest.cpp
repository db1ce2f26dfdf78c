// The timeline's picture in a window under Xvfb, judged column by column by Python readers of
// the picture: the rubber bands' lines, painted by the software renderer and then by the
// OpenGL one (a colour matte's Opacity and an audio clip's Volume, each with two keyframes),
// and the marks of zoomed-out clips a pixel wide or less.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/timeline/TimelinePanel.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/PeerRenderer.h"
#include "tests/support/ui/UiTestHost.h"

namespace ardel {
namespace {

using test::ui::UiTest;

Clip bandClip(std::int32_t id, ClipKind kind, EffectType type, std::vector<Keyframe> keys) {
    Clip c;
    c.id = id;
    c.kind = kind;
    c.start = 10;
    c.dur = 150;
    c.name = "band";
    c.effects = {Effect::make(type)};
    c.effects[0].params[0].keys = std::move(keys);
    return c;
}

// The judge's arguments for one clip's band: its columns, its rows and the keyframes' points in
// the window's picture.
std::vector<std::string> bandArguments(test::ui::UiTestHost& host, const TimelinePanel& panel, const Clip& c,
                                       TrackRef track, int skipLeft) {
    const auto rect = panel.clipRect(c, track);
    const auto area = TimelinePanel::rubberArea(rect);
    const TimelinePanel::Rubber rubber = TimelinePanel::rubberFor(c);
    const auto at = [&](float x, float y) { return host.windowPoint(panel, {int(std::lround(x)), int(y)}); };
    const morvel::Point<int> from = at(rect.x + float(skipLeft), area.y),
                             to = at(rect.getRight() - 4, area.getBottom());
    std::vector<std::string> args = {std::to_string(from.x), std::to_string(to.x), std::to_string(from.y),
                                     std::to_string(to.y)};
    const morvel::Point<int> origin = host.windowPoint(panel, {0, 0});
    for (const Keyframe& k : c.effects[0].params[0].keys) {
        const double x = panel.xOf(double(c.start + k.frame)) + origin.x;
        const double y = TimelinePanel::rubberY(area, rubber, k.value) + origin.y;
        args.push_back(std::to_string(x) + "," + std::to_string(y) + ",dot");
    }
    return args;
}

// Takes the window's picture and runs the judge on it once per argument list; true when every
// run passed. The judges' words go to `verdict`.
bool judgedPicture(test::ui::UiTestHost& host, const std::string& judge,
                   const std::vector<std::vector<std::string>>& runs, std::string& verdict) {
    const std::string picture = (host.scratch() / "window.ppm").string();
    if (test::run({"import", "-window", std::to_string(host.windowId()), "-depth", "8", picture}).exitCode != 0)
        return false;
    verdict.clear();
    bool all = true;
    for (const auto& args : runs) {
        std::vector<std::string> withPicture = {picture};
        withPicture.insert(withPicture.end(), args.begin(), args.end());
        const auto judged = test::runPythonScript(judge, withPicture);
        verdict += judged.output;
        all = all && judged.exitCode == 0;
    }
    return all;
}

struct GpuOn {
    GpuOn() { ::setenv("MORVEL_NO_GPU", "0", 1); }
    ~GpuOn() { ::setenv("MORVEL_NO_GPU", "1", 1); }
    GpuOn(const GpuOn&) = delete;
    GpuOn& operator=(const GpuOn&) = delete;
};

TEST_F(UiTest, TheRubberBandLinesShowInBothRenderers) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    Clip matte = bandClip(0, ClipKind::colour, EffectType::opacity, {{20, 100}, {110, 15}});
    Clip sound = bandClip(0, ClipKind::audio, EffectType::volume, {{30, -40}, {120, 8}});
    editor->modifyWithoutUndo([&](Sequence& s) {
        matte.id = s.nextId++;
        sound.id = s.nextId++;
        s.video.at(1).clips = {matte};
        s.audio.at(1).clips = {sound};
    });
    TimelinePanel panel(*editor);
    panel.setSize(1000, 420);
    host->show(panel);

    // The matte's swatch covers its first 26 columns.
    const std::vector<std::vector<std::string>> bands = {bandArguments(*host, panel, matte, {TrackType::video, 1}, 30),
                                                         bandArguments(*host, panel, sound, {TrackType::audio, 1}, 4)};
    std::string verdict;
    const auto bandsShown = [&] { return judgedPicture(*host, "app/timeline/band_line.py", bands, verdict); };
    EXPECT_TRUE(host->pumpUntil(bandsShown)) << "software renderer:\n" << verdict;

    morvel::ComponentPeer* peer = host->window()->getPeer();
    ASSERT_NE(peer, nullptr);
    // The host keeps the GPU off for everything else it shows; the window's renderer asks for it now.
    const GpuOn gpu;
    peer->setRenderingEngine(morvel::PeerRenderer::Engine::openGL);
    panel.repaint();
    ASSERT_TRUE(host->pumpUntil([&] {
        const auto* gl = dynamic_cast<morvel::OpenGLPeerRenderer*>(peer->getRenderer());
        return gl != nullptr && gl->getRenderer() != nullptr && peer->getFrameCount() > 0;
    }));
    const auto* gl = dynamic_cast<morvel::OpenGLPeerRenderer*>(peer->getRenderer());
    ASSERT_FALSE(gl->paintsInSoftware()) << "the OpenGL renderer fell back to software";
    EXPECT_TRUE(host->pumpUntil(bandsShown)) << "OpenGL renderer:\n" << verdict;
}

// Clips of a kind every `period` frames from frame 400 (x 188 at zoom 0.05), `length` frames each.
struct Pattern {
    TrackRef track;
    ClipKind kind;
    int period, length, count;
};

TEST_F(UiTest, ZoomedOutClipsMarkEveryColumnTheyCover) {
    Editor* editor = host->editor();
    ASSERT_NE(editor, nullptr);
    // At zoom 0.05 a frame is a twentieth of a pixel: 2-frame clips every 4 frames cover every
    // column; 40-frame clips every 100 (2 px every 5) and 10-frame clips every 60 (half a pixel
    // every 3) leave columns between them.
    const std::vector<Pattern> patterns = {{{TrackType::video, 2}, ClipKind::video, 4, 2, 20000},
                                           {{TrackType::video, 1}, ClipKind::colour, 100, 40, 300},
                                           {{TrackType::audio, 1}, ClipKind::audio, 60, 10, 400}};
    editor->modifyWithoutUndo([&](Sequence& s) {
        for (const Pattern& p : patterns) {
            std::vector<Clip>& clips = s.track(p.track)->clips;
            clips.clear();
            for (int i = 0; i < p.count; ++i) {
                Clip c;
                c.id = s.nextId++;
                c.kind = p.kind;
                c.start = 400 + std::int64_t(i) * p.period;
                c.dur = p.length;
                clips.push_back(c);
            }
        }
    });
    TimelinePanel panel(*editor);
    panel.setSize(1000, 420);
    panel.setZoom(0.05, 0.0);
    host->show(panel);

    const morvel::Point<int> origin = host->windowPoint(panel, {0, 0});
    std::vector<std::vector<std::string>> lanes;
    for (const Pattern& p : patterns) {
        const auto lane = panel.laneFor(p.track);
        ASSERT_TRUE(lane);
        lanes.push_back({std::to_string(origin.y + lane->y + lane->height - 8), std::to_string(origin.x + 169),
                         std::to_string(origin.x + panel.getWidth() - 1), std::to_string(origin.x + 170),
                         std::to_string(origin.x + panel.xOf(0.0)), std::to_string(panel.zoom), "400",
                         std::to_string(p.period), std::to_string(p.length), std::to_string(p.count)});
    }
    std::string verdict;
    EXPECT_TRUE(host->pumpUntil([&] { return judgedPicture(*host, "app/timeline/column_marks.py", lanes, verdict); }))
        << verdict;
}

}  // namespace
}  // namespace ardel
