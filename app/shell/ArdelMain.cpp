#include "app/shell/ArdelMain.h"

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "app/ai/GenerationTools.h"
#include "app/base/AppFolders.h"
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/mcp/McpService.h"
#include "app/shell/CommandLine.h"
#include "app/shell/DisplayLoss.h"
#include "app/shell/InteractiveStart.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Shutdown.h"
#include "app/shell/Snapshot.h"
#include "app/shell/TimelineFill.h"
#include "app/ui/Preferences.h"
#include "app/ui/SplashScreen.h"
#include "framework/gui/Application.h"
#include "framework/system/WriteAll.h"
#include "framework/widgets/windows/FileChooser.h"

namespace ardel {

namespace {

// Standard output is the protocol's alone: a duplicate of it carries the messages, and
// descriptor 1 becomes standard error, so that anything else printed lands there.
int reserveStandardOutput() {
    const int protocolOut = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return protocolOut;
}

int runMcpMode(const CommandLine& line) {
    const int protocolOut = reserveStandardOutput();
    if (protocolOut < 0) {
        std::fputs("ardel: cannot keep standard output for the protocol\n", stderr);
        return 1;
    }
    const morvel::String endpoint = McpService::findRunningEndpoint();
    if (!endpoint.isEmpty() && line.files.empty()) {
        int result = 0;
        std::thread bridge([&] { result = runMcpStdioBridge(endpoint, STDIN_FILENO, protocolOut); });
        bridge.join();
        return result;
    }

    std::unique_ptr<McpService> mcpService;
    std::unique_ptr<Editor> editor;
    morvel::setAppIsBackgroundHelper(true);
    const int result = morvel::runApp([&] {
        editor = std::make_unique<Editor>();
        // Without a window to offer them in, a crashed run's autosaves wait in the project
        // overview until a client restores or discards them.
        editor->offeredRecoveries = editor->findRecoveries();
        openArgs(*editor, line.files);
        mcpService = std::make_unique<McpService>(*editor, gen::fullToolTable());
        mcpService->startStdio(STDIN_FILENO, protocolOut, [] { morvel::quitApp(); });
    });
    mcpService.reset();
    editor.reset();
    return result;
}

// The input method's compose table follows the character type; numbers stay in the C locale.
void useEnvironmentCharacterLocale() {
    if (std::setlocale(LC_CTYPE, "") == nullptr)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

int runWindowModes(const CommandLine& line) {
    useEnvironmentCharacterLocale();
    setLanguage(resolveLanguage(Preferences::load(Preferences::file()).language.toStdString()));
    log::info("Language: {}", languageCode(language()));
    // The snapshot never opens the display: the same picture with or without one.
    if (!line.snapshotPath.empty())
        morvel::setAppIsBackgroundHelper(true);
    else if (!morvel::canShowWindows()) {
        // An editor nobody can see would run until killed.
        log::info("No display: not starting");
        std::fputs(
            "ardel: no display to show the editor on (DISPLAY is unset or its X server does not answer); "
            "`ardel --mcp` and `ardel --snapshot` run without one\n",
            stderr);
        return 1;
    }

    std::unique_ptr<McpService> mcpService;
    std::unique_ptr<SplashScreen> splash;
    std::unique_ptr<morvel::Component> mainWindow;
    std::unique_ptr<Editor> editor;
    const StartOwners owners{mcpService, splash, mainWindow, editor};
    // The snapshot's content stands in for the main window, and goes in its stage. A snapshot
    // stopped before its picture is written (a signal) has failed.
    std::shared_ptr<MainComponent> snapshotContent;
    int snapshotStatus = line.snapshotPath.empty() ? 0 : 1;
    StartHooks hooks;
    hooks.makeMainWindow = [](Editor& e) -> std::unique_ptr<morvel::Component> {
        return std::make_unique<MainWindow>(e);
    };
    hooks.snapshot = [&](std::shared_ptr<MainComponent> content) {
        snapshotContent = std::move(content);
        runSnapshot(
            snapshotContent, line.snapshotPath, [&] { fillTimeline(*editor, line.timeline); },
            [&snapshotStatus](int status) {
                snapshotStatus = status;
                morvel::quitApp();
            });
    };
    // SIGTERM and SIGINT ask like the window's close button, so unsaved work is never dropped.
    morvel::setQuitRequestHandler([&mainWindow] {
        if (auto* window = dynamic_cast<MainWindow*>(mainWindow.get()))
            window->closeButtonPressed();
        else
            morvel::quitApp();
    });
    // Without its display the editor cannot ask anything: the work goes to the autosave.
    morvel::setDisplayLostHandler([owners] { endForLostDisplay(owners); });
    // Import takes files and folders together, which only the framework's own chooser offers.
    morvel::installFileChooser(
        {tr("Open"), tr("Cancel"), tr("Up"), tr("All files"), tr("This folder cannot be read: {}")});
    const int result = morvel::runApp([&] { startInteractive(line, owners, hooks); });
    morvel::setItemsChooser(nullptr);
    morvel::setDisplayLostHandler(nullptr);
    morvel::setQuitRequestHandler(nullptr);

    static const auto markers = std::make_shared<ShutdownMarkers>();
    const int status = shutDownInStages(result, ownerStages(owners, snapshotContent), markers);
    return status != 0 ? status : snapshotStatus;
}

[[noreturn]] void onTerminate() {
    const char* text = "unknown";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
    }
    log::info("FATAL: unhandled C++ exception: {}", text);
    std::abort();
}

}  // namespace

void installCrashHandlers() {
    std::set_terminate(onTerminate);
}

namespace {

// The open's failure or notice; empty when it opened whole.
morvel::String openedFromLine(Editor& editor, const morvel::String& path) {
    if (const auto holder = editor.projectHeldElsewhere(path))
        return heldElsewhereText(morvel::File(path), *holder);
    return editor.openProject(path);
}

}  // namespace

std::vector<morvel::String> openArgs(Editor& editor, const std::vector<std::string>& paths) {
    std::vector<morvel::String> imports, reports;
    for (const std::string& path : paths) {
        if (morvel::File(morvel::String(path)).getFileExtension() != ".ardel") {
            imports.emplace_back(path);
        } else if (const morvel::String report = openedFromLine(editor, morvel::String(path)); !report.isEmpty()) {
            std::fprintf(stderr, "%s\n", report.toStdString().c_str());
            reports.emplace_back(fmt::format("{}\n\n{}", path, report.toStringView()));
        }
    }
    if (imports.empty())
        return reports;
    for (const morvel::String& failure : editor.importFiles(imports))
        std::fprintf(stderr, "%s\n", failure.toStdString().c_str());
    return reports;
}

int ardelMain(int argc, char** argv) {
    // In every mode, from the log's first line on: a client that goes away, or a file-size limit
    // (ulimit -f) that a save or the log reaches, is a failed write, not the end of the process.
    morvel::ignoreBrokenPipes();
    morvel::ignoreFileSizeLimit();
    const CommandLine line = parseCommandLine(argc, argv);
    if (line.snapshotPath.empty()) {
        log::start(line.mcp ? logDir().getChildFile("Ardel-mcp.log") : morvel::File());
        installCrashHandlers();
        std::string start = line.mcp ? "Start (MCP stdio)" : "Start";
        for (int i = 1; i < argc; ++i)
            start.append(" ").append(argv[i]);
        log::write(start);
    }
    if (line.mcp)
        return runMcpMode(line);
    return runWindowModes(line);
}

}  // namespace ardel
