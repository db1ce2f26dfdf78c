/*
 * Runs the start as a chain of nine checks, where beginStep announces a check and runStep runs it,
 * logs it and moves on. With a splash the moves go through one-shot timers, which lets the message
 * loop paint in between; without one the steps call each other directly. Later checks rely on
 * earlier ones: the preferences loaded first are applied to the Editor that the audio check makes,
 * and the media, recovery and MCP checks use that Editor. The window, or the snapshot's content,
 * is built at the start of the last step.
 */
#include "app/shell/StartSteps.h"

#include <utility>

#include "app/ai/GenerationTools.h"
#include "app/base/AppFolders.h"
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/dialogs/DiagnosticReport.h"
#include "app/dialogs/ImportErrorView.h"
#include "app/editor/Editor.h"
#include "app/mainwindow/window/MainComponent.h"
#include "app/mcp/McpService.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/shell/ArdelMain.h"
#include "app/shell/McpRestart.h"
#include "app/shell/TimelineFill.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Preferences.h"
#include "app/ui/SplashScreen.h"
#include "framework/graphics/fonts/TypefaceRegistry.h"
#include "framework/gui/Desktop.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/Time.h"
#include "framework/system/Timer.h"
#include "framework/video/RenderedMovieWriter.h"
#include "framework/widgets/windows/ResizableWindow.h"

namespace ardel {

namespace {

// The state of one start, held by every function it schedules.
class StartRun : public std::enable_shared_from_this<StartRun> {
public:
    StartRun(const CommandLine& line, StartOwners owners, StartHooks hooks, StartSeams seams)
        : line_(line), owners_(owners), hooks_(std::move(hooks)), seams_(std::move(seams)) {}

    void begin() {
        seams_.setIdentity();
        if (line_.snapshotPath.empty()) {
            // Emptied first, because a plain assignment would build the new splash while the old
            // one still existed.
            owners_.splash.reset();
            owners_.splash = seams_.makeSplash();
        }
        // The walk overlaps the splash's first paint, whose text waits for it. Not earlier: while
        // a thread beside it is busy, the main thread's round trips to the display take as long
        // as that thread's work (measured 2-3 ms of the splash's set-up).
        if (seams_.beginFontWalk)
            seams_.beginFontWalk();
        // Decided once for the whole run: the pace stays the same even if the splash goes away
        // later, which is why the steps test the slot again before they use it. A makeSplash that
        // returns null gives the direct, timerless run.
        withSplash_ = owners_.splash != nullptr;
        checks_ = makeChecks();
        if (!withSplash_) {
            beginStep(0);
            return;
        }
        owners_.splash->setSteps(startupCheckNames());
        // startWith drops its own pointer on return, so from here on the pending timer is what
        // keeps this run alive.
        seams_.callAfterDelay(kFirstStepDelayMs, [run = shared_from_this()] { run->beginStep(0); });
    }

private:
    bool snapshot() const { return !line_.snapshotPath.empty(); }

    void beginStep(std::size_t index) {
        if (index >= checks_.size())
            return;
        if (!withSplash_) {
            runStep(index);
            return;
        }
        if (owners_.splash)
            owners_.splash->beginStep(static_cast<int>(index));
        // The check blocks the message thread while it runs; the delay gives the splash a chance
        // to show its name first.
        seams_.callAfterDelay(kCheckDelayMs, [run = shared_from_this(), index] { run->runStep(index); });
    }

    void runStep(std::size_t index) {
        // The clock starts before the interface is built, so the last check, whose own function
        // does nothing, logs the time that building took.
        const double began = seams_.milliseconds();
        const bool last = index + 1 == checks_.size();
        if (last) {
            if (snapshot())
                postSnapshot();
            else
                finishStart();
        }
        const Check& check = checks_[index];
        const CheckResult result = check.run();
        log::write(checkLogLine(check.name, result, seams_.milliseconds() - began));
        if (withSplash_ && owners_.splash)
            owners_.splash->endStep(static_cast<int>(index), result.ok, splashDetail(result));
        if (last)
            return;
        if (withSplash_)
            seams_.callAfterDelay(kNextStepDelayMs, [run = shared_from_this(), index] { run->beginStep(index + 1); });
        else
            beginStep(index + 1);
    }

    // Names and functions are paired by position, so a check added, removed or moved here needs
    // the same change in startupCheckNames; a name without a function would read past the end of
    // runs. The functions capture a plain this because the run itself stores them: a shared
    // pointer would form a cycle and the run would never be freed.
    std::vector<Check> makeChecks() {
        const std::vector<morvel::String> names = startupCheckNames();
        const std::vector<std::function<CheckResult()>> runs = {
            [this] {
                preferences_ = Preferences::load(Preferences::file());
                return CheckResult{};
            },
            [this] { return diskCheck(appDataDir(), seams_.freeSpace); },
            [this] { return seams_.gpu(); },
            [this] { return seams_.videoEngine(); },
            [this] { return audioDevice(); },
            [this] {
                // The reports are kept until finishStart, as no window exists yet to show them.
                openReports_ = openArgs(*owners_.editor, line_.files);
                return mediaCheck(line_.files.size());
            },
            [this] { return recoveryCheck(owners_.editor->findRecoveries().size(), line_.files.size()); },
            [this] { return mcpServer(); },
            [] { return CheckResult{}; },  // the interface is built just before
        };
        std::vector<Check> checks;
        for (std::size_t i = 0; i < names.size(); ++i)
            checks.push_back({names[i], runs[i]});
        return checks;
    }

    CheckResult audioDevice() {
        // The old Editor goes first: two would hold two audio outputs.
        owners_.editor.reset();
        owners_.editor = seams_.makeEditor();
        preferences_.applyTo(*owners_.editor);
        const PlaybackEngine& engine = owners_.editor->engine;
        return audioDeviceCheck(engine.isDeviceOpen(), engine.deviceDescription());
    }

    CheckResult mcpServer() {
        // A snapshot gets the service too, but returns before onMcpSettingsChanged is set, so a
        // later settings change cannot start its endpoint either.
        owners_.mcpService = std::make_unique<McpService>(*owners_.editor, gen::fullToolTable());
        // A snapshot never listens: its port file would hide a running editor from agents and
        // bridges, and be removed under them at its exit.
        if (snapshot())
            return mcpCheck(false, {});
        // The callback stays in the Editor after this run has gone, so it captures the owners'
        // slots and not this. restartMcp then finds whatever the slots hold at the time of the
        // call.
        std::unique_ptr<McpService>& service = owners_.mcpService;
        std::unique_ptr<Editor>& editor = owners_.editor;
        editor->onMcpSettingsChanged = [&service, &editor] { restartMcp(service, editor); };
        // The first start goes through the same path as a later change, and the check below reads
        // the endpoint it leaves.
        editor->onMcpSettingsChanged();
        return mcpCheck(editor->mcpServer, editor->mcpEndpoint);
    }

    // The window, its reports and offers, then the splash's fade.
    void finishStart() {
        Editor& editor = *owners_.editor;
        owners_.mainWindow = hooks_.makeMainWindow(editor);
        // The failures are copied now, but the window is looked up when the timer fires: if its
        // slot has been emptied by then, nothing is shown.
        if (!editor.importFailures().empty())
            seams_.callAfterDelay(kImportErrorsDelayMs, [&window = owners_.mainWindow, show = seams_.showImportErrors,
                                                         failures = editor.importFailures()] {
                if (window)
                    show(contentOf(*window), failures);
            });
        // Opened from a file manager, the window is the only place the user looks.
        if (!openReports_.empty())
            seams_.callAfterDelay(kImportErrorsDelayMs, [&slot = owners_.editor, text = joined(openReports_)] {
                if (!slot || !slot->onMessage)
                    return;
                log::write("Open on start: reported in the window");
                slot->onMessage(tr("Open Project"), text);
            });
        log::write(environmentSummary(editor).toStdString());
        fillTimeline(editor, line_.timeline);
        // With files on the command line no question is asked, and the autosaves stay where they
        // are for a later start without files.
        if (line_.files.empty())
            offerRecovery(owners_.editor, seams_.askRecovery);
        if (line_.play)
            seams_.callAfterDelay(kPlayDelayMs, [&slot = owners_.editor] {
                if (!slot)
                    return;
                // Rewound first, so playback begins at the start of the timeline wherever the
                // opened project left the playhead.
                slot->setPlayhead(0);
                slot->togglePlay();
            });
        if (owners_.splash)
            owners_.splash->finish([&splash = owners_.splash, &window = owners_.mainWindow] {
                splash.reset();
                if (window)
                    window->toFront(true);
            });
    }

    // Posted and not called, so the last check gets its log line before the routine runs, which
    // may block the thread as runSnapshot does. The posted function gives up its share of the
    // content once the routine returns, so the routine must see to it that somebody keeps it.
    void postSnapshot() {
        auto content = std::make_shared<MainComponent>(*owners_.editor);
        content->setSize(kSnapshotWidth, kSnapshotHeight);
        seams_.callAsync([routine = hooks_.snapshot, content] {
            if (routine)
                routine(content);
        });
    }

    // Puts an empty line between reports and none at the ends: "a" and "b" become "a", an empty
    // line, "b".
    static morvel::String joined(const std::vector<morvel::String>& reports) {
        std::string text;
        for (const morvel::String& report : reports)
            text += (text.empty() ? "" : "\n\n") + report.toStdString();
        return morvel::String(text);
    }

    // A framed window yields its content, which may be null; any other component stands for
    // itself.
    static morvel::Component* contentOf(morvel::Component& window) {
        if (auto* framed = dynamic_cast<morvel::ResizableWindow*>(&window))
            return framed->getContentComponent();
        return &window;
    }

    const CommandLine& line_;
    StartOwners owners_;
    StartHooks hooks_;
    StartSeams seams_;
    // Filled by the first check and applied by the fifth, since no Editor of this run exists
    // before then.
    Preferences preferences_;
    std::vector<Check> checks_;
    std::vector<morvel::String> openReports_;
    bool withSplash_ = false;
};

}  // namespace

// The order is the order of the run, and the position is also the index given to the splash's
// beginStep and endStep.
std::vector<morvel::String> startupCheckNames() {
    return {"Preferences", "Disk",     "GPU",        "Video engine", "Audio device",
            "Media",       "Recovery", "MCP server", "Interface"};
}

StartSeams StartSeams::real() {
    StartSeams seams;
    seams.callAfterDelay = [](int ms, std::function<void()> f) { morvel::Timer::callAfterDelay(ms, std::move(f)); };
    seams.callAsync = [](std::function<void()> f) { morvel::MessageLoop::getInstance().callAsync(std::move(f)); };
    seams.milliseconds = [] { return morvel::Time::getMillisecondCounterHiRes(); };
    seams.setIdentity = [] { morvel::Desktop::getInstance().setApplicationIdentity("Ardel", loadAppIcon(512)); };
    seams.makeSplash = [] {
        auto splash = std::make_unique<SplashScreen>();
        splash->show(false);
        return splash;
    };
    seams.beginFontWalk = [] { morvel::TypefaceRegistry::getInstance().preloadSystemFontsAsync(); };
    seams.freeSpace = availableBytes;
    seams.gpu = [] {
        // The device name is asked for only when the compositor is available; the API name is
        // passed on either way.
        const bool available = GpuCompositor::isAvailable();
        return gpuCheck(available, available ? GpuCompositor::deviceName() : morvel::String(),
                        GpuCompositor::apiName());
    };
    seams.videoEngine = [] { return videoEngineCheck(morvel::canWriteRenderedMovie()); };
    seams.makeEditor = [] { return std::make_unique<Editor>(); };
    seams.showImportErrors = ardel::showImportErrors;
    seams.askRecovery = askInAlertWindow;
    return seams;
}

// With a splash this returns after setting the first timer. Without one, as in a snapshot, all
// nine checks have run by the time it returns, and only posted or delayed work is left.
void startWith(const CommandLine& line, StartOwners owners, StartHooks hooks, StartSeams seams) {
    std::make_shared<StartRun>(line, owners, std::move(hooks), std::move(seams))->begin();
}

}  // namespace ardel
