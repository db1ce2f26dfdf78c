// The view's X11 surface on the process's Xvfb (the GPU device, made with DISPLAY set, draws
// into that server's windows for the rest of the process): a child window of the top-level
// window over the view, with an empty input shape, that follows moves, shows what the renderer
// drew, and goes on detach. A worker hammering the repaint handle while the view moves between
// windows and goes runs clean.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/metal/MetalRenderer.h"
#include "framework/metal/MetalView.h"
#include "tests/framework/gui/x11/XTestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

using morvel::metal::MetalView;

struct GreenRenderer : MetalView::Renderer {
    void renderMetal(const MetalView::Frame& frame) override {
        morvel::metal::MetalRenderer renderer(frame.texture, frame.commandQueue, frame.scale, 1, false);
        morvel::Graphics g(renderer);
        g.fillAll(morvel::Colour(0xff00ff00u));
        ++frames;
    }
    std::atomic<int> frames{0};
};

unsigned long windowOf(const morvel::Component& c) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(c.getPeer()->getView()->nativeHandle()));
}

// The children of a window as xwininfo lists them: "0x... (has no name): ()  WxH+X+Y  +X+Y".
std::vector<std::pair<unsigned long, std::string>> childrenOf(unsigned long window) {
    const auto listing = ardel::test::run({"xwininfo", "-tree", "-id", std::to_string(window)}).output;
    std::vector<std::pair<unsigned long, std::string>> children;
    const std::regex line(R"(^\s+(0x[0-9a-f]+) .*\s(\d+x\d+\+-?\d+\+-?\d+)\s)");
    std::smatch m;
    std::istringstream in(listing);
    for (std::string text; std::getline(in, text);)
        if (std::regex_search(text, m, line))
            children.emplace_back(std::stoul(m[1].str(), nullptr, 16), m[2].str());
    return children;
}

class MetalViewXTest : public x11test::PlatformXTest {
protected:
    bool onProcessServer() const override { return true; }
    void SetUp() override {
        PlatformXTest::SetUp();
        window.setSize(400, 300);
        window.addAndMakeVisible(panel);
        panel.setBounds(10, 10, 380, 280);
        panel.addAndMakeVisible(view);
        view.setBounds(50, 40, 200, 100);
        view.setRenderer(&renderer);
        window.addToDesktop(0);
        window.setVisible(true);
    }
    void TearDown() override {
        view.detach();
        window.removeFromDesktop();
        PlatformXTest::TearDown();
    }
    bool pump(const std::function<bool()>& done) {
        return ardel::test::waitUntil([&] {
            morvel::MessageLoop::getInstance().runFor(5);
            return done();
        });
    }

    GreenRenderer renderer;
    morvel::Component window, panel;
    MetalView view;
};

TEST_F(MetalViewXTest, AChildWindowWithoutInputShowsTheFramesAndFollowsTheView) {
    ASSERT_TRUE(pump([&] { return view.isPresenting() && renderer.frames > 0; }));
    auto children = childrenOf(windowOf(window));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].second, "200x100+60+50");
    const unsigned long child = children[0].first;

    ::Display* ours = XOpenDisplay(nullptr);
    ASSERT_NE(ours, nullptr);
    int count = -1, ordering = 0;
    XRectangle* input = XShapeGetRectangles(ours, child, ShapeInput, &count, &ordering);
    EXPECT_EQ(count, 0);  // clicks fall through to the component tree
    if (input != nullptr)
        XFree(input);
    XCloseDisplay(ours);

    std::string pixel;
    EXPECT_TRUE(pump([&] {
        pixel = ardel::test::run(
                    {"import", "-window", std::to_string(child), "-crop", "1x1+100+50", "-depth", "8", "txt:-"})
                    .output;
        return pixel.find("#00FF00") != std::string::npos;
    })) << pixel;

    view.setTopLeftPosition(70, 40);
    ASSERT_TRUE(pump([&] {
        const auto now = childrenOf(windowOf(window));
        return now.size() == 1 && now[0].second == "200x100+80+50";
    }));
    view.detach();
    EXPECT_TRUE(childrenOf(windowOf(window)).empty());
}

// As a monitor's tab undocked into a window of its own and docked again, and its view closed.
TEST_F(MetalViewXTest, RepaintRequestsRaceNoSurfaceTeardown) {
    ASSERT_TRUE(pump([&] { return view.isAttached(); }));
    auto floating = std::make_unique<MetalView>();
    floating->setRenderer(&renderer);
    const std::shared_ptr<MetalView::RepaintHandle> handles[] = {view.repaintHandle(), floating->repaintHandle()};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop)
            for (const auto& handle : handles)
                handle->trigger();
    });
    morvel::Component undocked;
    undocked.setSize(300, 200);
    for (int i = 0; i < 6; ++i) {
        undocked.addAndMakeVisible(panel);  // the panel leaves the window: its surface goes
        undocked.addToDesktop(0);
        undocked.setVisible(true);
        ASSERT_TRUE(pump([&] { return view.isAttached(); }));
        window.addAndMakeVisible(panel);
        undocked.removeFromDesktop();
        ASSERT_TRUE(pump([&] { return view.isAttached(); }));
    }
    window.addAndMakeVisible(*floating);
    floating->setBounds(0, 0, 50, 50);
    ASSERT_TRUE(pump([&] { return floating->isAttached(); }));
    floating.reset();  // as a closed full-screen output's view goes
    stop = true;
    worker.join();
    EXPECT_GT(renderer.frames.load(), 0);
}

}  // namespace
