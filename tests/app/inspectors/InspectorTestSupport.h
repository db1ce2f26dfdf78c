#pragma once
// The effect controls panel in a shown window on the recording platform over a headless
// Editor, driven as the window peer drives it, with the steps it made.
#include <memory>
#include <string>
#include <vector>

#include "app/inspectors/EffectControlsPanel.h"
#include "app/model/values/ClipFactory.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace ardel::test::inspectors {

class PanelFixture {
public:
    explicit PanelFixture(int width = 1000, int height = 700) : host{width, height} {
        host.addAndMakeVisible(*panel);
        panel->setBounds(0, 0, width, height);
        applied = editor->undoStack.size();
    }
    ~PanelFixture() { guitest::drainMessages(); }

    // A clip of that kind on V1 (A1 for audio) with its built-in effects, selected.
    std::int32_t addClip(ClipKind kind, std::int64_t start, std::int64_t dur) {
        std::int32_t id = 0;
        editor->modifyWithoutUndo([&](Sequence& s) {
            Clip c = makeClip(s, kind);
            c.start = start;
            c.dur = dur;
            id = c.id;
            auto& tracks = kind == ClipKind::audio ? s.audio : s.video;
            if (tracks.empty())
                tracks.emplace_back();
            tracks[0].clips.push_back(c);
        });
        editor->select({id}, false);
        panel->rebuild();
        applied = editor->undoStack.size();
        return id;
    }
    Clip& clipOf(std::int32_t id) { return *editor->sequence.clip(id); }

    // The panel's rows whose type is T, in order.
    template <typename T>
    std::vector<T*> rowsOf() {
        std::vector<T*> found;
        for (const auto& r : panel->rows())
            if (auto* t = dynamic_cast<T*>(r.get()))
                found.push_back(t);
        return found;
    }
    // The window position of a point of a row.
    morvel::Point<float> at(const morvel::Component& row, float x, float y) {
        const auto p = row.localPointToGlobal({0, 0});
        const auto h = host.localPointToGlobal({0, 0});
        return {float(p.x - h.x) + x, float(p.y - h.y) + y};
    }
    void press(const morvel::Component& row, float x, float y, morvel::Modifiers m = {},
               morvel::MouseButton b = morvel::MouseButton::left, int clicks = 1) {
        const auto p = at(row, x, y);
        host.peer().onMouseDown(b, p.x, p.y, m, clicks);
    }
    void moveTo(const morvel::Component& row, float x, float y, morvel::Modifiers m = {}) {
        const auto p = at(row, x, y);
        host.move(p.x, p.y, m);
    }
    void release(const morvel::Component& row, float x, float y, morvel::Modifiers m = {},
                 morvel::MouseButton b = morvel::MouseButton::left) {
        const auto p = at(row, x, y);
        host.release(p.x, p.y, b, m);
    }
    // A press, moves one pixel at a time along x, and the release.
    void drag(const morvel::Component& row, float fromX, float toX, float y, morvel::Modifiers m = {}) {
        press(row, fromX, y, m);
        const float step = toX > fromX ? 1.0f : -1.0f;
        for (float x = fromX + step; step * (toX - x) >= 0.0f; x += step)
            moveTo(row, x, y, m);
        release(row, toX, y, m);
    }
    void click(const morvel::Component& row, float x, float y, morvel::Modifiers m = {}) {
        press(row, x, y, m);
        release(row, x, y, m);
    }
    // The steps applied since the last call.
    std::vector<std::string> newSteps() {
        std::vector<std::string> names;
        const auto all = editor->historyNames();
        for (std::size_t i = applied; i < editor->undoStack.size(); ++i)
            names.push_back(all[i].toStdString());
        applied = editor->undoStack.size();
        return names;
    }

    guitest::RecordingPlatform platform;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    widgettest::Host host;
    std::unique_ptr<EffectControlsPanel> panel = std::make_unique<EffectControlsPanel>(*editor);
    std::size_t applied = 0;
};

}  // namespace ardel::test::inspectors
