// The staged shutdown of an editor with a 1,000-clip project (500 linked picture and sound
// pairs of one movie, each placed as its own step), its main window, splash and MCP service,
// all without a display: each stage's time is a counter in milliseconds. Nothing to compare it
// with; the figures say where a slow quit spends its time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/ai/GenerationTools.h"
#include "app/editor/Editor.h"
#include "app/mcp/McpService.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Shutdown.h"
#include "app/ui/SplashScreen.h"
#include "bench/support/SharedFixtures.h"
#include "framework/system/MessageLoop.h"
#include "tests/support/TestMovie.h"

namespace {

constexpr int kPairs = 500;

// No display, no sound device, no GPU, and a home of the benchmark's own for the files the
// editor and the window read and write.
void goHeadless() {
    // One a process: the rounds of tools/bench.sh run side by side.
    static const std::filesystem::path home =
        benchpeer::fixtures::folder() / ("shutdown-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "DISPLAY",
                             "WAYLAND_DISPLAY", "ARDEL_LAYOUT_FILE", "ARDEL_PREFS_FILE"})
        ::unsetenv(name);
    ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
    ::setenv("MORVEL_NO_GPU", "1", 1);
}

std::filesystem::path movie() {
    return benchpeer::sharedFile("shutdown-clip.mov", [](const std::filesystem::path& path) {
        std::string command;
        for (const std::string& a : ardel::test::testMovieCommand("320x180", 25, 4.0, path.string()))
            command += "'" + a + "' ";
        return std::system(command.c_str()) == 0;
    });
}

void StagedShutdown1000Clips(benchmark::State& state) {
    goHeadless();
    const std::filesystem::path clip = movie();
    if (clip.empty()) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    std::map<std::string, double> totals;
    for (auto _ : state) {
        std::unique_ptr<ardel::McpService> mcpService;
        std::unique_ptr<ardel::SplashScreen> splash = std::make_unique<ardel::SplashScreen>();
        std::unique_ptr<morvel::Component> mainWindow;
        std::unique_ptr<ardel::Editor> editor = std::make_unique<ardel::Editor>();
        std::shared_ptr<ardel::MainComponent> snapshotContent;
        editor->importFiles({morvel::String(clip.string())});
        const std::int32_t media = editor->mediaPool.all().front().id;
        for (int i = 0; i < kPairs; ++i)
            editor->placeMedia(media, 0.0, 0.4, std::int64_t(i) * 12, 0, 0, true, false, false);
        mcpService = std::make_unique<ardel::McpService>(*editor, ardel::gen::fullToolTable());
        splash->show(true);
        mainWindow = std::make_unique<ardel::MainWindow>(*editor);
        morvel::MessageLoop::getInstance().dispatchPending();

        std::vector<ardel::ShutdownStage> stages =
            ardel::ownerStages({mcpService, splash, mainWindow, editor}, snapshotContent);
        for (ardel::ShutdownStage& stage : stages)
            stage.destroy = [&totals, name = std::string(stage.name), destroy = std::move(stage.destroy)] {
                const auto began = std::chrono::steady_clock::now();
                destroy();
                totals[name] +=
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
            };
        const auto began = std::chrono::steady_clock::now();
        ardel::shutDownInStages(0, stages, std::make_shared<ardel::ShutdownMarkers>());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    for (const auto& [name, ms] : totals)
        state.counters[name.substr(0, name.find(' ', 5)) + " ms"] = ms / double(state.iterations());
    state.SetLabel("1,000 clips, each stage's mean in ms");
}
BENCHMARK(StagedShutdown1000Clips)
    ->Name("StagedShutdown1000Clips:ours")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
