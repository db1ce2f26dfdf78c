// The software peer renderer: the pixel rectangles handed to the presenter, full frames on
// size and scale changes, and ticks with nothing dirty.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <random>

#include "framework/graphics/raster/Graphics.h"
#include "tests/framework/gui/GuiTestSupport.h"

using namespace morvel;
using namespace guitest;

namespace {

class Checker : public Component {
public:
    void paint(Graphics& g) override {
        ++paints;
        g.fillAll(Colour(0xFF202020));
        g.setColour(Colour(0xFFFF8000));
        g.fillRect(Rectangle<int>{10, 10, 5, 5});
    }
    int paints = 0;
};

struct Window {
    RecordingPlatform platform;
    Checker owner;
    RecordingView* view = nullptr;
    Window(int w, int h, float scale) {
        owner.setBounds(0, 0, w, h);
        owner.setVisible(true);
        owner.addToDesktop(0);
        view = RecordingPlatform::viewOf(owner);
        view->scale_ = scale;
        peer().onFrame();  // the first frame is full
    }
    ComponentPeer& peer() { return *owner.getPeer(); }
};

}  // namespace

TEST(SoftwareRenderer, PixelRectanglesOfTheDirtyRegion) {
    struct Case {
        int width, height;
        float scale;
        Rectangle<int> dirty;
        Rectangle<int> pixels;
        Point<int> imageSize;
    };
    const Case cases[] = {
        {100, 50, 2.0f, {10, 10, 5, 5}, {20, 20, 10, 10}, {200, 100}},
        {100, 50, 1.5f, {1, 1, 1, 1}, {1, 1, 2, 2}, {150, 75}},
        {7, 3, 1.5f, {5, 1, 2, 2}, {7, 1, 4, 4}, {11, 5}},
    };
    for (const Case& k : cases) {
        Window w(k.width, k.height, k.scale);
        const auto& frames = w.view->presenter.changes;
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], (std::vector<Rectangle<int>>{{0, 0, k.imageSize.x, k.imageSize.y}}));
        w.owner.repaint(k.dirty);
        w.peer().onFrame();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[1], std::vector<Rectangle<int>>{k.pixels}) << k.scale;
        EXPECT_EQ(w.peer().getLastSoftwareFrame().getWidth(), k.imageSize.x);
        EXPECT_EQ(w.view->presenter.stats().pixelsUploaded, std::uint64_t(k.pixels.width) * k.pixels.height);
    }
}

TEST(SoftwareRenderer, SizeOrScaleChangesGiveAFullFrame) {
    Window w(40, 30, 1.0f);
    auto& frames = w.view->presenter.changes;
    w.view->scale_ = 2.0f;
    w.owner.repaint(0, 0, 1, 1);
    w.peer().onFrame();
    EXPECT_EQ(frames.back(), (std::vector<Rectangle<int>>{{0, 0, 80, 60}}));
    w.owner.setSize(50, 30);
    w.peer().onFrame();
    EXPECT_EQ(frames.back(), (std::vector<Rectangle<int>>{{0, 0, 100, 60}}));
    EXPECT_EQ(w.view->presenter.frames.back().getWidth(), 100);
}

TEST(SoftwareRenderer, ATickWithNothingDirtyUploadsNothing) {
    Window w(40, 30, 1.0f);
    const int paints = w.owner.paints;
    w.peer().onFrame();
    w.peer().onFrame();
    EXPECT_EQ(w.view->presenter.presentedAgain, 2);
    EXPECT_EQ(w.view->presenter.frames.size(), 1u);
    EXPECT_EQ(w.owner.paints, paints);
    EXPECT_EQ(w.peer().getFrameCount(), 1);
}

TEST(SoftwareRenderer, AnEmptyWindowStillHasAPixel) {
    RecordingPlatform platform;
    Component owner;
    owner.addToDesktop(ComponentPeer::windowHasNoNativeView);
    owner.setSize(0, 0);
    owner.getPeer()->onFrame();
    EXPECT_EQ(owner.getPeer()->getLastSoftwareFrame().getWidth(), 1);
    EXPECT_EQ(owner.getPeer()->getLastSoftwareFrame().getHeight(), 1);
}

TEST(SoftwareRenderer, OnlyTheDirtyRegionIsRepainted) {
    Window w(60, 40, 1.0f);
    // Draw over the window image behind the renderer's back, then repaint a corner: only the
    // corner is restored.
    Image image = w.peer().getLastSoftwareFrame();
    image.getBitmapData().setPixelColour(50, 30, Colour(0xFF00FF00));
    image.getBitmapData().setPixelColour(1, 1, Colour(0xFF00FF00));
    w.owner.repaint(0, 0, 5, 5);
    w.peer().onFrame();
    EXPECT_EQ(image.getPixelAt(1, 1).getARGB(), 0xFF202020u);
    EXPECT_EQ(image.getPixelAt(50, 30).getARGB(), 0xFF00FF00u);
}

TEST(SoftwareRenderer, TenThousandRepaintsAreOnePaintOfTheirUnion) {
    Window w(300, 200, 1.0f);
    const int paints = w.owner.paints, requests = w.view->frameRequests;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pos(-10, 300), size(0, 12);
    std::vector<std::uint8_t> expected(300 * 200, 0);
    for (int i = 0; i < 10000; ++i) {
        const Rectangle<int> r{pos(random), pos(random) * 2 / 3, size(random), size(random)};
        w.owner.repaint(r);
        const Rectangle<int> inside = r.getIntersection({0, 0, 300, 200});
        for (int y = inside.y; y < inside.getBottom(); ++y)
            for (int x = inside.x; x < inside.getRight(); ++x)
                expected[std::size_t(y) * 300 + std::size_t(x)] = 1;
    }
    EXPECT_EQ(w.view->frameRequests, requests + 1);
    // The region covers exactly the union, once.
    std::vector<std::uint8_t> covered(300 * 200, 0);
    for (const Rectangle<int>& r : w.peer().getDirtyRegion().getRegion())
        for (int y = r.y; y < r.getBottom(); ++y)
            for (int x = r.x; x < r.getRight(); ++x)
                ++covered[std::size_t(y) * 300 + std::size_t(x)];
    EXPECT_EQ(covered, expected);
    w.peer().onFrame();
    EXPECT_EQ(w.owner.paints, paints + 1);
}

namespace {

// Lends two images in turn, as a double-buffered screen does. Each is made to hold the last
// presented frame except in the rectangles the renderer says it replaces, which are filled
// with a colour no paint uses, so any pixel it claims and leaves shows in what is presented.
class LendingPresenter final : public NativeFramePresenter {
public:
    InPlaceFrame frameToPaint(int width, int height, std::span<const Rectangle<int>> repainted) override {
        Image& next = buffers_[turn_];
        if (next.getWidth() != width || next.getHeight() != height || forgetNext) {
            next = Image(Image::ARGB, width, height, true);
            presented_ = Image();
            forgetNext = false;
        }
        const bool holds = !presented_.isNull();
        if (holds)
            std::memcpy(next.getBitmapData().data, presented_.getBitmapDataForReading().data,
                        std::size_t(width) * std::size_t(height) * 4);
        else
            next.clear(next.getBounds(), kLeftOver);
        for (const Rectangle<int>& r : repainted)
            next.clear(r, kLeftOver);
        return {next, holds};
    }
    bool presentOneColourFrame(const Image& frame, Colour colour) override {
        const Rectangle<int> whole = frame.getBounds();
        const bool presented = presentFrame(frame, {&whole, 1});
        oneColour = colour;
        return presented;
    }
    bool presentFrame(const Image& frame, std::span<const Rectangle<int>>) override {
        oneColour.reset();
        inPlace += frame.getData() == buffers_[turn_].getData() ? 1 : 0;
        presented_ = frame.createCopy();
        turn_ ^= 1;
        return true;
    }
    void presentAgain() override {}
    PresenterStats stats() const override { return {}; }
    const char* name() const override { return "Lending"; }
    void setCaptureEnabled(bool) override {}
    Image capturePresentedFrame() override { return presented_; }

    static constexpr Colour kLeftOver{0xFFFF00FF};
    std::optional<Colour> oneColour;  // of the last frame, when the renderer said it was one colour
    int inPlace = 0;
    bool forgetNext = false;  // the next lent image holds no frame

private:
    Image buffers_[2];
    Image presented_;
    int turn_ = 0;
};

// Soft edges at fractional positions, so that pixels only partly inside a dirty rectangle matter.
class Blobs : public Component {
public:
    void paint(Graphics& g) override {
        g.fillAll(Colour(0xFF102030));
        g.setColour(Colour(0xC0E0A040));
        g.fillEllipse(Rectangle<float>{3.3f, 2.6f, 30.5f, 21.2f});
        g.fillRect(Rectangle<float>{20.25f, 14.5f, 17.5f, 9.75f});
    }
};

}  // namespace

// A frame painted into lent memory equals, byte for byte, the frame painted into the
// renderer's own image, at whole and fractional scales, for owners that fill the region with
// the background and opaque ones that paint over what is there, and when a lent image holds
// nothing presented.
TEST(SoftwareRenderer, PaintingInPlaceEqualsPaintingIntoItsOwnImage) {
    for (const float scale : {1.0f, 1.5f, 1.25f})
        for (const bool opaque : {false, true}) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << (opaque ? " opaque" : ""));
            RecordingPlatform platform;
            LendingPresenter lending;
            Blobs own, lent;
            for (Blobs* c : {&own, &lent}) {
                c->setOpaque(opaque);
                c->setBounds(0, 0, 41, 29);
                c->setVisible(true);
                c->addToDesktop(0);
                RecordingPlatform::viewOf(*c)->scale_ = scale;
            }
            RecordingPlatform::viewOf(lent)->customPresenter = &lending;
            std::mt19937 random(11);
            std::uniform_int_distribution<int> pos(-3, 27), size(1, 15);
            for (int frame = 0; frame < 24; ++frame) {
                SCOPED_TRACE(frame);
                const Rectangle<int> dirty{pos(random), pos(random), size(random), size(random)};
                lending.forgetNext = frame == 9;
                for (Blobs* c : {&own, &lent}) {
                    if (frame > 0)
                        c->repaint(dirty);
                    c->getPeer()->onFrame();
                }
                const Image& want = RecordingPlatform::viewOf(own)->presenter.frames.back();
                const Image got = lending.capturePresentedFrame();
                ASSERT_EQ(got.getWidth(), want.getWidth());
                ASSERT_EQ(got.getHeight(), want.getHeight());
                const Image::BitmapData a = want.getBitmapDataForReading(), b = got.getBitmapDataForReading();
                int differing = 0;
                for (int y = 0; y < a.height; ++y)
                    differing += std::memcmp(a.getLinePointer(y), b.getLinePointer(y), std::size_t(a.width) * 4) != 0;
                ASSERT_EQ(differing, 0) << "rows differ";
            }
            EXPECT_EQ(lending.inPlace, int(RecordingPlatform::viewOf(own)->presenter.frames.size()));
            EXPECT_GT(lending.inPlace, 20);
        }
}

namespace {

class PaintedBy : public Component {
public:
    void paint(Graphics& g) override { painter(g); }
    std::function<void(Graphics&)> painter;
};

}  // namespace

// A full frame in lent memory (left holding magenta) is cleared only where the paint does not
// set every pixel to one opaque colour, and is said to be one colour exactly when it is.
TEST(SoftwareRenderer, AFullFrameInLentMemoryIsClearedUnlessOneColourSetsEveryPixel) {
    constexpr Colour a{0xFF336699}, b{0xFF996633};
    const auto fill = [](Colour c) { return [c](Graphics& g) { g.fillAll(c); }; };
    struct Case {
        const char* name;
        float scale;
        std::function<void(Graphics&)> paint;
        std::optional<Colour> oneColour;
    };
    const Case cases[] = {
        {"one fill", 1.0f, fill(a), a},
        {"the last of two fills", 1.0f,
         [&](Graphics& g) {
             g.fillAll(a);
             g.fillAll(b);
         },
         b},
        {"a fill beyond the edges", 1.0f,
         [&](Graphics& g) {
             g.setColour(a);
             g.fillRect(Rectangle<int>{-5, -5, 90, 90});
         },
         a},
        {"whole pixels at scale 2", 2.0f, fill(a), a},
        {"a fill and a square", 1.0f,
         [&](Graphics& g) {
             g.fillAll(a);
             g.setColour(b);
             g.fillRect(Rectangle<int>{3, 3, 4, 4});
         },
         std::nullopt},
        {"a translucent fill", 1.0f, fill(Colour(0x80336699)), std::nullopt},
        {"a fill at half opacity", 1.0f,
         [&](Graphics& g) {
             g.setColour(a);
             g.setOpacity(0.5f);
             g.fillRect(Rectangle<int>{0, 0, 41, 29});
         },
         std::nullopt},
        {"nothing", 1.0f, [](Graphics&) {}, std::nullopt},
        {"a fill within a clip", 1.0f,
         [&](Graphics& g) {
             g.reduceClipRegion(Rectangle<int>{0, 0, 20, 29});
             g.fillAll(a);
         },
         std::nullopt},
        {"a fill beside an excluded square", 1.0f,
         [&](Graphics& g) {
             g.excludeClipRegion({2, 2, 3, 3});
             g.fillAll(a);
         },
         std::nullopt},
        {"a path over the frame", 1.0f,
         [&](Graphics& g) {
             g.setColour(a);
             g.fillEllipse(Rectangle<float>{-30, -30, 100, 100});
         },
         std::nullopt},
        {"part pixels at scale 1.25", 1.25f, fill(a), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPlatform platform;
        LendingPresenter lending;
        PaintedBy own, lent;
        for (PaintedBy* p : {&own, &lent}) {
            p->painter = c.paint;
            p->setOpaque(true);
            p->setBounds(0, 0, 41, 29);
            p->setVisible(true);
            p->addToDesktop(0);
            RecordingPlatform::viewOf(*p)->scale_ = c.scale;
        }
        RecordingPlatform::viewOf(lent)->customPresenter = &lending;
        for (PaintedBy* p : {&own, &lent})
            p->getPeer()->onFrame();
        const Image& want = RecordingPlatform::viewOf(own)->presenter.frames.back();
        const Image got = lending.capturePresentedFrame();
        ASSERT_EQ(got.getWidth(), want.getWidth());
        const Image::BitmapData x = want.getBitmapDataForReading(), y = got.getBitmapDataForReading();
        for (int row = 0; row < x.height; ++row)
            ASSERT_EQ(std::memcmp(x.getLinePointer(row), y.getLinePointer(row), std::size_t(x.width) * 4), 0) << row;
        EXPECT_EQ(lending.inPlace, 1);
        EXPECT_EQ(lending.oneColour.has_value() ? lending.oneColour->getARGB() : 0u,
                  c.oneColour.has_value() ? c.oneColour->getARGB() : 0u);
    }
}
