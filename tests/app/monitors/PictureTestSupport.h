#pragma once
// What the picture gesture and mask tests share: a monitor over a one-clip project, pointer
// presses, drags and releases handed to it as the base would, and the clip's values read back.
#include <cmath>
#include <memory>

#include "app/model/values/EffectParams.h"
#include "app/monitors/ProgramMonitor.h"
#include "framework/gui/MouseEvent.h"
#include "tests/app/monitors/MonitorFixture.h"

namespace ardel::test::monitors {

using Pt = morvel::Point<float>;

inline constexpr int kShift = morvel::ModifierKeys::shiftModifier;
inline constexpr int kAlt = morvel::ModifierKeys::altModifier;

class PictureTest : public MonitorTest {
protected:
    void SetUp() override {
        makeProject("640x360", 25, 2.0);
        monitor = std::make_unique<ProgramMonitor>(editor);
        monitor->setSize(972, 640);  // a 960 × 550 video area
        editor.setPlayhead(10);
        clipId = editor.sequence.video[0].clips.at(0).id;
    }

    const Clip& clip() const { return *editor.sequence.clip(clipId); }
    double motion(std::size_t index) const {
        return clip().findEffect(EffectType::motion)->params[index].at(editor.playhead - clip().start);
    }
    void setMotion(std::size_t index, double value) {
        editor.edit("Set", [this, index, value](Sequence& s) {
            s.clip(clipId)->findEffect(EffectType::motion)->params[index].value = value;
        });
    }
    // A sequence point on the screen.
    Pt screen(Pt p) { return monitor->pointForSequence(p); }

    morvel::MouseEvent event(Pt at, int mods) {
        return morvel::MouseEvent(at, morvel::ModifierKeys(mods | morvel::ModifierKeys::leftButtonModifier),
                                  monitor.get(), monitor.get(), 0.0, pressAt, 0.0, 1, at != pressAt);
    }
    void press(Pt at, int mods = 0) {
        pressAt = at;
        monitor->videoMouseDown(event(at, mods));
    }
    void dragTo(Pt at, int mods = 0) { monitor->videoMouseDrag(event(at, mods)); }
    void release(Pt at, int mods = 0) { monitor->videoMouseUp(event(at, mods)); }
    void click(Pt at, int mods = 0) {
        press(at, mods);
        release(at, mods);
    }
    void dragFromTo(Pt from, Pt to, int mods = 0) {
        press(from, mods);
        dragTo({(from.x + to.x) / 2, (from.y + to.y) / 2}, mods);
        dragTo(to, mods);
        release(to, mods);
    }
    // The applied steps (not the undone ones) and the newest of them.
    std::size_t steps() const { return editor.undoStack.size(); }
    std::string lastStep() const {
        const auto names = editor.historyNames();
        return steps() == 0 ? std::string() : names[steps() - 1].toStdString();
    }

    std::unique_ptr<ProgramMonitor> monitor;
    std::int32_t clipId = 0;
    Pt pressAt;
};

}  // namespace ardel::test::monitors
