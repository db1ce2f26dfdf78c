// A sequence at the project reader's limits (0.05 fps, clips reaching its largest frame,
// clips 1 frame long, 1,000 tracks) paints, hit-tests, hovers and takes gestures at every
// zoom and scroll without fault; the sanitizers judge the arithmetic.
#include <cmath>

#include "app/model/io/FileFrames.h"
#include "tests/app/timeline/TimelineTestSupport.h"

namespace ardel::test::timeline {
namespace {

class BadInput : public PanelTest {
protected:
    Sequence start() const override {
        Sequence s = Sequence::makeDefault();
        s.fps = 0.05;
        // A clip that starts here and lasts kMaxFileDuration ends exactly on kMaxFileFrame, so
        // clips 3 and 4 reach both limits at once while start plus length stays in range.
        const std::int64_t far = kMaxFileFrame - kMaxFileDuration;
        s.video[0].clips = {clip(1, ClipKind::video, 0, 1), clip(2, ClipKind::video, 1, 1),
                            clip(3, ClipKind::video, far, kMaxFileDuration)};
        // Both transitions are as long as the clip that carries them: one frame on the one-frame
        // clip 2, the full length on clip 3.
        s.video[0].clips[1].tin = {TransitionType::crossDissolve, 1, 0, 0};
        s.video[0].clips[2].tout = {TransitionType::crossDissolve, kMaxFileDuration, 0, 0};
        s.video[0].clips[2].effects = {Effect::make(EffectType::opacity)};
        s.audio[0].clips = {clip(4, ClipKind::audio, far, kMaxFileDuration)};
        s.markers = {{kMaxFileFrame, "End", 0xffffffff, kMaxFileDuration, ""}};
        s.captions = {{far, kMaxFileFrame, "Far"}};
        s.in = 0;
        s.out = kMaxFileFrame;
        // Tracks go in as pairs, so from the default three of each kind 497 rounds bring the total
        // to exactly 1,000.
        while (s.video.size() + s.audio.size() < 1000) {
            s.video.push_back(Track{});
            s.audio.push_back(Track{});
            s.audio.back().type = TrackType::audio;
        }
        s.video[1].height = 200;
        s.nextId = 100;
        return s;
    }
};

TEST_F(BadInput, PaintsHitsAndDragsAtTheLimits) {
    morvel::Image image(morvel::Image::ARGB, 1000, 500, true);
    const double far = double(kMaxFileFrame - kMaxFileDuration);
    for (const double zoom : {0.01, 1.0, 60.0})
        for (const double scroll : {0.0, far - 10, double(kMaxFileFrame) - 5, 1e300}) {
            panel->setZoom(zoom, 0);
            panel->scrollX = scroll;
            // scrollX takes the raw 1e300, but the playhead is an integer: std::min has to cut the
            // value down before the cast, since converting a double beyond the int64 range is
            // undefined behaviour.
            ed->playhead = std::int64_t(std::min(scroll, double(kMaxFileFrame)));
            morvel::Graphics g(image);
            panel->paintEntireComponent(g, false);
            for (float x = 0; x < 1000; x += 37)
                for (float y = 34; y < 500; y += 23) {
                    panel->hitClip({x, y});
                    panel->hitTransition({x, y});
                    panel->snapFrame(panel->frameAt(x), {});
                    host->move(x, y);
                }
        }
    panel->zoomToFit();
    EXPECT_TRUE(std::isfinite(panel->zoom));
    EXPECT_GE(panel->zoom, 0.01);
    panel->setScrollY(1 << 30);
    EXPECT_EQ(panel->scrollY, panel->maxScrollY());

    // Every tool dragged over the far clips: steps come and go, nothing breaks.
    panel->setZoom(1, 0);
    // The lanes begin at x 168, so at zoom 1 the far clips start at 268: the drags begin 8 pixels
    // before that edge, on it and well inside.
    panel->scrollX = far - 100;
    for (const Tool tool : {Tool::selection, Tool::ripple, Tool::rolling, Tool::rateStretch, Tool::razor, Tool::slip,
                            Tool::slide, Tool::trackSelectForward}) {
        ed->tool = tool;
        for (const float x : {260.0f, 268.0f, 600.0f})
            drag(x, 80, x + 300, 60);
    }
    // The step count is read once, before the first undo, because the drags may have recorded any
    // number of steps.
    for (std::size_t n = ed->historyNames().size(); n-- > 0;)
        ed->undo();
    EXPECT_TRUE(ed->sequence == start());
}

}  // namespace
}  // namespace ardel::test::timeline
