// Open and save panels through zenity, run as an argument list (never through a shell). While
// the panel is up the call waits in a nested pass of the message loop, which goes on running
// posted calls, timers and paints (the MCP service is served, the windows repaint). Of the
// window events, what keeps the windows alive is handled at once: exposures, geometry,
// mapping, the presenter's completions, the clipboard's requests and the window manager's
// pings. Presses and motion are dropped, as behind a native modal panel. The rest (focus
// changes, releases, crossings, client messages) stays queued, in order, and reaches the
// windows once the call that opened the panel has returned: the key or button that opened it
// is then released after its press, and a close request or a drop is not lost.
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <optional>
#include <thread>

#include "framework/core/StringArray.h"
#include "framework/gui/Application.h"
#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/X11View.h"
#include "framework/system/ChildProcess.h"
#include "framework/system/Logger.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/linux/LinuxNativeLoop.h"

namespace morvel {

namespace {

enum class PanelKind { openFile, openItems, save };

using Fate = x11::Display::Fate;

// The atoms and opcode the sorter needs, read before it runs inside Xlib.
struct ModalSorter {
    explicit ModalSorter(x11::Display& x)
        : protocols(x.atom("WM_PROTOCOLS")), ping(x.atom("_NET_WM_PING")), xinput2(x.xinput2Opcode()) {}

    Fate operator()(const XEvent& event) const {
        switch (event.type) {
            case x11::kKeyPressEvent:
            case ButtonPress:
            case MotionNotify:
                return Fate::drop;
            case x11::kKeyReleaseEvent:
            case ButtonRelease:
            case EnterNotify:
            case LeaveNotify:
            case FocusIn:
            case FocusOut:
                return Fate::hold;
            case ClientMessage:
                return event.xclient.message_type == protocols && Atom(event.xclient.data.l[0]) == ping ? Fate::now
                                                                                                        : Fate::hold;
            case GenericEvent:
                if (xinput2 == 0 || event.xcookie.extension != xinput2)
                    return Fate::now;
                return event.xcookie.evtype == XI_ButtonRelease ? Fate::hold : Fate::drop;
            default:
                // Exposures, geometry, mapping, properties, selections, extension events.
                return Fate::now;
        }
    }

    Atom protocols, ping;
    int xinput2;
};

// An extension a filter pattern can hold: no spaces, separators or glob characters.
bool isPlainExtension(const std::string& e) {
    if (e.empty())
        return false;
    for (const char c : e)
        if (c == ' ' || c == '|' || c == '/' || c == '*' || c == '?' || c == '[' || c == ']' || c == '\n')
            return false;
    return true;
}

StringArray panelArguments(PanelKind kind, const std::string& title, const std::vector<FileFilter>& filters,
                           const std::filesystem::path& startFolder, const std::string& defaultName, bool directories,
                           bool multiple) {
    StringArray args{"zenity", "--file-selection", String("--title=" + title)};
    if (kind == PanelKind::save) {
        args.add("--save");
        args.add("--confirm-overwrite");
    }
    if (directories)
        args.add("--directory");
    if (multiple) {
        args.add("--multiple");
        args.add("--separator=\n");
    }
    if (!startFolder.empty() || !defaultName.empty()) {
        // A trailing slash opens the folder itself; a name after it fills the name field.
        std::string start = startFolder.empty() ? std::string() : startFolder.string();
        if (!start.empty() && start.back() != '/')
            start += '/';
        args.add(String("--filename=" + start + defaultName));
    }
    if (!directories)
        for (const FileFilter& filter : filters) {
            std::string patterns;
            for (const std::string& e : filter.extensions)
                if (isPlainExtension(e))
                    patterns += (patterns.empty() ? "*." : " *.") + e;
            if (patterns.empty())
                continue;
            std::string label = filter.description.empty() ? patterns : filter.description;
            for (char& c : label)
                if (c == '|' || c == '\n')
                    c = ' ';
            args.add(String("--file-filter=" + label + " | " + patterns));
        }
    return args;
}

// Held while a panel is up, from before it maps.
struct PanelShown {
    PanelShown() { x11::X11View::setPanelShown(true); }
    ~PanelShown() { x11::X11View::setPanelShown(false); }
    PanelShown(const PanelShown&) = delete;
    PanelShown& operator=(const PanelShown&) = delete;
};

// The chosen paths, in order; empty when cancelled, when zenity cannot run, or when the loop
// is asked to stop meanwhile (the panel is then closed).
std::vector<std::filesystem::path> runPanel(const StringArray& args) {
    const PanelShown shown;
    ChildProcess child;
    child.stdinFromDevNull = true;
    if (!child.start(args, ChildProcess::stdOut)) {
        Logger::writeToLog("File panel: zenity cannot be run, so no file was chosen");
        return {};
    }
    MessageLoop& loop = MessageLoop::getInstance();
    std::atomic<bool> done{false};
    String output;
    std::thread reader([&] {
        output = child.readAllProcessOutput();
        done.store(true, std::memory_order_release);
        loop.getNativeLoop().wake();
    });
    // The whole message loop runs meanwhile (posted calls, timers, paints, the MCP service's
    // calls); only the window events are sorted, as behind a native modal panel.
    x11::Display& x = x11::Display::get();
    std::function<Fate(const XEvent&)> outer;
    const bool sorting = x.openHandle() != nullptr;
    if (sorting)
        outer = x.exchangeModalSorter(ModalSorter(x));
    auto& native = platform::LinuxNativeLoop::getInstance();
    while (!done.load(std::memory_order_acquire) && !loop.isStopRequested())
        native.waitOnce(-1);
    if (sorting)
        x.exchangeModalSorter(std::move(outer));
    if (!done.load(std::memory_order_acquire))
        child.kill();
    reader.join();
    if (child.getExitCode() != 0)
        return {};
    std::vector<std::filesystem::path> paths;
    const std::string& text = output.toStdString();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            paths.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

ItemsChooser& itemsChooser() {
    static ItemsChooser chooser;
    return chooser;
}

// The installed chooser, waited for like zenity in a nested pass of the message loop; its
// window is one of ours, so the window events go on to the windows, where the modal state
// keeps them from the others.
std::vector<std::filesystem::path> runItemsChooser(const ItemsRequest& request) {
    MessageLoop& loop = MessageLoop::getInstance();
    bool answered = false;
    std::vector<std::filesystem::path> paths;
    const std::function<void()> close =
        itemsChooser()(request, [&answered, &paths, &loop](std::vector<std::filesystem::path> chosen) {
            paths = std::move(chosen);
            answered = true;
            loop.getNativeLoop().wake();
        });
    auto& native = platform::LinuxNativeLoop::getInstance();
    while (!answered && !loop.isStopRequested())
        native.waitOnce(-1);
    if (!answered && close)
        close();
    return paths;
}

std::optional<std::filesystem::path> first(std::vector<std::filesystem::path> paths) {
    if (paths.empty())
        return std::nullopt;
    return std::move(paths.front());
}

// zenity's save panel, unlike a native one, keeps a name typed without an extension as it is:
// the first filter's first extension is added then, so that writers that go by it find one.
std::optional<std::filesystem::path> withExtension(std::optional<std::filesystem::path> path,
                                                   const std::vector<FileFilter>& filters) {
    if (!path || path->has_extension() || !path->has_filename() || filters.empty() ||
        filters.front().extensions.empty())
        return path;
    const std::string& extension = filters.front().extensions.front();
    const bool plain = !extension.empty() && std::all_of(extension.begin(), extension.end(),
                                                         [](unsigned char c) { return std::isalnum(c) != 0; });
    if (plain)
        *path += "." + extension;
    return path;
}

}  // namespace

void setItemsChooser(ItemsChooser chooser) {
    itemsChooser() = std::move(chooser);
}

std::optional<std::filesystem::path> openFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                                                    const std::filesystem::path& startFolder) {
    return first(runPanel(panelArguments(PanelKind::openFile, title, filters, startFolder, {}, false, false)));
}

std::vector<std::filesystem::path> openItemsDialog(const std::string& title, const std::vector<FileFilter>& filters,
                                                   const std::filesystem::path& startFolder, bool files,
                                                   bool directories, bool multiple) {
    // zenity offers files or folders, not both (its folder panel greys the files out): both
    // together go to the installed chooser, and to zenity's file panel only without one.
    if (files && directories && itemsChooser())
        return runItemsChooser({title, filters, startFolder, multiple});
    const bool foldersOnly = directories && !files;
    return runPanel(panelArguments(PanelKind::openItems, title, filters, startFolder, {}, foldersOnly, multiple));
}

std::optional<std::filesystem::path> saveFileDialog(const std::string& title, const std::vector<FileFilter>& filters,
                                                    const std::filesystem::path& startFolder,
                                                    const std::string& defaultName) {
    return withExtension(
        first(runPanel(panelArguments(PanelKind::save, title, filters, startFolder, defaultName, false, false))),
        filters);
}

}  // namespace morvel
