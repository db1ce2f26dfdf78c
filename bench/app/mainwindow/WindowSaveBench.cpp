// Save from the main window on a 100,000-clip project: the message thread's part (the state
// taken, the write handed to a worker, until saveProject returns; aim: under 250 ms) against
// the save that waits for the disk, which the window made before.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "app/mainwindow/window/MainComponent.h"
#include "bench/app/model/ModelBenchSupport.h"
#include "framework/audio/devices/NullAudioDevices.h"
#include "framework/system/MessageLoop.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"

namespace {

constexpr int kClips = 100000;

struct Scene {
    // The default member initialisers have run by now, so dir, platform and host exist before this
    // body. The large sequence and its path are put into the Editor before MainComponent is built
    // over it, so the window starts on the big project rather than switching to it.
    Scene() {
        ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
        ::setenv("MORVEL_NO_GPU", "1", 1);
        morvel::nullaudio::setDevices({}, "", "");
        std::filesystem::create_directories(dir);
        ::setenv("ARDEL_RECENT_FILE", (dir / "recent.json").c_str(), 1);
        ::setenv("ARDEL_AUTOSAVE_DIR", (dir / "Autosave").c_str(), 1);
        editor = std::make_unique<ardel::Editor>();
        editor->sequence = ardel::bench::makeLinkedTracks(kClips);
        editor->projectPath = morvel::File((dir / "large.ardel").string());
        main = std::make_unique<ardel::MainComponent>(*editor);
        main->setBounds(0, 0, 1600, 960);
        host.addAndMakeVisible(*main);
    }
    // The window holds a reference to the Editor, so it goes first. Both are reset here rather
    // than left to the members' own destruction, which would come after this body and so after the
    // directory had been removed.
    ~Scene() {
        main.reset();
        editor.reset();
        std::filesystem::remove_all(dir);
    }

    // The process id keeps two runs at the same time from sharing, and then deleting, one
    // directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ardel-window-save-bench-" + std::to_string(::getpid()));
    guitest::RecordingPlatform platform;
    std::unique_ptr<ardel::Editor> editor;
    widgettest::Host host{1600, 960};
    std::unique_ptr<ardel::MainComponent> main;
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void windowSave(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        s.editor->setDirty(true);
        // Empty means no answer yet; false means the save ended in failure. The callback writes to
        // this local by reference, so the iteration must not end before the callback has run.
        std::optional<bool> written;
        const auto start = std::chrono::steady_clock::now();
        s.main->saveProject(false, [&written](bool ok) { written = ok; });
        // The clock is read as soon as saveProject returns. The wait below is therefore left out
        // of the result, though it still lengthens the run.
        state.SetIterationTime(secondsSince(start));
        // The callback needs this thread to dispatch messages, so a plain wait would never end.
        // The loop sleeps for 1 ms only when nothing was pending.
        while (!written)
            if (morvel::MessageLoop::getInstance().dispatchPending() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!*written)
            state.SkipWithError("the save failed");
    }
    state.counters["aim_ms"] = 250.0;
    state.SetLabel("the message thread's part");
}

// Calls the Editor directly with the same project and path, and times the whole call, so no
// messages need dispatching between iterations.
void waitingSave(benchmark::State& state) {
    Scene s;
    const morvel::String path = s.editor->projectPath.getFullPathName();
    for (auto _ : state) {
        s.editor->setDirty(true);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(s.editor->saveProject(path).length());
        state.SetIterationTime(secondsSince(start));
    }
    state.SetLabel("the save that waits for the disk");
}

}  // namespace

// With manual time the library reports the values given to SetIterationTime instead of its own
// clock around the loop body.
BENCHMARK(windowSave)->Name("WindowSave100k:ardel")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(waitingSave)->Name("WindowSave100k:waiting")->UseManualTime()->Unit(benchmark::kMillisecond);
