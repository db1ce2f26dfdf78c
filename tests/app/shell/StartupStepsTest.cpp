// The whole start over fake seams: a fake timer whose clock moves only as its calls come due,
// a splash on a clock the test steps, a headless Editor. The 120/30 ms schedule, the nine log
// lines in order, the splash's steps, the final actions (the window, the import-error report,
// the timeline fill, --play, the fade), and the snapshot's back-to-back checks.
#include <algorithm>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "app/base/Log.h"
#include "app/dialogs/DiagnosticReport.h"
#include "app/editor/Editor.h"
#include "app/mainwindow/window/MainComponent.h"
#include "app/mcp/McpService.h"
#include "app/model/io/ProjectFile.h"
#include "app/shell/InteractiveStart.h"
#include "app/shell/StartSteps.h"
#include "app/ui/Preferences.h"
#include "app/ui/SplashScreen.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/editor/MediaFixtures.h"
#include "tests/app/shell/HeldPort.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using State = SplashScreen::StepState;

// Calls in the order they come due (ties in the order asked); the clock jumps to each.
class FakeTimer {
public:
    // Stores the call under its due time: with the clock at 120, a delay of 30 is due at 150.
    // Nothing runs here, not even for a delay of zero.
    void callAfterDelay(int ms, std::function<void()> f) {
        // A record of the delays requested, in order. It never shrinks, so tests can read the
        // schedule after the calls have run.
        asked.push_back(ms);
        // The running number breaks ties and keeps the keys unique; emplace would silently drop a
        // second call with an equal key.
        pending_.emplace(std::pair{now + ms, order_++}, std::move(f));
    }
    // Runs the earliest call and returns false when none is left.
    bool runNext() {
        if (pending_.empty())
            return false;
        auto first = pending_.begin();
        now = first->first.first;
        // The call is taken out of the map before it runs, because it may ask for further calls.
        // pending() then counts only what is still to come.
        std::function<void()> f = std::move(first->second);
        pending_.erase(first);
        f();
        return true;
    }
    // Also runs the calls that are requested along the way, so it ends only when no call asks for
    // another.
    void runAll() {
        while (runNext()) {
        }
    }
    std::size_t pending() const { return pending_.size(); }

    // In milliseconds. Public so that a seam can move it forward and make a piece of work appear
    // to take time.
    double now = 0.0;
    std::vector<int> asked;

private:
    // Keyed by due time, then by order of request, so begin() is the next call.
    std::map<std::pair<double, int>, std::function<void()>> pending_;
    int order_ = 0;
};

// The "Startup check" lines of the log, without their time and thread.
std::vector<std::string> checkLines(const std::string& log) {
    // Matches from the "] " that closes the log prefix to the end of the line, as a dot does not
    // match a line break; group 1 leaves the prefix out.
    std::vector<std::string> lines;
    // Has to be a named object: the iterator keeps a pointer to the regex while it walks the log.
    const std::regex line(R"(\] (Startup check .*))");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back((*it)[1]);
    return lines;
}

// Counts its trips to the front.
class StandInWindow : public morvel::Component {
public:
    // The splash test reads this count to see that the window comes forward once the splash has
    // gone, and not before.
    void broughtToFront() override { ++fronts; }
    int fronts = 0;
};

// Holds the four slots the start fills, and seams that record what they are asked for. After
// start() a test moves time itself, with timer.runNext() or runAll() for the steps and splashClock
// for the fade.
class Start : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::editor::goHeadless(); }

    Start() {
        // Every path the start may read or write is sent to the temporary directory, so the user's
        // own settings, autosaves and recent files neither affect a test nor get changed by one.
        env.set("HOME", dir.path().string());
        env.set("XDG_CONFIG_HOME", (dir / "config").string());
        env.set("XDG_CACHE_HOME", (dir / "cache").string());
        env.set("XDG_STATE_HOME", (dir / "state").string());
        env.set("ARDEL_PREFS_FILE", (dir / "Preferences.json").string());
        env.set("ARDEL_LAYOUT_FILE", (dir / "Layout.json").string());
        env.set("ARDEL_WORKSPACES_FILE", (dir / "Workspaces.json").string());
        env.set("ARDEL_RECENT_FILE", (dir / "Recent.json").string());
        env.set("ARDEL_AUTOSAVE_DIR", (dir / "autosave").string());
        env.set("ARDEL_MCP_PORT_FILE", (dir / "mcp.json").string());
        // Port 0 means any free port, so tests do not collide with a running server. Tests that
        // need a certain port override it.
        env.set("ARDEL_MCP_PORT", "0");
        platform.screens = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1050}, 1.0f, true}};
        // logged() reads this file back, so the log has to be open before start() writes its first
        // check line.
        log::start(morvel::File((dir / "Ardel.log").string()));
    }
    // Takes things down by hand because the members would otherwise go in reverse order of
    // declaration, with the Editor before the window, the splash and the service that were set up
    // around it.
    ~Start() override {
        // The content goes before the Editor it shows, as the snapshot routine lets it go.
        posted.clear();
        snapshots.clear();
        // Delivers messages that are still queued while the Editor exists; the second drain
        // handles those queued by the resets.
        guitest::drainMessages();
        mcpService.reset();
        splash.reset();
        mainWindow.reset();
        editor.reset();
        log::stop();
        guitest::drainMessages();
    }

    // Replaces the parts of the start that depend on time, hardware or dialogs. The lambdas
    // capture the fixture, so the seams must not outlive it.
    StartSeams seams() {
        StartSeams s;
        s.callAfterDelay = [this](int ms, std::function<void()> f) { timer.callAfterDelay(ms, std::move(f)); };
        // Kept and not run, so a test can look at the state before the posted call and then make
        // the call itself.
        s.callAsync = [this](std::function<void()> f) { posted.push_back(std::move(f)); };
        s.milliseconds = [this] { return timer.now; };
        s.setIdentity = [this] { ++identities; };
        s.makeSplash = [this] {
            // The splash reads its own clock, so running the step timer does not advance the fade.
            auto made = std::make_unique<SplashScreen>([this] { return splashClock; });
            made->show(true);
            return made;
        };
        // Reads the slot at the moment of the call, which records whether the splash was already
        // there when the walk began.
        s.beginFontWalk = [this] { fontWalks.push_back(splash != nullptr); };
        // 3 << 29 bytes is 1.5 GiB, below the 2 GiB limit, so the Disk step gives a warning on any
        // machine.
        s.freeSpace = [](const morvel::File&) { return std::optional<std::uint64_t>(std::uint64_t{3} << 29); };
        s.gpu = [] { return gpuCheck(false, "", "OpenGL"); };
        s.videoEngine = [] { return videoEngineCheck(true); };
        s.makeEditor = [] { return test::editor::headlessEditor(); };
        // Keeps the parent and the number of failures, which is enough to check who the report
        // belongs to and that no file was missed.
        s.showImportErrors = [this](morvel::Component* parent, const std::vector<ImportFailure>& failures) {
            reports.emplace_back(parent, failures.size());
        };
        // The answer callback is dropped, so an offered autosave stays unanswered in these tests.
        s.askRecovery = [this](const RecoveryQuestion& question, std::function<void(int)>) {
            questions.push_back(question);
        };
        return s;
    }
    // The two endings of a start: one builds the window over the Editor, the other receives the
    // content for a snapshot.
    StartHooks hooks() {
        return {[this](Editor& forEditor) {
                    windowFor = &forEditor;
                    // Installed while the window is being built, so the counter is in place for
                    // the timeline fill that follows.
                    forEditor.onZoomToFit = [this] { ++zoomsToFit; };
                    timer.now += 250;  // building the window takes a while
                    auto made = std::make_unique<StandInWindow>();
                    // Taken before ownership passes to the caller. It is only an observer and is
                    // valid for as long as mainWindow holds the window.
                    window = made.get();
                    return made;
                },
                [this](std::shared_ptr<MainComponent> content) { snapshots.push_back(std::move(content)); }};
    }
    // Hands over the fixture's own slots, so whatever the start creates or empties shows in the
    // members the tests read.
    void start() { startWith(line, {mcpService, splash, mainWindow, editor}, hooks(), seams()); }
    std::vector<std::string> logged() const { return checkLines(test::readFile(dir / "Ardel.log")); }
    // An autosave of a run that has ended.
    void leaveAutosave(const std::string& name) {
        // The autosave of "left" becomes "left-1.ardel" in the folder named by ARDEL_AUTOSAVE_DIR.
        // The companion holds a process id that is not in use, so the run counts as ended.
        ProjectData data;
        data.sequence = Sequence::makeDefault();
        data.autosaveOf = (dir / name).string();
        data.savedAt = 1'700'000'000;
        std::filesystem::create_directories(dir / "autosave");
        ASSERT_TRUE(saveProject(morvel::File((dir / "autosave" / (name + "-1.ardel")).string()), data));
        test::writeFile(dir / "autosave" / (name + "-1.ardel.pid"), "999999999");
    }

    test::TempDir dir;
    test::ScopedEnvironment env;
    guitest::RecordingPlatform platform;
    CommandLine line;
    std::unique_ptr<McpService> mcpService;
    std::unique_ptr<SplashScreen> splash;
    std::unique_ptr<morvel::Component> mainWindow;
    std::unique_ptr<Editor> editor;

    FakeTimer timer;
    // In seconds, unlike the timer's milliseconds.
    double splashClock = 0.0;
    std::vector<std::function<void()>> posted;
    int identities = 0;
    std::vector<bool> fontWalks;  // one a walk begun: whether the splash was made by then
    Editor* windowFor = nullptr;
    StandInWindow* window = nullptr;
    int zoomsToFit = 0;
    std::vector<std::pair<morvel::Component*, std::size_t>> reports;
    std::vector<RecoveryQuestion> questions;
    std::vector<std::shared_ptr<MainComponent>> snapshots;
};

TEST_F(Start, NineStepsOnTheSplashAt120ThenEvery30Milliseconds) {
    // Turns the server off through the preferences file, which also shows later that the file was
    // applied to the Editor.
    test::writeFile(dir / "Preferences.json", R"({"mcpServer": false})");
    start();
    EXPECT_EQ(identities, 1);
    ASSERT_TRUE(splash);
    // Begun once the splash is made: a busy thread beside it would slow its set-up.
    EXPECT_EQ(fontWalks, std::vector<bool>{true});
    ASSERT_EQ(splash->getSteps().size(), 9u);
    // Only the first step is scheduled; each later call is requested by the one before it.
    EXPECT_EQ(timer.asked, std::vector<int>{120});
    EXPECT_FALSE(editor);

    // Each step takes two timer calls: the first marks it as running, the second does the check
    // and logs it. The gap between them lets the splash show the running state before the work
    // starts.
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const double begun = timer.now;
        ASSERT_TRUE(timer.runNext());  // the step begins
        EXPECT_EQ(timer.now - begun, i == 0 ? 120 : 30);
        EXPECT_EQ(splash->getSteps()[i].state, State::running);
        EXPECT_EQ(logged().size(), i);
        ASSERT_TRUE(timer.runNext());  // its check runs 30 ms later
        EXPECT_NE(splash->getSteps()[i].state, State::running);
        EXPECT_EQ(logged().size(), i + 1);
        // The window appears with the ninth check and not earlier.
        EXPECT_EQ(!mainWindow, i < 8);
    }
    EXPECT_EQ(timer.pending(), 0u);
    // Two calls for each of the nine steps.
    EXPECT_EQ(timer.asked.size(), 18u);

    // The durations are exact because the fake clock stands still during a check. Only the window
    // hook moves it, by 250 ms.
    EXPECT_EQ(
        logged(),
        (std::vector<std::string>{
            "Startup check 'Preferences': ok (0 ms)", "Startup check 'Disk': WARNING - 1.5 GB free (0 ms)",
            "Startup check 'GPU': WARNING - none, drawing on CPU (0 ms)",
            "Startup check 'Video engine': ok - decode and encode (0 ms)",
            "Startup check 'Audio device': WARNING - none, silent playback (0 ms)", "Startup check 'Media': ok (0 ms)",
            "Startup check 'Recovery': ok (0 ms)", "Startup check 'MCP server': ok - off (0 ms)",
            "Startup check 'Interface': ok (250 ms)",  // the window's building counts
        }));
    std::vector<State> states;
    for (const SplashScreen::Step& step : splash->getSteps())
        states.push_back(step.state);
    EXPECT_EQ(states, (std::vector<State>{State::ok, State::warning, State::warning, State::ok, State::warning,
                                          State::ok, State::ok, State::ok, State::ok}));
    EXPECT_EQ(splash->getSteps()[1].detail.toStdString(), "1.5 GB free");
    // The three warnings are Disk, GPU and Audio device.
    EXPECT_EQ(splash->getStatus().toStdString(), "Ready · 3 warnings (details in Help > About and the log)");

    // The window over the one Editor, the preferences applied to it, the summary in the log,
    // and no endpoint with the server off.
    ASSERT_TRUE(editor);
    EXPECT_EQ(windowFor, editor.get());
    EXPECT_FALSE(editor->mcpServer);
    ASSERT_TRUE(mcpService);
    EXPECT_EQ(mcpService->httpPort(), -1);
    EXPECT_FALSE(std::filesystem::exists(dir / "mcp.json"));
    const std::string summary = environmentSummary(*editor).toStdString();
    // Only the first line of the summary is searched for, as the log need not hold the whole text
    // in one piece.
    EXPECT_NE(test::readFile(dir / "Ardel.log").find(summary.substr(0, summary.find('\n'))), std::string::npos);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(reports.empty());

    // The fade ends 0.35 s after the earliest 1.2 s: then the splash goes and the window stays.
    ASSERT_EQ(window, mainWindow.get());
    // The end is due at 1.2 + 0.35 = 1.55 s, so 1.5 falls just before it and 1.6 just after.
    splashClock = 1.5;
    splash->timerCallback();
    guitest::drainMessages();
    EXPECT_TRUE(splash);
    EXPECT_EQ(window->fronts, 0);
    splashClock = 1.6;
    splash->timerCallback();
    EXPECT_TRUE(splash->isFinished());
    // Finishing does not empty the slot at once. The release arrives as a message, so the splash
    // is not destroyed inside its own timer callback.
    guitest::drainMessages();
    EXPECT_FALSE(splash);
    EXPECT_EQ(mainWindow.get(), window);
    EXPECT_EQ(window->fronts, 1);
}

TEST_F(Start, AnAutosaveIsOfferedOnlyWithoutFiles) {
    leaveAutosave("left");
    start();
    timer.runAll();
    // Index 6 is the seventh line, Recovery.
    EXPECT_EQ(logged()[6], "Startup check 'Recovery': WARNING - autosave found (0 ms)");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].message.toStdString().find("\"left\""), std::string::npos);
}

TEST_F(Start, FilesGivenImportAndTheirErrorsShowAfter900Milliseconds) {
    leaveAutosave("left");
    // Neither file exists, so both imports fail. The autosave left above must not lead to a
    // question, because files were given.
    line.files = {(dir / "missing.mov").string(), (dir / "gone.wav").string()};
    start();
    timer.runAll();
    const std::vector<std::string> lines = logged();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5], "Startup check 'Media': ok - 2 files (0 ms)");
    EXPECT_EQ(lines[6], "Startup check 'Recovery': ok (0 ms)");
    EXPECT_EQ(splash->getSteps()[5].detail.toStdString(), "2 files");
    EXPECT_TRUE(questions.empty());
    // The report is the last call requested; no step follows it.
    EXPECT_EQ(timer.asked.back(), 900);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, mainWindow.get());
    EXPECT_EQ(reports[0].second, 2u);
}

// The report is delayed, so the window it belongs to may close first. The pending call then has to
// notice the empty slot and show nothing.
TEST_F(Start, TheImportErrorsWaitForNoWindowThatIsGone) {
    line.files = {(dir / "missing.mov").string()};
    start();
    // Up to the last check: the report is asked for, not yet shown.
    while (std::find(timer.asked.begin(), timer.asked.end(), kImportErrorsDelayMs) == timer.asked.end())
        ASSERT_TRUE(timer.runNext());
    ASSERT_TRUE(mainWindow);
    // Closes the window while the report is still waiting in the timer.
    mainWindow.reset();
    timer.runAll();
    EXPECT_TRUE(reports.empty());
}

TEST_F(Start, TheTimelineFillOverwritesEachClipAtTheEndAndPlayStartsFromZero) {
    if (!test::editor::MediaFixtures::get().ok)
        GTEST_SKIP() << "ffmpeg or sox missing";
    const auto& media = test::editor::MediaFixtures::get();
    line.files = {media.file("four.mp4").string(), media.file("hd24.mp4").string(), media.file("ten.mp4").string()};
    line.timeline = true;
    line.play = true;
    start();
    // Stops as soon as the play call has been requested but before it runs, so the filled timeline
    // can be checked while nothing is playing.
    while (timer.pending() > 0 && timer.asked.back() != kPlayDelayMs)
        timer.runNext();
    ASSERT_TRUE(mainWindow);
    // One undo entry for each of the three files, so each clip can be undone separately.
    ASSERT_EQ(editor->undoStack.size(), 3u);
    for (const Editor::UndoEntry& entry : editor->undoStack)
        EXPECT_EQ(entry.name.toStdString(), "Overwrite");
    // Sorted as a copy, since the track need not store its clips in order of time and the Editor's
    // own list should stay untouched.
    std::vector<Clip> clips = editor->sequence.video.at(0).clips;
    std::sort(clips.begin(), clips.end(), [](const Clip& a, const Clip& b) { return a.start < b.start; });
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].start, 0);
    // Each clip starts exactly where the previous one ends, with no gap and no overlap.
    EXPECT_EQ(clips[1].start, clips[0].start + clips[0].dur);
    EXPECT_EQ(clips[2].start, clips[1].start + clips[1].dur);
    EXPECT_EQ(editor->playhead, 45);
    EXPECT_EQ(zoomsToFit, 1);
    EXPECT_FALSE(editor->engine.isPlaying());

    const double shown = timer.now;
    timer.runAll();
    // No other call was waiting, so the clock moved by the play delay alone.
    EXPECT_EQ(timer.now - shown, kPlayDelayMs);
    EXPECT_TRUE(editor->engine.isPlaying());
    EXPECT_EQ(editor->playhead, 0);
}

TEST_F(Start, TheEndpointTakesAFreePortWhenItsOwnIsHeldAndFollowsThePreferences) {
    test::HeldPort held;
    ASSERT_GT(held.port, 0);
    // The preferred port is taken by a listener for the whole test, so the start has to fall back
    // to another one.
    env.set("ARDEL_MCP_PORT", std::to_string(held.port));
    start();
    timer.runAll();
    std::smatch port;
    // Must be a named string, because the match results point into it. It hides the fixture's
    // command line of the same name for the rest of the test.
    const std::string line = logged().at(7);
    ASSERT_TRUE(std::regex_match(line, port, std::regex(R"(Startup check 'MCP server': ok - port (\d+) \(0 ms\))")))
        << line;
    EXPECT_NE(std::stoi(port[1]), held.port);
    // The logged port is the one the service really listens on, not the one that was asked for.
    EXPECT_EQ(std::stoi(port[1]), mcpService->httpPort());
    EXPECT_TRUE(std::filesystem::exists(dir / "mcp.json"));

    // The preferences restart it through the Editor: off stops it and removes the port file.
    Preferences off = Preferences::from(*editor);
    off.mcpServer = false;
    // Applying the settings is enough to stop the server; the test does not call the restart
    // itself.
    off.applyTo(*editor);
    EXPECT_EQ(mcpService->httpPort(), -1);
    EXPECT_TRUE(editor->mcpEndpoint.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir / "mcp.json"));

    // After the shutdown's first stage a change of settings finds no service and does nothing.
    mcpService.reset();
    Preferences on = off;
    on.mcpServer = true;
    on.applyTo(*editor);
    EXPECT_TRUE(editor->mcpEndpoint.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir / "mcp.json"));
}

TEST_F(Start, ASnapshotRunsTheChecksAtOnceWithoutSplashEndpointOrOffer) {
    leaveAutosave("left");
    line.snapshotPath = (dir / "out.png").string();
    start();
    // No timer is used at all: the nine checks have run by the time start() returns.
    EXPECT_TRUE(timer.asked.empty());
    EXPECT_FALSE(splash);
    EXPECT_EQ(fontWalks, std::vector<bool>{false});
    EXPECT_FALSE(mainWindow);
    EXPECT_EQ(logged().size(), 9u);
    // No preferences file turns the server off here; the snapshot itself keeps the endpoint from
    // starting. The service object still exists, but without a port.
    EXPECT_EQ(logged()[7], "Startup check 'MCP server': ok - off (0 ms)");
    ASSERT_TRUE(editor);
    ASSERT_TRUE(mcpService);
    EXPECT_EQ(mcpService->httpPort(), -1);
    // Without this hook a later change of settings cannot start the endpoint either.
    EXPECT_FALSE(editor->onMcpSettingsChanged);
    EXPECT_TRUE(editor->mcpEndpoint.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(dir / "mcp.json"));
    EXPECT_TRUE(questions.empty());

    EXPECT_TRUE(snapshots.empty());  // posted, not called
    // The content is built in a call posted to the message loop, so the hook gets nothing until
    // that call is made.
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0]->getWidth(), kSnapshotWidth);
    EXPECT_EQ(snapshots[0]->getHeight(), kSnapshotHeight);
    EXPECT_EQ(snapshots[0]->getX(), 0);
    EXPECT_EQ(snapshots[0]->getY(), 0);
    // The content is sized but never opened as a window, so no display is needed.
    EXPECT_FALSE(snapshots[0]->isOnDesktop());
}

// The program's own seams: morvel's timers and message loop, a real splash and Editor, the
// real probes. Waits for the events themselves, never for a time.
TEST_F(Start, TheRealSeamsReachTheWindowAndLetTheSplashGo) {
    test::writeFile(dir / "Preferences.json", R"({"mcpServer": false})");
    // Same slots and hooks as start(), but without the seams argument, so timers, probes and
    // splash are the program's own.
    startInteractive(line, {mcpService, splash, mainWindow, editor}, hooks());
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    const bool done = test::waitUntil([&] {
        // The timers and the release of the splash arrive through the message loop, so the wait
        // has to keep dispatching it; otherwise neither condition would ever come true.
        morvel::MessageLoop::getInstance().dispatchPending();
        return mainWindow && !splash;
    });
    ASSERT_TRUE(done);
    const std::vector<std::string> lines = logged();
    ASSERT_EQ(lines.size(), 9u);
    // Compares only the start of each line, the name and its place in the order, because the real
    // probes give results and durations that differ between machines. rfind with position 0
    // matches at the beginning only.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("Startup check '" + startupCheckNames()[i].toStdString() + "': ", 0), 0u) << lines[i];
    EXPECT_EQ(window->fronts, 1);
}

}  // namespace
}  // namespace ardel
