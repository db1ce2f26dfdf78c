/*
 * Runs an editor and one window against a virtual X server inside the test process, and drives
 * them from outside with command-line tools. The constructor stops at the first step that fails
 * and keeps the reason, which has to be looked at before anything else is called. The project is
 * made lazily by the first call that needs it, while a window must be shown before the input
 * helpers can aim at it. Input, clipboard reads and screenshots go through child processes, so
 * their effects come back as X events, and the waits pump the message loop until a condition on
 * the components, the peer or the server holds. Teardown runs from the users of each resource down
 * to the server.
 */
#include "tests/support/ui/UiTestHost.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "app/mcp/McpService.h"
#include "app/mcp/tools/ToolGroups.h"
#include "framework/audio/devices/NullAudioDevices.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/ModalComponentManager.h"
#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/Display.h"
#include "framework/gui/x11/Platform.h"
#include "framework/gui/x11/X11View.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/Time.h"
#include "tests/framework/gui/x11/ViewTestSupport.h"
#include "tests/framework/gui/x11/XTestSupport.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/support/TestMovie.h"

namespace ardel::test::ui {

namespace {

// 255 gives "0xff". A 64-bit id needs at most 19 bytes with the prefix and the terminator, so the
// buffer cannot truncate it.
std::string hexId(unsigned long id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// The X window of a component on the desktop; 0 for none.
unsigned long windowOf(const morvel::Component* c) {
    const morvel::ComponentPeer* peer = c != nullptr ? c->getPeer() : nullptr;
    // The cast gives null for a view of another platform, which then counts as having no window.
    const auto* view = peer != nullptr ? dynamic_cast<const morvel::x11::X11View*>(peer->getView()) : nullptr;
    return view != nullptr ? view->window() : 0;
}

// Viewable is stricter than mapped: X reports a mapped window with an unmapped ancestor as
// unviewable. The zero test comes first so that no request is sent for a window that does not
// exist.
bool viewable(unsigned long window) {
    XWindowAttributes a{};
    return window != 0 && XGetWindowAttributes(morvel::x11::Display::get().handle(), ::Window(window), &a) &&
           a.map_state == IsViewable;
}

}  // namespace

UiTestHost::UiTestHost(HostOptions options) {
    // Text input (XIM) reads the character type of the locale: set before any view exists.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // Settings, autosaves, caches and the MCP port file of this test only; no sound device.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        ::setenv(variable, (scratch_ / variable).c_str(), 1);
    ::setenv("ARDEL_MCP_PORT_FILE", (scratch_ / "mcp.json").c_str(), 1);
    ::setenv("ARDEL_AUTOSAVE_DIR", (scratch_ / "autosave").c_str(), 1);
    ::setenv("MORVEL_AUDIO_TYPE", "Null", 1);
    ::setenv("MORVEL_NO_GPU", "1", 1);
    morvel::nullaudio::setDevices({}, "", "");

    // On the shared server server_ stays null, so the destructor's reset leaves that server
    // running for later hosts.
    if (options.processServer) {
        if (x11test::processServer() == nullptr) {
            problem_ = "Xvfb did not start";
            return;
        }
    } else {
        server_ = std::make_unique<x11test::XServer>(options.serverArgs);
        if (!server_->ok()) {
            problem_ = "Xvfb did not start";
            return;
        }
    }
    morvel::MessageLoop::getInstance().setCurrentThreadAsMessageThread();
    // A connection left from an earlier host in this process would belong to another server, so it
    // is dropped before the handle is asked for.
    morvel::x11::Display::get().close();
    if (morvel::x11::Display::get().handle() == nullptr) {
        problem_ = "no connection to the test's Xvfb";
        return;
    }
    morvel::NativePlatform::set(&morvel::x11::Platform::get());
    if (options.windowManager) {
        // Its startup command, not its supported list, says it manages windows: a window shown
        // between the two was sometimes never managed under load.
        windowManager_ = x11test::startOpenbox(scratch_);
        if (windowManager_ == nullptr)
            problem_ = "openbox did not start";
    }
}

// The order matters: the content belongs to the test and is detached before its window dies, and
// the MCP service was built on a reference to the editor and so goes before it. The connection
// closes while the server still runs. The scratch folder is a member, so it is removed only after
// this body has ended.
UiTestHost::~UiTestHost() {
    morvel::ModalComponentManager::getInstance().cancelAllModalComponents();
    if (window_ != nullptr)
        window_->setContentNonOwned(nullptr, false);
    window_.reset();
    mcp_.reset();
    editor_.reset();
    // Work the editor and the windows posted finds them gone.
    morvel::MessageLoop::getInstance().dispatchPending();
    windowManager_.reset();
    morvel::NativePlatform::set(nullptr);
    morvel::x11::Display::get().close();
    server_.reset();
}

bool UiTestHost::pumpUntil(const std::function<bool()>& done, int deadlineMs) {
    return x11test::pumpFor(done, deadlineMs);
}

// XSync returns once the server has handled every request sent so far, and False keeps the events
// that arrived in the queue. The message loop runs again after the X events because handling them
// may post new messages.
void UiTestHost::settle() {
    if (::Display* d = morvel::x11::Display::get().handle())
        XSync(d, False);
    morvel::MessageLoop::getInstance().dispatchPending();
    morvel::x11::Display::get().dispatchPending();
    morvel::MessageLoop::getInstance().dispatchPending();
}

std::string UiTestHost::clipboardText() {
    std::string text;
    pumpUntil([&] {
        // xclip runs on another thread because this process may own the selection: it has to
        // answer xclip's request from the loop while xclip waits for it. A read that fails or
        // comes back empty makes the outer wait start another.
        auto copied = std::async(std::launch::async, [] {
            return run({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"});
        });
        if (!pumpUntil([&] { return copied.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
            return false;
        const CommandResult result = copied.get();
        text = result.exitCode == 0 ? result.output : std::string();
        return !text.empty();
    });
    return text;
}

// ---- The project ----

bool UiTestHost::makeProject() {
    const std::string movie = (scratch_ / "clip.mp4").string();
    if (run(testMovieCommand("160x90", 25, 2.0, movie)).exitCode != 0) {
        problem_ = "ffmpeg could not make the test movie";
        return false;
    }
    editor_ = std::make_unique<Editor>();
    // Off even where a case before this one in the process found the GPU on; still preferred,
    // as the preferences show it in a process without a GPU.
    editor_->gpuRendering = false;
    if (const auto failures = editor_->importFiles({morvel::String(movie)}); !failures.empty()) {
        problem_ = "the test movie was not imported: " + failures.front().toStdString();
        return false;
    }
    editor_->placeMedia(editor_->sourceMedia, -1.0, -1.0, 0, 0, 0, false, false, false);
    const std::string project = (scratch_ / "project.ardel").string();
    // Both calls run, save first, before the loop looks at either result, so a failed save is
    // reported ahead of whatever the opening said.
    for (const morvel::String& error : {editor_->saveProject(project), editor_->openProject(project)})
        if (error.isNotEmpty()) {
            problem_ = "the fixture project: " + error.toStdString();
            return false;
        }
    return true;
}

Editor* UiTestHost::editor() {
    // The flag is set before the attempt, so a failure is not tried again: later calls return null
    // at once. A half-made editor is dropped, and callers get either the whole project or null.
    if (!projectTried_) {
        projectTried_ = true;
        if (!makeProject())
            editor_.reset();
    }
    return editor_.get();
}

std::string UiTestHost::projectJson() {
    if (editor() == nullptr)
        return {};
    // Saving to the copy would leave the editor pointing at it, so path and modified flag are
    // remembered and put back, also when the save failed. The error text is returned in place of
    // the JSON and so shows up in a failed comparison.
    const morvel::File path = editor_->projectPath;
    const bool modified = editor_->modified;
    const std::string copy = (scratch_ / "saved.ardel").string();
    const morvel::String error = editor_->saveProject(copy);
    editor_->projectPath = path;
    editor_->setDirty(modified);
    return error.isEmpty() ? readFile(copy) : "save failed: " + error.toStdString();
}

std::vector<std::string> UiTestHost::historyNames() {
    std::vector<std::string> names;
    if (editor() != nullptr)
        for (const morvel::String& name : editor_->historyNames())
            names.push_back(name.toStdString());
    return names;
}

std::string UiTestHost::startMcp() {
    if (editor() == nullptr)
        return {};
    mcp_ = std::make_unique<McpService>(*editor_, mcp::toolLayerTable());
    // Port 0 lets the system pick a free port, so the URL can be read only after the start. An
    // empty string means that there is no editor or the server did not start.
    return mcp_->startHttp(0) ? mcp_->endpointUrl().toStdString() : std::string();
}

// ---- The window ----

morvel::DocumentWindow& UiTestHost::show(morvel::Component& content, morvel::Point<int> at) {
    window_ = std::make_unique<morvel::DocumentWindow>("UI test", morvel::Colour(0xff1e1e1e),
                                                       morvel::DocumentWindow::closeButton, false);
    content_ = &content;
    window_->setContentNonOwned(&content, true);
    // The peer exists only once the window is on the desktop, and the position is set before the
    // window becomes visible so that it first appears in its place.
    window_->addToDesktop();
    window_->getPeer()->setScreenPosition({float(at.x), float(at.y)});
    window_->setVisible(true);
    const bool shown = pumpUntil([this] { return viewable(windowId()) && window_->getPeer()->getFrameCount() > 0; });
    EXPECT_TRUE(shown) << "the window was never shown";
    settle();
    return *window_;
}

morvel::DialogWindow* UiTestHost::shownDialog() {
    morvel::DialogWindow* dialog = nullptr;
    const bool shown = pumpUntil([&] {
        // The search starts afresh on every poll, so a dialog closed while the loop ran is not
        // touched again.
        dialog = nullptr;
        for (int i = 0; i < morvel::ComponentPeer::getNumPeers() && dialog == nullptr; ++i)
            dialog = dynamic_cast<morvel::DialogWindow*>(&morvel::ComponentPeer::getPeer(i)->getComponent());
        return dialog != nullptr && viewable(windowOf(dialog)) && dialog->getPeer()->getFrameCount() > 0;
    });
    EXPECT_TRUE(shown) << "no dialog was shown";
    return shown ? dialog : nullptr;
}

unsigned long UiTestHost::windowId() const {
    return windowOf(window_.get());
}

bool UiTestHost::waitForFrame() {
    return window_ != nullptr && waitForFrame(*window_);
}

bool UiTestHost::waitForFrame(morvel::Component& window) {
    morvel::ComponentPeer* peer = window.getPeer();
    if (peer == nullptr)
        return false;
    // A frame paints the whole dirty region, so the first one begun from now on holds every
    // change made before this call. With nothing dirty none would come: ask for one. Later
    // repaints (a caret, the meters) may keep coming; they are not waited for.
    if (peer->getDirtyRegion().isEmpty())
        peer->repaint(window.getLocalBounds());
    const int before = peer->getFrameCount();
    // Pumping can destroy the window and its peer with it. The token is tested before the peer in
    // each poll, which ends the wait at once and keeps the frame count from being read through a
    // dead pointer.
    const std::weak_ptr<int> alive = peer->getLivenessToken();
    if (!pumpUntil([&] { return alive.expired() || peer->getFrameCount() > before; }) || alive.expired())
        return false;
    // The server has the frame once it has answered a round trip after it.
    settle();
    return true;
}

std::string UiTestHost::comparePictureWithSoftwareFrame() {
    if (window_ == nullptr)
        return "no window";
    return comparePictureWithSoftwareFrame(*window_);
}

std::string UiTestHost::comparePictureWithSoftwareFrame(morvel::Component& window) {
    morvel::ComponentPeer* peer = window.getPeer();
    if (peer == nullptr)
        return "no window";
    for (int attempt = 0; attempt < 10; ++attempt) {
        window.repaint();
        if (!waitForFrame(window))
            continue;
        // An unchanged count after the screenshot shows that the server's picture and the peer's
        // last frame are the same frame. For example, 7 before and 8 after means that another was
        // painted meanwhile, and the attempt is repeated, up to ten times.
        const int frames = peer->getFrameCount();
        const auto shot =
            run({"import", "-window", hexId(windowOf(&window)), "-depth", "8", (scratch_ / "server.ppm").string()});
        if (shot.exitCode != 0)
            return "import failed";
        if (peer->getFrameCount() != frames)
            continue;  // a frame came in between: take both again
        widgettest::writePpm(peer->getLastSoftwareFrame(), scratch_ / "peer.ppm");
        // compare writes its metric to standard error, hence the merged output, and exits with a
        // non-zero status for images that merely differ, so only the text is used. The "null:"
        // target discards the difference image.
        return run({"compare", "-metric", "AE", (scratch_ / "server.ppm").string(), (scratch_ / "peer.ppm").string(),
                    "null:"},
                   {}, true)
            .output;
    }
    return "the window never stopped painting";
}

// ---- Input ----

bool UiTestHost::xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    // Success means that xdotool exited with 0, not that the component has seen the event; callers
    // pump for the effect.
    return run(args).exitCode == 0;
}

morvel::Point<int> UiTestHost::windowPoint(const morvel::Component& c, morvel::Point<int> local) const {
    return window_ != nullptr ? window_->getLocalPoint(&c, local) : local;
}

bool UiTestHost::mouseMove(const morvel::Component& c, morvel::Point<int> local) {
    const morvel::Point<int> p = windowPoint(c, local);
    return xdotool({"mousemove", "--window", hexId(windowId()), std::to_string(p.x), std::to_string(p.y)});
}

bool UiTestHost::click(const morvel::Component& c, morvel::Point<int> local) {
    // The press waits until the component knows the pointer is over it. Nothing waits for the
    // click to be handled, so the caller pumps for its result.
    return mouseMove(c, local) && pumpUntil([&] { return c.isMouseOver(); }) && xdotool({"click", "1"});
}

bool UiTestHost::drag(const morvel::Component& c, morvel::Point<int> from, morvel::Point<int> to) {
    if (!mouseMove(c, from) || !pumpUntil([&] { return c.isMouseOver(); }) || !xdotool({"mousedown", "1"}) ||
        !pumpUntil([&] { return c.isMouseButtonDown(); }))
        return false;
    morvel::Point<int> p = from;
    while (p != to) {
        // Each axis steps towards its target until it gets there, so a drag goes diagonally first
        // and then straight: (0,0) to (3,1) passes (1,1), (2,1) and (3,1). With equal ends there
        // are no moves, only press and release.
        p.x += p.x < to.x ? 1 : p.x > to.x ? -1 : 0;
        p.y += p.y < to.y ? 1 : p.y > to.y ? -1 : 0;
        // Each move is seen before the next: a drag is the same events however busy the machine.
        const morvel::Point<float> expected = windowPoint(c, p).toFloat();
        const morvel::ComponentPeer* peer = window_->getPeer();
        if (!mouseMove(c, p) || !pumpUntil([&] { return peer->getMouseState().lastPosition == expected; }))
            return false;
    }
    return xdotool({"mouseup", "1"}) && pumpUntil([&] { return !c.isMouseButtonDown(); });
}

bool UiTestHost::key(const std::string& keys) {
    // No window is named, so the keys go to whichever one holds the focus; waitForFocus() belongs
    // before this.
    return xdotool({"key", "--clearmodifiers", keys});
}

bool UiTestHost::waitForFocus() {
    ::Display* d = morvel::x11::Display::get().handle();
    const ::Window id = ::Window(windowId());
    return pumpUntil([&] {
        ::Window focused = 0;
        int revert = 0;
        XGetInputFocus(d, &focused, &revert);
        // The focus is asked for again on each poll until the server itself reports it, so success
        // is never assumed from the request. The window must already be viewable, as X answers a
        // focus request for an unviewable one with an error.
        if (focused != id)
            XSetInputFocus(d, id, RevertToParent, CurrentTime);
        return focused == id;
    });
}

}  // namespace ardel::test::ui
