// Frames on the screen: the peer's software frame as ImageMagick's import reads the window,
// a first frame of a size put from ordinary memory and the segments serving from the second,
// a frame of one colour filled by the server,
// only changed rectangles uploaded, no torn frame while the server reads the shared segment,
// a re-presented frame holding every change since the first, each both for frames copied in
// and frames painted in place, a closed window's segments kept for the next, the XPutImage
// fallback (without the extension, and when the server refuses our segments), the EGL surface
// on llvmpipe, exposure
// re-presenting without a new frame, and the pacer's wakes.
#include "tests/framework/gui/x11/ViewTestSupport.h"

#include <X11/extensions/XShm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/Component.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/NativePlatform.h"
#include "framework/gui/x11/Platform.h"
#include "framework/opengl/GLFunctions.h"

using namespace morvel;
using x11test::hexId;
using x11test::pumpFor;
using x11test::readPixels;

namespace {

Image solid(int w, int h, std::uint32_t argb) {
    Image image(Image::ARGB, w, h, true);
    image.clear(image.getBounds(), Colour(argb));
    return image;
}

class PresentationTest : public x11test::ViewTest {
protected:
    WindowOptions options(int w, int h) const {
        WindowOptions o;
        o.titleBar = true;
        o.x = 0;
        o.y = 0;
        o.width = float(w);
        o.height = float(h);
        return o;
    }
    // A view whose first frame presents the image whole; later frames present nothing.
    std::unique_ptr<x11::X11View> shown(int w, int h, const Image& first) {
        auto view = makeView(options(w, h));
        x11::X11View* v = view.get();
        listener_.paint = [this, v, first] {
            if (listener_.frames == 1 && v->framePresenter() != nullptr) {
                const Rectangle<int> all = first.getBounds();
                v->framePresenter()->presentFrame(first, {&all, 1});
            }
        };
        showAndWait(*view);
        // The first frame goes up before the map and again on the exposures after it.
        EXPECT_TRUE(pumpFor([&] { return shows(*v, first); }));
        return view;
    }
    // Whether the window's pixels, as another client reads them, are the image's.
    static bool shows(x11::X11View& view, const Image& image) {
        x11test::settle();
        const auto pixels = readPixels(view.window(), image.getWidth(), image.getHeight());
        if (pixels.size() != std::size_t(image.getWidth() * image.getHeight()))
            return false;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (pixels[std::size_t(y * image.getWidth() + x)] != (image.getPixelAt(x, y).getARGB() & 0xFFFFFF))
                    return false;
        return true;
    }
};

// The System V shared-memory mappings of this process, as the kernel lists them.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> sharedSegments() {
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> found;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find("/SYSV") != std::string::npos) {
            std::istringstream fields(line);
            std::uintptr_t from = 0, to = 0;
            char dash = 0;
            fields >> std::hex >> from >> dash >> to;
            found.emplace_back(from, to);
        }
    return found;
}

bool inSharedSegment(const Image& image) {
    const auto at = reinterpret_cast<std::uintptr_t>(image.getBitmapDataForReading().data);
    const auto segments = sharedSegments();
    return std::any_of(segments.begin(), segments.end(),
                       [at](const auto& s) { return at >= s.first && at < s.second; });
}

// How many pixels of the window, as ImageMagick's import reads it, differ from the frame's
// (-1 when import fails).
int pixelsImportDiffers(x11::X11View& view, const Image& frame) {
    const int w = frame.getWidth(), h = frame.getHeight();
    const auto shot = ardel::test::run({"import", "-window", hexId(view.window()), "-depth", "8", "rgb:-"});
    if (shot.exitCode != 0 || shot.output.size() != std::size_t(w * h * 3))
        return -1;
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t want = frame.getPixelAt(x, y).getARGB() & 0xFFFFFF;
            const auto* p = reinterpret_cast<const unsigned char*>(shot.output.data()) + (y * w + x) * 3;
            const std::uint32_t got = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            differing += got != want;
        }
    return differing;
}

class Painted : public Component {
public:
    void paint(Graphics& g) override {
        g.fillAll(Colour(0xFF204060));
        for (int i = 0; i < 8; ++i) {
            g.setColour(Colour(0xFF000000u | std::uint32_t(i * 0x1F2F3F)));
            g.fillRect(Rectangle<int>{i * 25, i * 15, 40, 30});
        }
    }
};

}  // namespace

TEST_F(PresentationTest, ImportShowsThePeersLastFrame) {
    NativePlatform::set(&x11::Platform::get());
    Image frame, painted;
    {
        Painted c;
        c.setSize(240, 160);
        c.addToDesktop(ComponentPeer::windowHasTitleBar);
        c.setVisible(true);
        ComponentPeer* peer = c.getPeer();
        ASSERT_NE(peer, nullptr);
        auto* view = dynamic_cast<x11::X11View*>(peer->getView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(pumpFor([&] { return peer->getFrameCount() > 0 && isViewable(view->window()); }));
        EXPECT_STREQ(view->framePresenter()->name(), "XShm");

        // The first frame is painted in ordinary memory and put; up once the exposures after
        // the map have put it again.
        frame = peer->getLastSoftwareFrame();
        EXPECT_TRUE(pumpFor([&] { return shows(*view, frame); }));
        EXPECT_FALSE(inSharedSegment(frame));
        ASSERT_EQ(frame.getWidth(), 240);
        EXPECT_EQ(pixelsImportDiffers(*view, frame), 0);

        // The next is painted in place, in the shared segment the server reads.
        c.repaint();
        ASSERT_TRUE(pumpFor([&] { return peer->getFrameCount() > 1; }));
        frame = peer->getLastSoftwareFrame();
        EXPECT_TRUE(frame.wrapsOutsideMemory());
        EXPECT_TRUE(inSharedSegment(frame));
        painted = frame.createCopy();
        x11test::settle();
        EXPECT_EQ(pixelsImportDiffers(*view, frame), 0);
    }
    // The window and its segments are gone; the frame kept was moved to a copy of its own.
    ASSERT_FALSE(frame.isNull());
    EXPECT_FALSE(frame.wrapsOutsideMemory());
    const Image::BitmapData kept = frame.getBitmapDataForReading(), want = painted.getBitmapDataForReading();
    for (int y = 0; y < want.height; ++y)
        ASSERT_EQ(std::memcmp(kept.getLinePointer(y), want.getLinePointer(y), std::size_t(want.width) * 4), 0) << y;
    NativePlatform::set(nullptr);
}

namespace {

class OneColour : public Component {
public:
    void paint(Graphics& g) override {
        g.fillAll(Colour(0xFF2A2C33));
        if (!square.isEmpty()) {
            g.setColour(Colour(0xFFE0C040));
            g.fillRect(square);
        }
    }
    Rectangle<int> square;
};

}  // namespace

// A first frame of one opaque colour is filled by the server, not read from memory, and the
// picture is the frame; a later frame of two colours is put from the segment the window
// before left holding its own picture, and shows none of it; so is a first frame of two
// colours.
TEST_F(PresentationTest, AOneColourFrameIsFilledByTheServer) {
    NativePlatform::set(&x11::Platform::get());
    {
        Painted before;  // leaves its picture in the segments the next window takes
        before.setSize(240, 160);
        before.addToDesktop(ComponentPeer::windowHasTitleBar);
        before.setVisible(true);
        ASSERT_TRUE(pumpFor([&] { return before.getPeer()->getFrameCount() > 0; }));
        before.repaint();  // its second frame makes the segments
        ASSERT_TRUE(pumpFor([&] { return before.getPeer()->getFrameCount() > 1; }));
    }
    for (const bool square : {false, true}) {
        SCOPED_TRACE(square ? "two colours" : "one colour");
        OneColour c;
        if (square)
            c.square = {30, 20, 50, 40};
        c.setSize(240, 160);
        c.addToDesktop(ComponentPeer::windowHasTitleBar);
        c.setVisible(true);
        ComponentPeer* peer = c.getPeer();
        auto* view = dynamic_cast<x11::X11View*>(peer->getView());
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(pumpFor([&] { return peer->getFrameCount() > 0 && isViewable(view->window()); }));
        const PresenterStats first = view->framePresenter()->stats();
        EXPECT_EQ(first.pixelsFilled, square ? 0u : 240u * 160u);
        EXPECT_EQ(first.pixelsUploaded, square ? 240u * 160u : 0u);
        x11test::settle();
        EXPECT_EQ(pixelsImportDiffers(*view, peer->getLastSoftwareFrame()), 0);

        c.square = {100, 60, 30, 30};
        c.repaint(c.square);
        const int frames = peer->getFrameCount();
        ASSERT_TRUE(pumpFor([&] { return peer->getFrameCount() > frames; }));
        EXPECT_EQ(view->framePresenter()->stats().pixelsFilled, 0u);
        EXPECT_EQ(view->framePresenter()->stats().pixelsUploaded, 30u * 30u);
        x11test::settle();
        EXPECT_EQ(pixelsImportDiffers(*view, peer->getLastSoftwareFrame()), 0);
    }
    NativePlatform::set(nullptr);
}

namespace {

// One whole frame of a colour, copied in from an image or painted into the lent segment.
void presentSolid(NativeFramePresenter& presenter, bool inPlace, const Image& copied, std::uint32_t argb) {
    const Rectangle<int> all = copied.getBounds();
    if (!inPlace) {
        presenter.presentFrame(copied, {&all, 1});
        return;
    }
    const InPlaceFrame lent = presenter.frameToPaint(all.width, all.height, {&all, 1});
    ASSERT_FALSE(lent.image.isNull());
    Image target = lent.image;
    target.clear(all, Colour(argb));
    presenter.presentFrame(target, {&all, 1});
}

}  // namespace

TEST_F(PresentationTest, OnlyChangedRectanglesAreUploaded) {
    auto view = shown(200, 120, solid(200, 120, 0xFF0000FF));
    NativeFramePresenter* presenter = view->framePresenter();
    ASSERT_NE(presenter, nullptr);
    // The first frame is put whole, then again on exposure (nothing uploaded for that).
    EXPECT_GE(presenter->stats().framesPresented, 1u);

    const Image next = solid(200, 120, 0xFF00FF00);
    const std::vector<Rectangle<int>> changed = {{10, 10, 20, 20}, {190, 110, 30, 30}, {500, 500, 10, 10}};
    ASSERT_TRUE(presenter->presentFrame(next, changed));
    // Clipped to the frame; wholly outside counts nothing.
    EXPECT_EQ(presenter->stats().pixelsUploaded, 20u * 20u + 10u * 10u);
    XSync(x11::Display::get().handle(), False);
    const auto pixels = readPixels(view->window(), 200, 120);
    ASSERT_EQ(pixels.size(), 200u * 120u);
    EXPECT_EQ(pixels[15 * 200 + 15], 0x00FF00u);
    EXPECT_EQ(pixels[115 * 200 + 195], 0x00FF00u);
    EXPECT_EQ(pixels[5 * 200 + 5], 0x0000FFu);
    EXPECT_EQ(pixels[50 * 200 + 100], 0x0000FFu);

    // Refused: nothing to present.
    EXPECT_FALSE(presenter->presentFrame(Image(), changed));
    EXPECT_FALSE(presenter->presentFrame(Image(Image::RGB, 4, 4, true), changed));

    // Capture keeps what was put.
    presenter->setCaptureEnabled(true);
    EXPECT_TRUE(presenter->capturePresentedFrame().isNull());
    const Rectangle<int> all{0, 0, 200, 120};
    ASSERT_TRUE(presenter->presentFrame(next, {&all, 1}));
    const Image captured = presenter->capturePresentedFrame();
    ASSERT_EQ(captured.getWidth(), 200);
    EXPECT_EQ(captured.getPixelAt(100, 60).getARGB(), 0xFF00FF00u);
    presenter->setCaptureEnabled(false);
    EXPECT_TRUE(presenter->capturePresentedFrame().isNull());
}

class TearingTest : public PresentationTest, public testing::WithParamInterface<bool> {};

TEST_P(TearingTest, AlternatingFramesAreNeverTorn) {
    const bool inPlace = GetParam();
    constexpr int kSize = 512;
    auto view = shown(kSize, kSize, solid(kSize, kSize, 0xFFFF0000));
    NativeFramePresenter* presenter = view->framePresenter();
    ASSERT_NE(presenter, nullptr);
    const std::uint32_t argb[2] = {0xFF0000FF, 0xFFFFFF00};
    const Image colours[2] = {solid(kSize, kSize, argb[0]), solid(kSize, kSize, argb[1])};
    // Another client takes screenshots all the while, as a screen recorder would.
    const ::Window window = view->window();
    std::atomic<bool> done{false};
    std::atomic<int> shots{0}, torn{0};
    std::thread recorder([&] {
        ::Display* other = XOpenDisplay(nullptr);
        if (other == nullptr)
            return;
        while (!done.load()) {
            XImage* shot = XGetImage(other, window, 0, 0, kSize, kSize, AllPlanes, ZPixmap);
            if (shot == nullptr)
                continue;
            const unsigned long first = XGetPixel(shot, 0, 0);
            bool uniform = true;
            for (int y = 0; y < kSize && uniform; y += 3)
                for (int x = 0; x < kSize && uniform; x += 3)
                    uniform = XGetPixel(shot, x, y) == first;
            torn += uniform ? 0 : 1;
            ++shots;
            XDestroyImage(shot);
        }
        XCloseDisplay(other);
    });
    // A thousand frames at the least, and on until the recorder has had more than ten shots of
    // them, however the two threads share a busy machine.
    const std::uint64_t before = presenter->stats().framesPresented;
    const auto deadline = std::chrono::steady_clock::now() + ardel::test::kPatience;
    std::uint64_t frames = 0;
    for (; frames < 1000 || (shots.load() <= 10 && std::chrono::steady_clock::now() < deadline); ++frames)
        presentSolid(*presenter, inPlace, colours[frames % 2], argb[frames % 2]);
    done = true;
    recorder.join();
    EXPECT_GT(shots.load(), 10);
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(presenter->stats().framesPresented - before, frames);
}

INSTANTIATE_TEST_SUITE_P(CopiedAndInPlace, TearingTest, testing::Values(false, true));

TEST_F(PresentationTest, ASegmentIsLentOnlyWhenTheServerHasReadIt) {
    // Another client grabs the server, so our puts wait unread in the connection until it lets
    // go: the segment lent after two puts is the first one's, and the lending must wait.
    auto view = shown(64, 64, solid(64, 64, 0xFF000000));
    NativeFramePresenter* presenter = view->framePresenter();
    ASSERT_NE(presenter, nullptr);
    const Rectangle<int> all{0, 0, 64, 64};
    presenter->presentFrame(solid(64, 64, 0xFF00FF00), {&all, 1});  // the segments are made
    x11test::settle();
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XGrabServer(other);
    XSync(other, False);
    // The grab goes a while after the lending has begun, however long the puts took: a lending
    // that did not wait would be back by then.
    std::atomic<bool> lending{false}, released{false};
    std::thread releaser([&] {
        ardel::test::waitUntil([&] { return lending.load(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released = true;
        XUngrabServer(other);
        XSync(other, False);
    });
    presenter->presentFrame(solid(64, 64, 0xFFFF0000), {&all, 1});
    presenter->presentFrame(solid(64, 64, 0xFF0000FF), {&all, 1});
    lending = true;
    const InPlaceFrame lent = presenter->frameToPaint(64, 64, {&all, 1});
    EXPECT_TRUE(released.load());
    releaser.join();
    XCloseDisplay(other);
    ASSERT_FALSE(lent.image.isNull());
    EXPECT_TRUE(lent.holdsLastFrame);
}

TEST_F(PresentationTest, AClosedWindowsSegmentsServeTheNextOneAndShowNothingOfIt) {
    const Rectangle<int> all{0, 0, 96, 64};
    const std::uint8_t* used[2] = {};
    {
        auto first = shown(96, 64, solid(96, 64, 0xFFFF0000));
        NativeFramePresenter* presenter = first->framePresenter();
        for (const std::uint8_t*& data : used) {
            InPlaceFrame lent = presenter->frameToPaint(96, 64, {&all, 1});
            ASSERT_FALSE(lent.image.isNull());
            data = lent.image.getBitmapDataForReading().data;
            ASSERT_TRUE(presenter->presentFrame(lent.image, {&all, 1}));
        }
        ASSERT_NE(used[0], used[1]);
    }
    auto next = makeView(options(96, 64));
    showAndWait(*next);
    NativeFramePresenter* presenter = next->framePresenter();
    ASSERT_NE(presenter, nullptr);
    // Before a frame of its own, an exposure puts nothing.
    presenter->presentAgain();
    EXPECT_EQ(presenter->stats().framesPresented, 0u);
    // Its first frame is ordinary memory; the kept segments, still holding red, serve the
    // second, caught up with the first.
    InPlaceFrame lent = presenter->frameToPaint(96, 64, {});
    ASSERT_FALSE(lent.image.isNull());
    EXPECT_FALSE(lent.holdsLastFrame);
    EXPECT_NE(lent.image.getBitmapDataForReading().data, used[0]);
    EXPECT_NE(lent.image.getBitmapDataForReading().data, used[1]);
    lent.image.clear(all, Colour(0xFF0000FFu));
    ASSERT_TRUE(presenter->presentFrame(lent.image, {&all, 1}));
    lent = presenter->frameToPaint(96, 64, {});
    ASSERT_FALSE(lent.image.isNull());
    const std::uint8_t* data = lent.image.getBitmapDataForReading().data;
    EXPECT_TRUE(data == used[0] || data == used[1]);
    EXPECT_TRUE(lent.holdsLastFrame);
    const Rectangle<int> corner{0, 0, 8, 8};
    lent.image.clear(corner, Colour(0xFF00FF00u));
    ASSERT_TRUE(presenter->presentFrame(lent.image, {&corner, 1}));
    presenter->presentAgain();
    XSync(x11::Display::get().handle(), False);
    const auto pixels = readPixels(next->window(), 96, 64);
    ASSERT_EQ(pixels.size(), 96u * 64u);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x00FF00u), 8 * 8);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x0000FFu), 96 * 64 - 8 * 8);
}

// A window's first frame goes up without a segment, from ordinary memory, whole and right;
// the frames after it are painted in the two segments in turn, each caught up with the
// frames before; a new size starts again from ordinary memory.
TEST_F(PresentationTest, AFirstFrameGoesUpWithoutASegmentAndLaterFramesUseThem) {
    const auto segmentsBefore = sharedSegments();
    auto view = makeView(options(120, 80));
    x11::X11View* v = view.get();
    NativeFramePresenter* presenter = v->framePresenter();
    ASSERT_NE(presenter, nullptr);
    EXPECT_STREQ(presenter->name(), "XShm");
    Image first;
    listener_.paint = [&] {
        if (listener_.frames != 1)
            return;
        const Rectangle<int> all{0, 0, 120, 80};
        first = presenter->frameToPaint(120, 80, {&all, 1}).image;
        ASSERT_FALSE(first.isNull());
        first.clear(all, Colour(0xFF336699u));
        first.clear({10, 10, 30, 20}, Colour(0xFFFFCC00u));
        presenter->presentFrame(first, {&all, 1});
    };
    showAndWait(*view);
    ASSERT_TRUE(pumpFor([&] { return listener_.frames >= 1 && shows(*v, first); }));
    EXPECT_EQ(pixelsImportDiffers(*v, first), 0);
    EXPECT_FALSE(inSharedSegment(first));
    EXPECT_EQ(sharedSegments(), segmentsBefore);  // none made for it
    EXPECT_EQ(presenter->stats().pixelsUploaded, 120u * 80u);

    // Three more frames, a rectangle each, painted in place.
    const Rectangle<int> changes[] = {{50, 30, 20, 20}, {0, 60, 120, 20}, {90, 0, 30, 30}};
    const std::uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFFFFFFFFu};
    Image expected = first.createCopy();
    first = Image();
    const std::uint8_t* segments[3] = {};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        const InPlaceFrame lent = presenter->frameToPaint(120, 80, {&changes[n], 1});
        ASSERT_FALSE(lent.image.isNull());
        EXPECT_TRUE(lent.holdsLastFrame);
        EXPECT_TRUE(inSharedSegment(lent.image));
        segments[n] = lent.image.getBitmapDataForReading().data;
        Image painted = lent.image;
        painted.clear(changes[n], Colour(colours[n]));
        expected.clear(changes[n], Colour(colours[n]));
        const Image::BitmapData got = painted.getBitmapDataForReading(), want = expected.getBitmapDataForReading();
        for (int y = 0; y < 80; ++y)
            ASSERT_EQ(std::memcmp(got.getLinePointer(y), want.getLinePointer(y), 120 * 4), 0) << "row " << y;
        ASSERT_TRUE(presenter->presentFrame(painted, {&changes[n], 1}));
        EXPECT_EQ(presenter->stats().pixelsUploaded,
                  std::uint64_t(changes[n].width) * std::uint64_t(changes[n].height));
        x11test::settle();
        EXPECT_EQ(pixelsImportDiffers(*v, expected), 0);
    }
    EXPECT_NE(segments[0], segments[1]);
    EXPECT_EQ(segments[0], segments[2]);

    // A new size: its first frame is ordinary memory again, the next a segment.
    const Rectangle<int> small{0, 0, 60, 40};
    InPlaceFrame lent = presenter->frameToPaint(60, 40, {&small, 1});
    ASSERT_FALSE(lent.image.isNull());
    EXPECT_FALSE(lent.holdsLastFrame);
    EXPECT_FALSE(inSharedSegment(lent.image));
    lent.image.clear(small, Colour(0xFF808080u));
    ASSERT_TRUE(presenter->presentFrame(lent.image, {&small, 1}));
    lent = presenter->frameToPaint(60, 40, {});
    EXPECT_TRUE(lent.holdsLastFrame);
    EXPECT_TRUE(inSharedSegment(lent.image));
    EXPECT_EQ(lent.image.getPixelAt(30, 20).getARGB(), 0xFF808080u);
}

class CatchUpTest : public PresentationTest, public testing::WithParamInterface<bool> {};

TEST_P(CatchUpTest, ARepresentedFrameHoldsEveryChangeOfTheFramesBefore) {
    // One window image changed a rectangle at a time, as the peer paints it. The shared
    // segments are written in turn, so each must catch up with what went into the other; a
    // whole re-presentation shows whether it did. Painted in place, the segment lent must
    // hold the changes before while it is painted, beside the rectangle it was lent for.
    const bool inPlace = GetParam();
    Image frame = solid(200, 120, 0xFF0000FF);
    auto view = shown(200, 120, frame);
    NativeFramePresenter* presenter = view->framePresenter();
    ASSERT_NE(presenter, nullptr);
    const struct {
        Rectangle<int> area;
        std::uint32_t argb;
    } changes[] = {{{10, 10, 20, 20}, 0xFF00FF00},
                   {{100, 50, 20, 20}, 0xFFFF0000},
                   {{150, 80, 10, 10}, 0xFFFFFF00},
                   {{5, 5, 20, 20}, 0xFF00FFFF}};  // half over the first: its other half caught up
    const auto centre = [](const Rectangle<int>& r) { return Point<int>{r.x + r.width - 3, r.y + r.height - 3}; };
    for (std::size_t n = 0; n < std::size(changes); ++n) {
        SCOPED_TRACE(n);
        const Rectangle<int>& area = changes[n].area;
        if (inPlace) {
            const InPlaceFrame lent = presenter->frameToPaint(200, 120, {&area, 1});
            ASSERT_FALSE(lent.image.isNull());
            EXPECT_TRUE(lent.holdsLastFrame);
            for (std::size_t k = 0; k < n; ++k) {
                const Point<int> c = centre(changes[k].area);
                if (!area.contains(c)) {
                    EXPECT_EQ(lent.image.getPixelAt(c.x, c.y).getARGB(), changes[k].argb) << "change " << k;
                }
            }
            frame = lent.image;
        }
        frame.clear(area, Colour(changes[n].argb));
        ASSERT_TRUE(presenter->presentFrame(frame, {&area, 1}));
        presenter->presentAgain();
        XSync(x11::Display::get().handle(), False);
        const auto pixels = readPixels(view->window(), 200, 120);
        ASSERT_EQ(pixels.size(), 200u * 120u);
        for (std::size_t k = 0; k <= n; ++k) {
            const Point<int> c = centre(changes[k].area);
            EXPECT_EQ(pixels[std::size_t(c.y) * 200 + std::size_t(c.x)], changes[k].argb & 0xFFFFFFu) << "change " << k;
        }
        EXPECT_EQ(pixels[5 * 200 + 190], 0x0000FFu);
    }
    if (inPlace) {
        // A new size holds no presented frame until one is presented.
        EXPECT_FALSE(presenter->frameToPaint(100, 60, {}).holdsLastFrame);
        Image lent = presenter->frameToPaint(100, 60, {}).image;
        lent.clear(lent.getBounds(), Colour(0xFF808080));
        const Rectangle<int> all = lent.getBounds();
        ASSERT_TRUE(presenter->presentFrame(lent, {&all, 1}));
        lent = Image();
        const InPlaceFrame next = presenter->frameToPaint(100, 60, {});
        EXPECT_TRUE(next.holdsLastFrame);
        EXPECT_EQ(next.image.getPixelAt(50, 30).getARGB(), 0xFF808080u);
    }
}

INSTANTIATE_TEST_SUITE_P(CopiedAndInPlace, CatchUpTest, testing::Values(false, true));

TEST_F(PresentationTest, ExposureRepresentsWithoutANewFrame) {
    auto view = shown(160, 100, solid(160, 100, 0xFF336699));
    NativeFramePresenter* presenter = view->framePresenter();
    const std::uint64_t presented = presenter->stats().framesPresented;
    // Another client's window covers ours and goes: the server lost what was under it.
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0;
    const ::Window cover = XCreateWindow(other, DefaultRootWindow(other), 0, 0, 160, 100, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(other, cover);
    XSync(other, False);
    x11test::settle();  // ours has heard that it is covered
    XDestroyWindow(other, cover);
    XSync(other, False);
    XCloseDisplay(other);
    ASSERT_TRUE(pumpFor([&] { return presenter->stats().framesPresented > presented; }));
    XSync(x11::Display::get().handle(), False);
    EXPECT_EQ(presenter->stats().pixelsUploaded, 0u);
    const auto pixels = readPixels(view->window(), 160, 100);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x336699u), 160 * 100);
}

TEST_F(PresentationTest, EglSurfaceRendersOnLlvmpipe) {
    WindowOptions o = options(128, 96);
    o.surface = NativeSurface::openGL;
    auto view = makeView(o);
    ASSERT_EQ(view->surface(), NativeSurface::openGL);
    EXPECT_EQ(view->framePresenter(), nullptr);
    using ClearColor = void (*)(float, float, float, float);
    using Clear = void (*)(unsigned);
    auto clearColor = reinterpret_cast<ClearColor>(view->glProcAddress("glClearColor"));
    auto clear = reinterpret_cast<Clear>(view->glProcAddress("glClear"));
    ASSERT_NE(clearColor, nullptr);
    ASSERT_NE(clear, nullptr);
    listener_.paint = [&] {
        clearColor(0.0f, 1.0f, 0.0f, 1.0f);
        clear(0x4000);  // GL_COLOR_BUFFER_BIT
    };
    showAndWait(*view);
    ASSERT_TRUE(pumpFor([&] { return listener_.frames > 0; }));
    // The swap reaches the window once Mesa has done it, a moment after the frame.
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(pumpFor([&] {
        pixels = readPixels(view->window(), 128, 96);
        return std::count(pixels.begin(), pixels.end(), 0x00FF00u) == 128 * 96;
    })) << std::count(pixels.begin(), pixels.end(), 0x00FF00u);

    // Back to the software surface and its presenter.
    view->setSurface(NativeSurface::software);
    EXPECT_EQ(view->surface(), NativeSurface::software);
    EXPECT_NE(view->framePresenter(), nullptr);
}

TEST_F(PresentationTest, PacerStopsAfterIdleTicks) {
    // The first frame went up with the map, and the put after the map covers the map's
    // exposure: no second frame for it, then the idle ticks.
    auto view = shown(64, 64, solid(64, 64, 0xFF000000));
    ASSERT_TRUE(pumpFor([&] { return listener_.frames >= 1 && !view->pacer().running(); }));
    const std::uint64_t idle = view->pacer().wakes();
    x11test::pumpMs(200);
    EXPECT_EQ(view->pacer().wakes(), idle);  // stopped: no wakes at all
    EXPECT_EQ(listener_.frames, 1);

    // Many requests before a tick give one frame; then 31 idle ticks and it stops.
    const int frames = listener_.frames;
    view->requestFrame();
    view->requestFrame();
    view->requestFrame();
    ASSERT_TRUE(pumpFor([&] { return !view->pacer().running(); }));
    EXPECT_EQ(listener_.frames, frames + 1);
    EXPECT_EQ(view->pacer().wakes() - idle, 32u);

    // Continuous frames render on every tick until turned off.
    view->setContinuousFrames(true);
    EXPECT_TRUE(pumpFor([&] { return listener_.frames >= frames + 10; }));
    view->setContinuousFrames(false);
    ASSERT_TRUE(pumpFor([&] { return !view->pacer().running(); }));
    // Hidden: no ticks at all.
    view->close();
    x11test::settle();
    EXPECT_FALSE(view->pacer().running());
    const std::uint64_t closed = view->pacer().wakes();
    view->requestFrame();
    x11test::pumpMs(100);
    EXPECT_FALSE(view->pacer().running());
    EXPECT_EQ(view->pacer().wakes(), closed);
}

namespace {

class NoShmPresentationTest : public PresentationTest {
protected:
    std::vector<std::string> extraServerArgs() const override { return {"-extension", "MIT-SHM"}; }
};

}  // namespace

TEST_F(NoShmPresentationTest, FallsBackToXPutImage) {
    auto view = shown(100, 80, solid(100, 80, 0xFF808000));
    ASSERT_NE(view->framePresenter(), nullptr);
    EXPECT_STREQ(view->framePresenter()->name(), "XPutImage");
    XSync(x11::Display::get().handle(), False);
    const auto pixels = readPixels(view->window(), 100, 80);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x808000u), 100 * 80);
}

namespace {

// The extension is there, but the server refuses our segments: over TCP it cannot learn who we
// are, and a segment only its owner may read is not attached for a stranger (BadAccess).
class RefusedShmPresentationTest : public PresentationTest {
protected:
    std::vector<std::string> extraServerArgs() const override { return {"-listen", "tcp"}; }
    void SetUp() override {
        PresentationTest::SetUp();
        setenv("DISPLAY", ("localhost" + server_->display()).c_str(), 1);
        x11::Display::get().close();
        ASSERT_NE(x11::Display::get().handle(), nullptr);
    }
};

}  // namespace

TEST_F(RefusedShmPresentationTest, ARefusedAttachFallsBackToXPutImageOnce) {
    x11::Display& x = x11::Display::get();
    int major = 0, minor = 0;
    Bool pixmaps = False;
    ASSERT_TRUE(XShmQueryVersion(x.handle(), &major, &minor, &pixmaps));
    const std::uint64_t errors = x.errorCount();
    auto view = shown(100, 80, solid(100, 80, 0xFF808000));
    ASSERT_NE(view->framePresenter(), nullptr);
    // The first frame asks for no segment; the second does, and is refused.
    EXPECT_EQ(x.errorCount(), errors);
    const Image olive = solid(100, 80, 0xFF606000);
    const Rectangle<int> whole = olive.getBounds();
    EXPECT_TRUE(view->framePresenter()->presentFrame(olive, {&whole, 1}));
    EXPECT_STREQ(view->framePresenter()->name(), "XPutImage");
    EXPECT_EQ(x.errorCount(), errors + 1);
    EXPECT_EQ(x.lastErrorCode(), BadAccess);
    XSync(x.handle(), False);
    const auto pixels = readPixels(view->window(), 100, 80);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x606000u), 100 * 80);

    // The next window asks for no segment the server would refuse again.
    auto next = makeView(options(60, 40));
    showAndWait(*next);
    ASSERT_NE(next->framePresenter(), nullptr);
    EXPECT_STREQ(next->framePresenter()->name(), "XPutImage");
    const Image blue = solid(60, 40, 0xFF004080);
    const Rectangle<int> all = blue.getBounds();
    EXPECT_TRUE(next->framePresenter()->presentFrame(blue, {&all, 1}));
    EXPECT_TRUE(next->framePresenter()->presentFrame(blue, {&all, 1}));
    XSync(x.handle(), False);
    EXPECT_EQ(x.errorCount(), errors + 1);
    EXPECT_TRUE(shows(*next, blue));
}
