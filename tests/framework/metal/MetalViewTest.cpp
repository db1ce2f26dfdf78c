// The view over a recording surface behind native_view::create: when a surface is made, shown,
// hidden, moved and destroyed, and what reaches it. A worker hammering the repaint handle while
// the message thread destroys surfaces and views must never reach a destroyed one.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/raster/Graphics.h"
#include "framework/metal/MetalView.h"
#include "framework/metal/NativeSurface.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace {

using morvel::metal::MetalView;
namespace native_view = morvel::metal::native_view;

// Every call as a line in a shared log; the renderer's start and stop hooks run where a surface's
// thread would run them (creation and destruction).
struct SurfaceLog {
    std::vector<std::string> lines;
    std::atomic<int> frames{0};
    std::atomic<int> live{0};
    float scale = 2.0f;
};

class RecordingSurface final : public native_view::Surface {
public:
    RecordingSurface(SurfaceLog& log, MetalView::Renderer* renderer, int x, int y, int w, int h)
        : log_(log), renderer_(renderer) {
        ++log_.live;
        log_.lines.push_back("create " + rect(x, y, w, h));
        renderer_->metalViewStarted();
    }
    ~RecordingSurface() override {
        renderer_->metalViewStopping();
        log_.lines.push_back("destroy");
        --log_.live;
    }
    void setBounds(int x, int y, int w, int h) override { log_.lines.push_back("bounds " + rect(x, y, w, h)); }
    void setVisible(bool v) override { log_.lines.push_back(v ? "show" : "hide"); }
    void setContinuous(bool c) override { log_.lines.push_back(c ? "continuous" : "on request"); }
    void requestFrame() override {
        // A request reaching a destroyed surface is the fault the handle prevents.
        EXPECT_GT(log_.live.load(), 0);
        ++log_.frames;
    }
    float scale() const override { return log_.scale; }

private:
    static std::string rect(int x, int y, int w, int h) {
        return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
    }
    SurfaceLog& log_;
    MetalView::Renderer* renderer_;
};

struct NamedRenderer : MetalView::Renderer {
    NamedRenderer(std::vector<std::string>& l, std::string n) : lines(l), name(std::move(n)) {}
    void metalViewStarted() override { lines.push_back(name + " started"); }
    void renderMetal(const MetalView::Frame&) override {}
    void metalViewStopping() override { lines.push_back(name + " stopping"); }
    std::vector<std::string>& lines;
    std::string name;
};

class MetalViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        native_view::setFactory([this](void*, int x, int y, int w, int h, MetalView::Renderer* r, bool) {
            return std::make_unique<RecordingSurface>(log, r, x, y, w, h);
        });
        window.setSize(400, 300);
        window.addAndMakeVisible(panel);
        panel.setBounds(20, 30, 300, 200);
        window.addToDesktop(0);
        window.setVisible(true);
    }
    void TearDown() override { native_view::setFactory({}); }

    // The view inside a panel, so that its surface's frame is in top-level coordinates.
    MetalView& place(MetalView& view, int x, int y, int w, int h) {
        panel.addAndMakeVisible(view);
        view.setBounds(x, y, w, h);
        view.onPresentingChanged = [this](bool on) { presentingCalls.push_back(on); };
        return view;
    }

    guitest::RecordingPlatform platform;
    SurfaceLog log;
    std::vector<bool> presentingCalls;
    morvel::Component window, panel;
};

TEST_F(MetalViewTest, ASurfaceNeedsARendererAndASizeAndFollowsTheComponent) {
    NamedRenderer renderer(log.lines, "r");
    MetalView view;
    place(view, 5, 6, 0, 50);
    EXPECT_EQ(view.getDisplayScale(), 1.0f);
    view.sync();
    EXPECT_FALSE(view.isAttached());  // no renderer
    view.setRenderer(&renderer);
    view.sync();
    EXPECT_FALSE(view.isAttached());  // width 0
    EXPECT_FALSE(view.isPresenting());

    view.setSize(100, 50);
    ASSERT_TRUE(view.isAttached());
    EXPECT_TRUE(view.isPresenting());
    EXPECT_EQ(view.getDisplayScale(), 2.0f);
    view.setTopLeftPosition(7, 8);  // moving inside the panel moves the surface in window coordinates
    view.setSize(0, 50);            // a zero size hides the surface, which lives on
    view.setSize(100, 50);
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"create 25 36 100 50", "r started", "bounds 27 38 100 50", "hide", "show"}));
    EXPECT_EQ(presentingCalls, (std::vector<bool>{true, false, true}));
}

// Only a visible view follows its parents with the tracker's ticks: a hidden one has no surface
// to show, whatever they do.
TEST_F(MetalViewTest, OnlyAVisibleViewTracksItsParents) {
    MetalView view;
    panel.addChildComponent(view);
    EXPECT_FALSE(view.isTracking());
    view.setVisible(true);
    EXPECT_TRUE(view.isTracking());
    view.setVisible(false);
    EXPECT_FALSE(view.isTracking());
}

TEST_F(MetalViewTest, AModalComponentHidesTheSurfaceUntilItEnds) {
    NamedRenderer renderer(log.lines, "r");
    MetalView view;
    place(view, 0, 0, 100, 50).setRenderer(&renderer);
    view.sync();
    ASSERT_TRUE(view.isPresenting());
    morvel::Component dialog;
    dialog.setSize(50, 50);
    dialog.addToDesktop(0);
    dialog.setVisible(true);
    dialog.enterModalState(false);
    view.sync();
    EXPECT_FALSE(view.isPresenting());
    dialog.exitModalState(0);
    guitest::drainMessages();
    view.sync();
    EXPECT_TRUE(view.isPresenting());
    EXPECT_EQ(presentingCalls, (std::vector<bool>{true, false, true}));

    view.hideWhileModal = false;
    dialog.enterModalState(false);
    view.sync();
    EXPECT_TRUE(view.isPresenting());
    dialog.exitModalState(0);
    guitest::drainMessages();
}

TEST_F(MetalViewTest, AnotherRendererStopsTheOldSurfaceBeforeTheNewStarts) {
    NamedRenderer first(log.lines, "first"), second(log.lines, "second");
    MetalView view;
    place(view, 0, 0, 100, 50).setRenderer(&first);
    view.sync();
    view.setRenderer(&first);  // unchanged: nothing
    view.setRenderer(&second);
    view.setContinuousRepainting(true);
    view.detach();
    view.sync();  // detached: no new surface until attach
    EXPECT_FALSE(view.isAttached());
    view.attach();
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"create 20 30 100 50", "first started", "first stopping", "destroy",
                                        "create 20 30 100 50", "second started", "continuous", "second stopping",
                                        "destroy", "create 20 30 100 50", "second started"}));
    EXPECT_EQ(presentingCalls, (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(MetalViewTest, FallbackPaintsWhileNotPresentingAndBlackWhilePresenting) {
    NamedRenderer renderer(log.lines, "r");
    MetalView view;
    place(view, 0, 0, 4, 4);
    view.onPaintFallback = [](morvel::Graphics& g) { g.fillAll(morvel::Colour(0xff00ff00u)); };
    auto paintedCentre = [&] {
        morvel::Image image(morvel::Image::ARGB, 4, 4, true);
        morvel::Graphics g(image);
        view.paint(g);
        return image.getPixelAt(2, 2).getARGB();
    };
    EXPECT_EQ(paintedCentre(), 0xff00ff00u);
    view.setRenderer(&renderer);
    view.sync();
    ASSERT_TRUE(view.isPresenting());
    EXPECT_EQ(paintedCentre(), 0xff000000u);
}

// The handle outlives surfaces and the view: requests after either is gone do nothing.
TEST_F(MetalViewTest, RepaintRequestsFromAWorkerNeverReachADestroyedSurface) {
    NamedRenderer renderer(log.lines, "r");
    auto view = std::make_unique<MetalView>();
    place(*view, 0, 0, 100, 50).setRenderer(&renderer);
    view->sync();
    const std::shared_ptr<MetalView::RepaintHandle> handle = view->repaintHandle();
    std::atomic<bool> stop{false};
    std::thread worker([&, handle] {
        while (!stop)
            handle->trigger();
    });
    while (log.frames.load() == 0)  // the worker is under way
        std::this_thread::yield();
    for (int i = 0; i < 200; ++i) {
        view->detach();
        view->attach();
    }
    view.reset();  // as a closed full-screen output's view goes
    stop = true;
    worker.join();
    handle->trigger();
    EXPECT_EQ(log.live.load(), 0);
}

}  // namespace
