#pragma once
// The host of the interface tests: an Xvfb of the test's own (openbox on request) with the X11
// platform installed, an in-process Editor on a small saved project (a movie made by ffmpeg on
// its first track), the component under test in a DocumentWindow, and the helpers the checks
// need: xdotool input, the window's picture against the frame the software renderer painted,
// the project as saved JSON, the undo history's names, and an MCP endpoint on a free port for
// checks from outside the process.
//
// Everything waits for events with generous failure deadlines and never for a length of time,
// so the tests hold on a busy machine.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "framework/graphics/geometry/Point.h"
#include "framework/gui/Component.h"
#include "framework/widgets/windows/DialogWindow.h"
#include "framework/widgets/windows/DocumentWindow.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/support/TestSupport.h"

namespace ardel {
class McpService;
}

namespace ardel::test::ui {

// How long a wait may take before the test fails: only ever a failure guard.
inline constexpr int kDeadlineMs = 30000;

struct HostOptions {
    bool windowManager = false;           // openbox, for what a window manager decides
    std::vector<std::string> serverArgs;  // more Xvfb arguments
    // The process's one server (x11test::processServer, without serverArgs) in place of one of
    // the test's own: for tests that present through the GPU device.
    bool processServer = false;
};

class UiTestHost {
public:
    explicit UiTestHost(HostOptions options = {});
    ~UiTestHost();
    UiTestHost(const UiTestHost&) = delete;
    UiTestHost& operator=(const UiTestHost&) = delete;

    // Empty when the host is ready, else why not (the test fails).
    const std::string& problem() const { return problem_; }
    const TempDir& scratch() const { return scratch_; }

    // Runs the message loop until `done` holds (true) or the deadline passes (false).
    static bool pumpUntil(const std::function<bool()>& done, int deadlineMs = kDeadlineMs);
    // Runs the message loop over what is queued now and what the X server has sent by a round trip.
    static void settle();
    // The CLIPBOARD's UTF-8 text as xclip reads it while the loop serves the selection; empty
    // when no read answered with text before the deadline.
    static std::string clipboardText();
    // The first dialog window the server shows with its first frame; null, with a test
    // failure, when none is shown in time.
    static morvel::DialogWindow* shownDialog();

    // ---- The project ----
    // Made on first use: a 2 s 25 fps test movie placed on V1/A1 of a saved project, opened
    // again so that the history starts empty. Null (and problem() set) when ffmpeg fails.
    Editor* editor();
    // The project as the Editor would save it now (a save to a scratch copy; the project's own
    // path and modified flag are kept).
    std::string projectJson();
    std::vector<std::string> historyNames();
    // The Editor's MCP endpoint on a free loopback port; its URL.
    std::string startMcp();

    // ---- The window ----
    // The content in a window of its size at the screen point, shown; waits until the server
    // maps it and its first frame is painted.
    morvel::DocumentWindow& show(morvel::Component& content, morvel::Point<int> at = {60, 60});
    morvel::DocumentWindow* window() const { return window_.get(); }
    unsigned long windowId() const;
    // Waits until a frame painted from now on, which holds every change made to the window
    // before the call, has reached the server (false when none comes before the deadline).
    bool waitForFrame();
    // The server's picture of the window against the last frame the peer painted: ImageMagick's
    // count of differing pixels ("0" when they are equal), or why there is none.
    std::string comparePictureWithSoftwareFrame();
    // The same two for another window on the desktop (one the code under test made itself).
    bool waitForFrame(morvel::Component& window);
    std::string comparePictureWithSoftwareFrame(morvel::Component& window);

    // ---- Input through xdotool (window coordinates of a component) ----
    static bool xdotool(std::vector<std::string> args);
    // The component's point in its window's coordinates.
    morvel::Point<int> windowPoint(const morvel::Component& c, morvel::Point<int> local) const;
    bool mouseMove(const morvel::Component& c, morvel::Point<int> local);
    bool click(const morvel::Component& c, morvel::Point<int> local);
    // A press at `from`, moves one pixel at a time to `to` (each seen by the component before the
    // next), and the release.
    bool drag(const morvel::Component& c, morvel::Point<int> from, morvel::Point<int> to);
    bool key(const std::string& keys);
    // Waits until the window holds the keyboard focus.
    bool waitForFocus();

private:
    bool makeProject();

    std::string problem_;
    TempDir scratch_;
    std::unique_ptr<x11test::XServer> server_;  // null on the process's server
    std::unique_ptr<x11test::Spawned> windowManager_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<McpService> mcp_;
    std::unique_ptr<morvel::DocumentWindow> window_;
    morvel::Component* content_ = nullptr;
    bool projectTried_ = false;
};

// A fixture of one host per test; the tests reach it as `host`.
class UiTest : public ::testing::Test {
protected:
    virtual HostOptions hostOptions() const { return {}; }
    void SetUp() override {
        host = std::make_unique<UiTestHost>(hostOptions());
        ASSERT_EQ(host->problem(), "");
    }
    void TearDown() override { host.reset(); }

    std::unique_ptr<UiTestHost> host;
};

}  // namespace ardel::test::ui
