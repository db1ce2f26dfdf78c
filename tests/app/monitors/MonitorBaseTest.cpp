// The monitor base's geometry and gestures over a probe monitor: where the picture goes for
// each zoom, which presses scrub and which reach the picture, and layouts too small for the chrome.
#include <gtest/gtest.h>

#include <vector>

#include "app/monitors/MonitorBase.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/MouseEvent.h"
#include "tests/app/monitors/MonitorFixture.h"

namespace ardel {
namespace {

// Drives the monitor base through a probe that answers its questions from plain fields and records
// what the base calls back. Each test sizes a fresh probe, since the layout comes from setSize,
// then either reads the resulting rectangles or sends hand-made mouse events and looks at the
// recorded calls. Fields such as the aspect and the duration are read at the time of the call, so
// a test can change them between two checks on the same monitor.
struct ProbeMonitor : MonitorBase {
    using MonitorBase::MonitorBase;
    double aspect() override { return pictureAspect; }
    double durationFrames() override { return duration; }
    double positionFrames() override { return 0.0; }
    void scrubTo(double frame) override { scrubbed.push_back(frame); }
    double fps() override { return 25.0; }
    void requestFrame() override { ++requests; }
    void videoMouseDown(const morvel::MouseEvent&) override { ++picturePresses; }

    double pictureAspect = 16.0 / 9.0;
    // In frames counted from 0, so the last one a scrub can reach is 99.
    double duration = 100.0;
    std::vector<double> scrubbed;
    int requests = 0, picturePresses = 0;
};

// The same point fills both position arguments, so an event made for a drag carries no trace of
// where the press was.
morvel::MouseEvent eventAt(morvel::Component& c, float x, float y) {
    return morvel::MouseEvent({x, y}, {}, &c, &c, 0.0, {x, y}, 0.0, 1, false);
}

class MonitorBaseTest : public test::monitors::MonitorTest {};

TEST_F(MonitorBaseTest, ThePictureFitsOrTakesTheZoomsWidth) {
    ProbeMonitor monitor(editor);
    monitor.setSize(972, 640);  // video area (6, 6, 960, 550)
    EXPECT_EQ(monitor.getVideoArea(), (morvel::Rectangle<int>{6, 6, 960, 550}));
    EXPECT_EQ(monitor.getRulerArea(), (morvel::Rectangle<int>{8, 562, 956, 18}));
    EXPECT_GE(monitor.requests, 1);  // the layout asks for a picture
    struct Case {
        int zoomId;
        double aspect;
        morvel::Rectangle<float> expected;
    };
    // The picture is centred on the video area's middle, (486, 281). Fitting 16:9 is bound by the
    // width: 960 wide gives 540 high and y = 6 + (550 - 540) / 2 = 11. Fitting 4:3 is bound by the
    // height: 550 high gives 733.333 wide. Id 7 is 1920 wide whatever the area holds, so x = 486 -
    // 960 = -474.
    for (const Case& c : {Case{1, 16.0 / 9.0, {6, 11, 960, 540}}, Case{1, 4.0 / 3.0, {119.333f, 6, 733.333f, 550}},
                          Case{5, 16.0 / 9.0, {6, 11, 960, 540}}, Case{7, 16.0 / 9.0, {-474, -259, 1920, 1080}},
                          Case{1, 0.01, {458.5f, 6, 55, 550}}}) {  // an aspect below 0.1 counts as 0.1
        monitor.zoomBox.setSelectedId(c.zoomId, morvel::noNotification);
        monitor.pictureAspect = c.aspect;
        const morvel::Rectangle<float> r = monitor.imageRect();
        EXPECT_NEAR(r.x, c.expected.x, 0.01) << c.zoomId << " " << c.aspect;
        EXPECT_NEAR(r.y, c.expected.y, 0.01) << c.zoomId << " " << c.aspect;
        EXPECT_NEAR(r.width, c.expected.width, 0.01) << c.zoomId << " " << c.aspect;
        EXPECT_NEAR(r.height, c.expected.height, 0.01) << c.zoomId << " " << c.aspect;
    }
}

TEST_F(MonitorBaseTest, PressesNearTheRulerScrubAndPressesOnThePictureGoToIt) {
    ProbeMonitor monitor(editor);
    monitor.setSize(972, 640);  // ruler top at 562
    struct Case {
        float y;
        bool scrubs, toPicture;
    };
    // The video area ends at 556 and the ruler starts at 562. 559 is 3 px above the ruler and
    // still scrubs, 557 lies in the gap where neither reacts, and 555 is inside the video area.
    for (const Case& c : {Case{559, true, false}, Case{557, false, false}, Case{555, false, true}}) {
        monitor.scrubbed.clear();
        monitor.picturePresses = 0;
        monitor.mouseDown(eventAt(monitor, 100, c.y));
        // The release ends the gesture, so the next case's press starts afresh on the shared
        // monitor.
        monitor.mouseUp(eventAt(monitor, 100, c.y));
        EXPECT_EQ(!monitor.scrubbed.empty(), c.scrubs) << c.y;
        EXPECT_EQ(monitor.picturePresses, c.toPicture ? 1 : 0) << c.y;
    }
    monitor.scrubbed.clear();
    monitor.mouseDown(eventAt(monitor, 100, 570));
    monitor.mouseDrag(eventAt(monitor, 2000, 570));  // past the right end: the last frame
    monitor.mouseDrag(eventAt(monitor, -50, 570));   // past the left end: frame 0
    monitor.mouseUp(eventAt(monitor, -50, 570));
    // One entry each for the press and the two drags, and none for the release. The assertion
    // stops the test before the indexing below could run past the end.
    ASSERT_EQ(monitor.scrubbed.size(), 3u);
    EXPECT_EQ(monitor.scrubbed[1], 99.0);
    EXPECT_EQ(monitor.scrubbed[2], 0.0);
}

TEST_F(MonitorBaseTest, ATinyMonitorLaysOutWithoutNegativeSizesAndPaints) {
    ProbeMonitor monitor(editor);
    monitor.duration = 0.0;  // the ruler still divides by at least 1
    // At 972 x 640 the video area is 12 px narrower and 90 px lower than the monitor, and the
    // ruler 16 px narrower. 15 x 89 falls one short of the ruler's margins and of the height
    // taken.
    for (const auto& [w, h] : {std::pair{10, 40}, std::pair{1, 1}, std::pair{15, 89}}) {
        monitor.setSize(w, h);
        for (const morvel::Component* c :
             std::initializer_list<const morvel::Component*>{&monitor.timecode, &monitor.zoomBox, &monitor.qualityBox})
            EXPECT_TRUE(c->getWidth() >= 0 && c->getHeight() >= 0) << w << "x" << h;
        EXPECT_GE(monitor.getVideoArea().width, 0);
        EXPECT_GE(monitor.getVideoArea().height, 0);
        EXPECT_GE(monitor.getRulerArea().width, 0);
        morvel::Image picture(morvel::Image::ARGB, w, h, true);
        morvel::Graphics g(picture);
        monitor.paint(g);
    }
}

}  // namespace
}  // namespace ardel
