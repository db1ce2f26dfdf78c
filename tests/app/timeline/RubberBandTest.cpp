// Rubber bands: the reach of the line and of a keyframe, Command adding keyframes, level and
// keyframe drags with their clamps, and the hand-over to a move that leaves only "Move".
#include "tests/app/timeline/TimelineTestSupport.h"

namespace ardel::test::timeline {
namespace {

class RubberBand : public PanelTest {
protected:
    int width() const override { return 1400; }
    Sequence start() const override {
        Sequence s = editor::smallProject(1);
        s.video[0].clips[2].effects = {Effect::make(EffectType::opacity)};  // clip 3, frames 90..150
        return s;
    }
    void SetUp() override {
        PanelTest::SetUp();
        ed->snapping = false;
        const Clip& c = *ed->sequence.clip(3);
        area = TimelinePanel::rubberArea(panel->clipRect(c, {TrackType::video, 0}));
        rubber = TimelinePanel::rubberFor(c);
    }
    const Param& opacity() const { return ed->sequence.clip(3)->effects[0].params[0]; }
    float lineY() const { return TimelinePanel::rubberY(area, rubber, opacity().at(0)); }
    // Clip 3's frame r (clip-relative) as a panel x.
    float xAt(std::int64_t r) const { return float(panel->xOf(double(90 + r))) + 0.5f; }

    morvel::Rectangle<float> area;
    TimelinePanel::Rubber rubber;
};

TEST_F(RubberBand, TheLineReachesFourPixels) {
    const Sequence base = ed->sequence;
    ASSERT_GE(area.getHeight(), 10.0f);
    drag(xAt(20), lineY() + 4, xAt(20), lineY() + 4);
    EXPECT_EQ(panel->dragMode, ardel::timeline::none);
    press(xAt(20), lineY() + 4);
    EXPECT_EQ(panel->dragMode, ardel::timeline::rubberLevel);
    host->release(xAt(20), lineY() + 4);
    press(xAt(20), lineY() + 5);
    EXPECT_EQ(panel->dragMode, ardel::timeline::move);  // an ordinary body press
    host->release(xAt(20), lineY() + 5);
    EXPECT_EQ(ed->sequence, base);
    EXPECT_TRUE(history().empty());
}

TEST_F(RubberBand, CommandClicksAddKeyframesAndKeyframesDrag) {
    const Sequence base = ed->sequence;
    const double v = opacity().value;
    drag(xAt(10), lineY(), xAt(10), lineY(), ctrlKey());  // animation on, one key at 10
    ASSERT_EQ(opacity().keys.size(), 1u);
    EXPECT_EQ(opacity().keys[0].frame, 10);
    EXPECT_DOUBLE_EQ(opacity().keys[0].value, v);
    drag(xAt(40), lineY(), xAt(40), lineY(), ctrlKey());
    ASSERT_EQ(opacity().keys.size(), 2u);
    EXPECT_EQ(history(), (std::vector<std::string>{"Add Keyframe", "Add Keyframe"}));

    // The 5-px box of the key at 40, dragged half the band down and past the clip's end.
    const float ky = TimelinePanel::rubberY(area, rubber, v);
    drag(xAt(40) + 4, ky + 5, xAt(40) + 4 + 400, ky + 5 + area.getHeight() / 2);
    ASSERT_EQ(opacity().keys.size(), 2u);
    EXPECT_EQ(opacity().keys[1].frame, 59);  // stops on the clip's last frame
    EXPECT_EQ(history().back(), "Move Keyframe");
    // Onto the other key's frame: it replaces that key.
    const float k10 = TimelinePanel::rubberY(area, rubber, opacity().keys[0].value);
    drag(xAt(10), k10, xAt(59), k10);
    ASSERT_EQ(opacity().keys.size(), 1u);
    EXPECT_EQ(opacity().keys[0].frame, 59);
    EXPECT_DOUBLE_EQ(opacity().keys[0].value, v);
    for (std::size_t i = history().size(); i > 0; --i)
        ed->undo();
    EXPECT_EQ(ed->sequence, base);
}

TEST_F(RubberBand, LevelDragShiftsEveryPointClamped) {
    Sequence s = ed->sequence;
    Param& p = s.video[0].clips[2].effects[0].params[0];
    p.keys = {Keyframe{0, rubber.hi}, Keyframe{30, rubber.lo}};
    ed->sequence = s;
    ed->sequenceDidChange(true);
    // At frame 15 the line is half-way; drag it up about half the band (whole pixels).
    const float y = TimelinePanel::rubberY(area, rubber, ed->sequence.clip(3)->effects[0].params[0].at(15));
    const int up = int(area.getHeight() / 2);
    drag(xAt(15), y, xAt(15), y - float(up));
    const double half = (rubber.hi - rubber.lo) * up / area.getHeight();
    EXPECT_DOUBLE_EQ(opacity().keys[0].value, rubber.hi);  // already at the top
    EXPECT_NEAR(opacity().keys[1].value, rubber.lo + half, 1e-9);
    EXPECT_EQ(history(), std::vector<std::string>{"Opacity"});
    ed->undo();
    EXPECT_EQ(ed->sequence, s);
}

TEST_F(RubberBand, ASidewaysLevelDragBecomesAMove) {
    const Sequence base = ed->sequence;
    host->press(xAt(20), lineY());
    host->move(xAt(20) + 4, lineY() - 2);
    host->move(xAt(20) + 60, lineY() - 3);
    host->release(xAt(20) + 60, lineY() - 3);
    EXPECT_EQ(history(), std::vector<std::string>{"Move"});
    EXPECT_EQ(ed->sequence.clip(3)->effects, base.clip(3)->effects);
    EXPECT_NE(ed->sequence.clip(3)->start, 90);
    ed->undo();
    EXPECT_EQ(ed->sequence, base);
}

}  // namespace
}  // namespace ardel::test::timeline
