// The staged shutdown over fake owners on a fake clock: the four stages in the table's order,
// each owner gone before the next stage, the Editor's MCP restart taken away with the service,
// only a stage over 200 ms logged; and the watchdog in a child process with a short period: the
// fatal line names the hung stage and the process exits with status 0.
#include <gtest/gtest.h>

#include <thread>

#include "app/ai/GenerationTools.h"
#include "app/base/Log.h"
#include "app/mcp/McpService.h"
#include "app/shell/Shutdown.h"
#include "app/ui/SplashScreen.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/shell/ShellLog.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using namespace std::chrono_literals;
using test::shell::logMessages;

// The clock moves only when a stage says so.
struct FakeClock {
    std::chrono::steady_clock::time_point t{};
    ShutdownTiming timing() {
        ShutdownTiming timing;
        timing.now = [this] { return t; };
        return timing;
    }
};

struct Shutdown : ::testing::Test {
    static void SetUpTestSuite() { test::editor::goHeadless(); }
    Shutdown() { log::start(morvel::File(morvel::String((dir / "Ardel.log").string()))); }
    ~Shutdown() override { log::stop(); }
    std::vector<std::string> messages() { return logMessages(dir / "Ardel.log"); }
    // The log's own lines (the header, "Start") left out.
    std::vector<std::string> shutdownLines() {
        std::vector<std::string> lines;
        for (const std::string& m : messages())
            if (m.starts_with("Exit") || m.starts_with("Shutdown") || m.starts_with("FATAL"))
                lines.push_back(m);
        return lines;
    }
    test::TempDir dir;
    FakeClock clock;
};

// Stands in for the main window: notes what the shutdown had done when its turn came.
struct WindowProbe : morvel::Component {
    WindowProbe(const StartOwners& o, const ShutdownMarkers& m, FakeClock& c) : owners(o), markers(m), clock(c) {}
    ~WindowProbe() override {
        stage = markers.stage.load();
        mcpGone = owners.mcpService == nullptr;
        splashGone = owners.splash == nullptr;
        editorAlive = owners.editor != nullptr;
        restartGone = owners.editor && !owners.editor->onMcpSettingsChanged;
        clock.t += 300ms;
    }
    StartOwners owners;
    const ShutdownMarkers& markers;
    FakeClock& clock;
    inline static std::string stage;
    inline static bool mcpGone = false, splashGone = false, editorAlive = false, restartGone = false;
};

TEST_F(Shutdown, OwnersGoInTheTablesOrderAndASlowStageIsLogged) {
    std::unique_ptr<McpService> mcpService;
    std::unique_ptr<SplashScreen> splash = std::make_unique<SplashScreen>();
    std::unique_ptr<morvel::Component> mainWindow;
    std::unique_ptr<Editor> editor = test::editor::headlessEditor();
    mcpService = std::make_unique<McpService>(*editor, gen::fullToolTable());
    editor->onMcpSettingsChanged = [] {};
    const StartOwners owners{mcpService, splash, mainWindow, editor};
    const auto markers = std::make_shared<ShutdownMarkers>();
    mainWindow = std::make_unique<WindowProbe>(owners, *markers, clock);

    std::shared_ptr<MainComponent> snapshotContent;
    const std::vector<ShutdownStage> stages = ownerStages(owners, snapshotContent);
    std::vector<std::string> names;
    for (const ShutdownStage& s : stages)
        names.emplace_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mcp server", "splash", "main window",
                                               "editor (playback, audio device, media, background jobs)"}));

    EXPECT_EQ(shutDownInStages(0, stages, markers, clock.timing()), 0);
    EXPECT_EQ(WindowProbe::stage, "main window");
    EXPECT_TRUE(WindowProbe::mcpGone);
    EXPECT_TRUE(WindowProbe::splashGone);
    EXPECT_TRUE(WindowProbe::editorAlive);
    EXPECT_TRUE(WindowProbe::restartGone);
    EXPECT_EQ(mcpService, nullptr);
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(editor, nullptr);
    EXPECT_TRUE(markers->done);
    EXPECT_EQ(std::string(markers->stage.load()), "editor (playback, audio device, media, background jobs)");
    EXPECT_EQ(shutdownLines(), (std::vector<std::string>{"Exit (0): shutting down", "Shutdown: main window took 300 ms",
                                                         "Shutdown complete"}));
    EXPECT_FALSE(log::active());
}

TEST_F(Shutdown, OnlyAStageOverTwoHundredMillisecondsIsLogged) {
    // Empty owners cost nothing; the runner's result is what the shutdown returns.
    const auto taking = [this](std::chrono::microseconds d) { return [this, d] { clock.t += d; }; };
    const std::vector<ShutdownStage> stages = {
        {"mcp server", taking(0us)},
        {"splash", taking(200000us)},
        {"main window", taking(200400us)},
        {"editor (playback, audio device, media, background jobs)", taking(299600us)}};
    EXPECT_EQ(shutDownInStages(3, stages, std::make_shared<ShutdownMarkers>(), clock.timing()), 3);
    EXPECT_EQ(shutdownLines(),
              (std::vector<std::string>{"Exit (3): shutting down", "Shutdown: main window took 200 ms",
                                        "Shutdown: editor (playback, audio device, media, background jobs) took 300 ms",
                                        "Shutdown complete"}));
}

TEST_F(Shutdown, TheWatchdogEndsAHungStageWithStatusZero) {
    ShutdownTiming timing;
    timing.watchdogRounds = 3;
    timing.watchdogInterval = 20ms;
    const std::vector<ShutdownStage> stages = {{"mcp server", [] {}},
                                               {"editor (playback, audio device, media, background jobs)", [] {
                                                    for (;;)
                                                        std::this_thread::sleep_for(1h);
                                                }}};
    EXPECT_EXIT(shutDownInStages(0, stages, std::make_shared<ShutdownMarkers>(), timing), ::testing::ExitedWithCode(0),
                "");
    EXPECT_EQ(
        shutdownLines(),
        (std::vector<std::string>{
            "Exit (0): shutting down",
            "FATAL: shutdown hung at 'editor (playback, audio device, media, background jobs)' for 0.06 s - exiting"}));
}

}  // namespace
}  // namespace ardel
