// The program monitor as a panel: its construction, the buttons under the picture, the
// Editor's callbacks, the full-screen output and the playback statistics.
#include "app/monitors/ProgramMonitor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/monitors/FullscreenOutput.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/Desktop.h"
#include "framework/gui/MouseEvent.h"
#include "framework/gui/x11/FullScreenMonitors.h"

namespace ardel {

namespace {
// The shortest time between two statistics lines. It is checked only when the playhead moves, so
// the real gap can be longer.
constexpr double kLogIntervalSeconds = 2.0;
}

ProgramMonitor::ProgramMonitor(Editor& e) : MonitorBase(e) {
    presenter->statsEnabled = std::getenv("ARDEL_STATS") != nullptr;
    // The presenter gets its repaint handle before it becomes the view's renderer, so it is never
    // asked to draw without one. The renderer is passed as a plain pointer, which the destructor's
    // detach takes account of.
    presenter->view = view.repaintHandle();
    view.setRenderer(presenter.get());
    compositor = std::make_shared<AnyCompositor>(editor.mediaPool, editor.gpuRendering);
    // The overlay travels by another route once direct presenting starts or stops. Clearing the
    // key makes the unforced update build it again even though its content is the same.
    view.onPresentingChanged = [this](bool) {
        overlayKey.clear();
        updateOverlay(false);
        requestFrame();
        repaint();
    };
    addChildComponent(view);
    view.onPaintFallback = [this](morvel::Graphics& g) {
        g.fillAll(morvel::Colour(0xff000000u));
        // The painting code below works in the monitor's coordinates, while this Graphics starts
        // at the view's corner. With videoArea at (10, 40), the point (10, 40) lands on (0, 0).
        g.setOrigin({-float(videoArea.x), -float(videoArea.y)});
        if (!image.isNull()) {
            g.setImageResamplingQuality(morvel::Graphics::mediumResamplingQuality);
            g.drawImage(image, imageRect(), {0, 0, image.getWidth(), image.getHeight()});
        }
        paintOverlay(g);
        paintOverlayInfo(g);
    };
    using theme::Icon;
    // The keys' own commands, on the sequence.
    const auto command = [this](Icon icon, const char* id, const char* label) {
        return addButton(icon, id, tr(label), CommandScope::sequence);
    };
    command(Icon::marker, "marker", "Add Marker");
    command(Icon::markIn, "markIn", "Mark In");
    command(Icon::markOut, "markOut", "Mark Out");
    command(Icon::goToIn, "goToIn", "Go to In");
    command(Icon::stepBack, "stepBack", "Step Back 1 Frame");
    playButton = command(Icon::play, "play", "Play-Stop Toggle");
    command(Icon::stepForward, "stepFwd", "Step Forward 1 Frame");
    command(Icon::goToOut, "goToOut", "Go to Out");
    command(Icon::lift, "lift", "Lift");
    command(Icon::extract, "extract", "Extract");
    addButton(Icon::camera, tr("Export Frame"), [this] { exportFrame(); });
    // The click changes only the Editor's setting; the button's light follows in playStateChanged.
    loopButton = addButton(Icon::loop, tr("Loop Playback (In / Out or the whole sequence)"),
                           [this] { editor.setLoopPlayback(!editor.loopPlayback); });
    loopButton->active = editor.loopPlayback;
    safeMarginsButton = addButton(Icon::safeMargins, tr("Safe Margins"), [this] { setSafeMargins(!safeMargins); });
    proxiesButton =
        addButton(Icon::filmStrip, tr("Toggle Proxies"), [this] { editor.setProxiesEnabled(!editor.proxiesEnabled); });
    proxiesButton->active = editor.proxiesEnabled;
    // The lambda reads multicamButton through this at click time, when the assignment is long
    // done. The flag has to flip before trimViewChanged, which applies the view rule again and
    // asks for a frame.
    multicamButton = addButton(Icon::grid, tr("Multi-Camera View"), [this] {
        multicamView = !multicamView;
        multicamButton->active = multicamView;
        multicamButton->repaint();
        trimViewChanged();
    });
    timecode.onChange = [this](std::int64_t frame) { editor.setPlayhead(frame); };
}

// The output is closed first because that also requests a frame, which needs the members alive.
// The view is then detached before they are destroyed.
ProgramMonitor::~ProgramMonitor() {
    closeFullscreen();
    view.detach();
}

// ---- navigation ----

double ProgramMonitor::fps() {
    return editor.sequence.fps;
}

double ProgramMonitor::aspect() {
    // A height of 0 divides by 1 instead; 1920 by 1080 gives about 1.78.
    return double(editor.sequence.width) / double(std::max(editor.sequence.height, 1));
}

double ProgramMonitor::durationFrames() {
    // An empty sequence counts as one frame, so callers can divide by the length.
    return std::max<double>(double(editor.sequence.duration()), 1.0);
}

double ProgramMonitor::positionFrames() {
    return double(editor.playhead);
}

// Playback stops before the move, and the fraction is dropped: 41.9 goes to frame 41.
void ProgramMonitor::scrubTo(double frame) {
    editor.stopPlayback();
    editor.scrubTo(std::int64_t(frame));
}

double ProgramMonitor::inFrames() {
    return double(editor.sequence.in);
}

double ProgramMonitor::outFrames() {
    return double(editor.sequence.out);
}

// ---- controls ----

void ProgramMonitor::setSafeMargins(bool on) {
    safeMargins = on;
    safeMarginsButton->active = on;
    safeMarginsButton->repaint();
    updateOverlay(true);
    repaint();
}

// The engine also plays the source, so a running engine alone does not mean the sequence is
// playing.
bool ProgramMonitor::isProgramPlayback() const {
    return editor.engine.isPlaying() && !editor.sourcePlaying;
}

// ---- Editor callbacks ----

void ProgramMonitor::sequenceChanged() {
    requestFrame();
    updateOverlay(false);
    repaint();
}

// The picture itself does not depend on the selection here, so only the overlay is updated and no
// frame is requested.
void ProgramMonitor::selectionChanged() {
    updateOverlay(false);
    repaint();
}

void ProgramMonitor::toolChanged() {
    updateOverlay(false);
    repaint();
}

void ProgramMonitor::playheadMoved() {
    const std::int64_t playhead = editor.playhead;
    if (isProgramPlayback() && lastPlayhead >= 0) {
        // A late callback counts the frames it jumped over: from 100 to 103 adds 3. A step back,
        // as when a loop wraps, or a repeat of the same frame adds 1.
        expectedFrames += playhead > lastPlayhead ? int(playhead - lastPlayhead) : 1;
        if (log::active() && morvel::nowSeconds() - lastLogTime >= kLogIntervalSeconds)
            logPlaybackStats(false);
    }
    lastPlayhead = playhead;
    timecode.setFrame(playhead, fps());
    requestFrame();
    updateOverlay(false);
    // Only the ruler is repainted, with 6 pixels around it; the picture follows from the frame
    // request.
    repaint(rulerArea.expanded(6, 6));
}

void ProgramMonitor::mediaListChanged() {
    requestFrame();
}

// lastLogTime doubles as the state of the count: 0.0 means no playback is being counted, anything
// else is the time of the start or the last line.
void ProgramMonitor::playStateChanged() {
    const bool program = isProgramPlayback();
    playButton->icon = program ? theme::Icon::pause : theme::Icon::play;
    playButton->repaint();
    loopButton->active = editor.loopPlayback;
    loopButton->repaint();
    // The Editor may report one start twice (the command, then its timer): counting restarts
    // only when no program playback is being counted.
    if (program && lastLogTime == 0.0) {
        expectedFrames = shownFrames = 0;
        awaitedFrame = -1;
        lastPlayhead = editor.playhead;
        lastLogTime = morvel::nowSeconds();
        expectedAtLog = shownAtLog = 0;
        audioCallbacksAtLog = editor.engine.callbackCount();
        stats->blank = 0;
        stats->renders = 0;
        stats->maxMicros = 0;
        stats->totalMicros = 0;
    } else if (!program && lastLogTime > 0.0) {
        if (log::active())
            logPlaybackStats(true);
        // Cleared after the final line, which still needs the old time for its length, and so that
        // the next start counts afresh.
        lastLogTime = 0.0;
    }
    updateOverlay(false);
}

void ProgramMonitor::trimViewChanged() {
    applyViewRule();
    requestFrame();
    repaint();
}

// Reports only what happened since the previous line. With expectedFrames at 150 and expectedAtLog
// at 100, 50 were expected; if 47 were shown, 3 were dropped.
void ProgramMonitor::logPlaybackStats(bool stop) {
    const double now = morvel::nowSeconds();
    // Each exchange reads and clears in one step, so a render counted meanwhile on the worker goes
    // into the next line instead of being lost.
    const int rendered = stats->renders.exchange(0), blank = stats->blank.exchange(0);
    const std::int64_t total = stats->totalMicros.exchange(0), longest = stats->maxMicros.exchange(0);
    const int expected = expectedFrames - expectedAtLog, shown = shownFrames - shownAtLog;
    const std::uint64_t callbacks = editor.engine.callbackCount();
    const morvel::Rectangle<float> r = imageRect();
    // The times are kept in microseconds: 400000 over 50 renders prints 8.0 ms. Without renders
    // the average is 0.0, which avoids a division by zero.
    log::info(
        "Playback{}: {:.1f} s, frame {}, expected {} shown {} dropped {}, rendered {} (blank {}) avg {:.1f} ms "
        "max {:.1f} ms, {}x{} {}, audio callbacks +{}",
        stop ? " (stop)" : "", now - lastLogTime, editor.playhead, expected, shown, std::max(expected - shown, 0),
        rendered, blank, rendered > 0 ? double(total) / rendered / 1000.0 : 0.0, double(longest) / 1000.0, int(r.width),
        int(r.height), compositorIsGpu() ? "GPU" : "CPU", callbacks - audioCallbacksAtLog);
    std::string readers;
    {
        // The lock covers just the swap, so a job adding text does not wait for the logging.
        const std::lock_guard<std::mutex> lock(stats->mutex);
        readers.swap(stats->readersText);
    }
    if (!readers.empty())
        log::info("  readers: {}", readers);
    stats->collectReaders = true;
    lastLogTime = now;
    expectedAtLog = expectedFrames;
    shownAtLog = shownFrames;
    audioCallbacksAtLog = callbacks;
}

// ---- full screen ----

void ProgramMonitor::openFullscreen(int displayIndex, bool offScreen) {
    closeFullscreen();
    // Escape posts the close: by the time it runs the monitor or this output may be gone.
    fullscreenToken = std::make_shared<int>(0);
    // The callback holds the token weakly. Closing drops it, so a late close from an earlier
    // output cannot shut one opened since.
    fullscreen = std::make_unique<FullscreenOutput>(editor, [this, token = std::weak_ptr<int>(fullscreenToken)] {
        if (!token.expired())
            closeFullscreen();
    });
    fullscreen->pictureAspect = aspect();
    fullscreen->presenter->setAspect(aspect());
    const morvel::Displays displays = morvel::Desktop::getInstance().getDisplays();
    morvel::Rectangle<int> area{0, 0, 1280, 720};
    // An index out of range goes to the nearest display: with two displays, 5 becomes 1 and -1
    // becomes 0. The clamp needs a list that is not empty; otherwise the 1280 by 720 area stays.
    if (!displays.displays.empty())
        area = displays.displays[std::size_t(std::clamp(displayIndex, 0, int(displays.displays.size()) - 1))].totalArea;
    fullscreen->setBounds(area);
    fullscreen->addToDesktop(offScreen ? morvel::ComponentPeer::windowHasNoNativeView : 0);
    // The platform centres a new window on the primary monitor, and bounds that have not changed
    // are never passed on: the window is moved to its display here.
    if (morvel::ComponentPeer* peer = fullscreen->getPeer())
        peer->setScreenPosition({float(area.x), float(area.y)});
    if (!offScreen) {
        fullscreen->setAlwaysOnTop(true, true);
        fullscreen->setVisible(true);
        // Placed and raised by the view itself; a window manager is asked for its full screen on
        // that display, which it reads when it maps the window.
        if (morvel::ComponentPeer* peer = fullscreen->getPeer(); peer != nullptr && peer->getView() != nullptr) {
            peer->getView()->setFullScreen(true);
            morvel::x11::requestFullScreenOn(*peer->getView(), area.getCentre());
        }
        fullscreen->grabKeyboardFocus();
    }
    // The GPU view is shown only when the compositor can supply textures.
    fullscreen->view.setVisible(compositorIsGpu());
    requestFrame();
}

// Does nothing when no output is open, so any caller may use it. The token goes first, which turns
// a close still waiting into a no-op.
void ProgramMonitor::closeFullscreen() {
    if (fullscreen == nullptr)
        return;
    fullscreenToken.reset();
    fullscreen->removeFromDesktop();
    fullscreen.reset();
    // Asked for after the reset, so the new frame is prepared without the output.
    requestFrame();
}

}  // namespace ardel
