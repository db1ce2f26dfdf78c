// Resizing a borderless window by its edges, as xdotool drags them: under openbox the window
// manager takes the drag over, without one the window follows the pointer itself, within its
// minimum size; a titled window's edges are the window manager's frame, not ours.
#include "tests/framework/gui/x11/ViewTestSupport.h"

#include "framework/gui/x11/Platform.h"

using namespace morvel;
using ardel::test::run;
using x11test::pumpFor;

namespace {

struct Drag {
    const char* name;
    int fromX, fromY;  // root coordinates of the press
    int dx, dy;
    float width, height;  // what the window becomes
    float left, top;      // where its content then starts
};

class EdgeResizeTest : public x11test::ViewTest, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        if (!GetParam())
            return;
        wm_ = x11test::startOpenbox(folder_);
        ASSERT_NE(wm_, nullptr);
        ASSERT_TRUE(pumpFor([] { return x11::windowManagerSupports("_NET_WM_MOVERESIZE"); }));
    }
    void TearDown() override {
        wm_.reset();
        ViewTest::TearDown();
    }
    std::unique_ptr<x11::X11View> borderless() {
        WindowOptions o;
        o.resizable = true;
        o.x = 100;
        o.y = 100;
        o.width = 320;
        o.height = 200;
        o.minWidth = 300;
        o.minHeight = 150;
        auto view = makeView(o);
        showAndWait(*view);
        listener_.calls.clear();
        return view;
    }
    void drag(int x, int y, int dx, int dy, float width, float height) {
        const float startWidth = listener_.width, startHeight = listener_.height;
        EXPECT_TRUE(x11test::xdotoolDrag(
            x, y, dx, dy, [&] { return listener_.width != startWidth || listener_.height != startHeight; },
            [&] { return listener_.width == width && listener_.height == height; }))
            << listener_.width << " x " << listener_.height;
    }
    static void move(int x, int y) {
        ASSERT_EQ(run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}).exitCode, 0);
    }

    ardel::test::TempDir folder_;
    std::unique_ptr<x11test::Spawned> wm_;
};

}  // namespace

TEST_P(EdgeResizeTest, DraggedEdgesResizeTheWindow) {
    const Drag drags[] = {
        {"right edge", 100 + 318, 200, 80, 0, 400, 200, 100, 100},
        {"bottom-left corner", 101, 100 + 198, -60, 40, 380, 240, 40, 100},
        {"left edge below the minimum", 101, 200, 100, 0, 300, 200, 120, 100},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        auto view = borderless();
        drag(d.fromX, d.fromY, d.dx, d.dy, d.width, d.height);
        EXPECT_TRUE(pumpFor([&] {
            return view->position() == Point<float>{d.left, d.top};
        })) << view->position().x
            << ", " << view->position().y;
        // The press on an edge is the drag's, not the content's.
        EXPECT_TRUE(listener_.of("down").empty());
    }
}

TEST_P(EdgeResizeTest, ATitledWindowsContentKeepsItsEdges) {
    WindowOptions o;
    o.titleBar = true;
    o.resizable = true;
    o.x = 100;
    o.y = 100;
    o.width = 320;
    o.height = 200;
    auto view = makeView(o);
    showAndWait(*view);
    move(100 + 318, 200);
    ASSERT_EQ(run({"xdotool", "click", "1"}).exitCode, 0);
    EXPECT_TRUE(pumpFor([&] { return listener_.of("down").size() == 1 && listener_.of("up").size() == 1; }));
    EXPECT_EQ(listener_.width, 320);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, EdgeResizeTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "openbox" : "none"; });
