// The main window's own costs with every real panel over a headless Editor: the title band's
// repaint when the hovered window button changes at W = 1920 (aim: under 0.5 ms, with only
// (0, 0, W, 34) in the peer's dirty region), and keyPressed through the shortcut map with all 96
// commands on keys of the user's to the Editor call it stands for (aim: under 5 µs a key).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "app/mainwindow/window/MainComponent.h"
#include "app/ui/ShortcutCommands.h"
#include "bench/app/mainwindow/DiscardingPresenter.h"
#include "framework/audio/devices/NullAudioDevices.h"
#include "framework/gui/KeyPress.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace {

using ardel::MainComponent;

double fakeSeconds() {
    static double now = 0.0;
    return now += 1.0;
}

struct Scene {
    Scene() {
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        ::setenv("MORVEL_NO_GPU", "1", 1);
        morvel::nullaudio::setDevices({}, "", "");
        platform.screens = {
            {morvel::Rectangle<float>{0, 0, 1920, 1080}, morvel::Rectangle<float>{0, 0, 1920, 1050}, 1.0f, true}};
        editor = std::make_unique<ardel::Editor>(fakeSeconds);
        editor->engine.stopTimer();
        editor->stopTimer();
        main = std::make_unique<MainComponent>(*editor);
        main->setBounds(0, 0, 1920, 1080);
        host.addAndMakeVisible(*main);
        static_cast<guitest::RecordingView*>(host.peer().getView())->customPresenter = &presenter;
        host.peer().performAnyPendingRepaintsNow();
    }
    ~Scene() {
        main.reset();
        editor.reset();
    }
    morvel::MouseEvent at(float x, float y) { return {{x, y}, {}, main.get(), main.get(), 0.0, {x, y}, 0.0, 1, false}; }

    guitest::RecordingPlatform platform;
    ardel::bench::DiscardingPresenter presenter;
    std::unique_ptr<ardel::Editor> editor;
    widgettest::Host host{1920, 1080};
    std::unique_ptr<MainComponent> main;
};

void TitleBandHoverRepaint(benchmark::State& state) {
    Scene s;
    const float w = 1920.0f;
    const morvel::MouseEvent overMinimise = s.at(w - 115.0f, 17.0f), overMaximise = s.at(w - 69.0f, 17.0f);
    s.main->mouseMove(overMinimise);
    const morvel::Rectangle<int> dirty = s.host.peer().getDirtyRegion().getRegion().getBounds();
    if (dirty != morvel::Rectangle<int>{0, 0, 1920, 34} ||
        s.host.peer().getDirtyRegion().getRegion().getNumRectangles() != 1)
        state.SkipWithError(fmt::format("dirty {} {} {} {}", dirty.x, dirty.y, dirty.width, dirty.height).c_str());
    s.host.peer().performAnyPendingRepaintsNow();
    bool flip = false;
    for (auto _ : state) {
        s.main->mouseMove((flip = !flip) ? overMaximise : overMinimise);
        s.host.peer().performAnyPendingRepaintsNow();
    }
    state.counters["aim_ms"] = 0.5;
    state.SetLabel("1920 x 34 band");
}
BENCHMARK(TitleBandHoverRepaint)->Unit(benchmark::kMillisecond);

// Command i on F(i mod 12 + 1) with the (i / 12)-th of eight modifier sets.
void overrideAll(ardel::ShortcutMap& map) {
    const char* mods[] = {"",       "shift + ",       "alt + ",       "alt + shift + ",
                          "cmd + ", "cmd + shift + ", "cmd + alt + ", "cmd + alt + shift + "};
    const auto& commands = ardel::shortcutCommands();
    for (std::size_t i = 0; i < commands.size(); ++i)
        map.assign(commands[i].id,
                   morvel::KeyPress::createFromDescription(fmt::format("{}F{}", mods[i / 12 % 8], i % 12 + 1)));
}

void KeyPressedWithOverrides(benchmark::State& state) {
    Scene s;
    overrideAll(s.main->shortcuts);
    const std::size_t overrides = s.main->shortcuts.overrides().size();
    // The user's key of "Snap in Timeline": translated to "S", which toggles snapping.
    const morvel::KeyPress snap = morvel::KeyPress::createFromDescription(s.main->shortcuts.keyFor("snap"));
    const bool before = s.editor->snapping;
    if (!s.main->keyPressed(snap) || s.editor->snapping == before)
        state.SkipWithError("the user's key did not reach the snapping command");
    for (auto _ : state)
        benchmark::DoNotOptimize(s.main->keyPressed(snap));
    state.counters["aim_us"] = 5.0;
    state.SetLabel(fmt::format("{} overrides", overrides));
}
BENCHMARK(KeyPressedWithOverrides)->Unit(benchmark::kMicrosecond);

}  // namespace
