// Screen sources, stills and recordings on a virtual X server of the test's own (Xvfb) with
// xlogo windows; stills judged against xwd read by ImageMagick, movies by ffprobe.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "framework/system/ChildProcess.h"
#include "framework/video/ScreenRecorder.h"
#include "framework/video/internal/RecordingSettings.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/support/TestSupport.h"

// Last: its macros (None, Status, ...) meet nothing of ours after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace morvel {
namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 640, kScreenHeight = 480;

// One Xvfb for the test (the shared helper: it keeps the server from resetting between the
// test's clients); DISPLAY points at it.
class VirtualScreen {
public:
    ~VirtualScreen() {
        for (auto& window : windows_)
            window->kill();
    }

    bool running() const { return server_.ok(); }
    const std::string& display() const { return server_.display(); }

    // An xlogo window at the geometry ("200x150+10+20"); it is killed at the end of the test.
    ChildProcess& openLogo(const std::string& geometry) {
        windows_.push_back(std::make_unique<ChildProcess>());
        windows_.back()->stdinFromDevNull = true;
        windows_.back()->start({"xlogo", "-geometry", String(geometry)});
        return *windows_.back();
    }

private:
    x11test::XServer server_{{}, fmt::format("{}x{}x24", kScreenWidth, kScreenHeight)};
    std::vector<std::unique_ptr<ChildProcess>> windows_;
};

// Waits for one asynchronous answer.
template <typename T>
class Answer {
public:
    void set(T value) {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = std::move(value);
        ready_.notify_all();
    }
    std::optional<T> wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait_for(lock, ardel::test::kPatience, [this] { return value_.has_value(); });
        return value_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<T> value_;
};

std::vector<ScreenCaptureSource> sources() {
    Answer<std::pair<std::vector<ScreenCaptureSource>, String>> answer;
    ScreenRecorder::listSources([&](std::vector<ScreenCaptureSource> list, String error) {
        answer.set({std::move(list), std::move(error)});
    });
    auto got = answer.wait();
    EXPECT_TRUE(got.has_value());
    EXPECT_EQ(got ? got->second : String("no answer"), "");
    return got ? got->first : std::vector<ScreenCaptureSource>{};
}

std::vector<ScreenCaptureSource> windowsOf(const std::vector<ScreenCaptureSource>& list) {
    std::vector<ScreenCaptureSource> windows;
    for (const auto& source : list)
        if (source.kind == 1)
            windows.push_back(source);
    return windows;
}

// Lists until `count` windows show, as xlogo maps them a moment after it starts (on a loaded
// machine that moment can last seconds).
std::vector<ScreenCaptureSource> waitForWindows(std::size_t count) {
    std::vector<ScreenCaptureSource> windows;
    ardel::test::waitUntil([&] {
        windows = windowsOf(sources());
        return windows.size() >= count;
    });
    return windows.size() >= count ? windows : std::vector<ScreenCaptureSource>{};
}

// Waits until the server shows that many xlogo windows, mapped (those too small to list too).
bool waitForMappedLogos(std::size_t count) {
    return ardel::test::waitUntil([&] {
        const std::string ids = ardel::test::run({"xdotool", "search", "--onlyvisible", "--class", "XLogo"}).output;
        return std::size_t(std::count(ids.begin(), ids.end(), '\n')) >= count;
    });
}

// The whole screen as xwd dumps it, as RGB bytes read by ImageMagick.
std::string screenDump(const VirtualScreen& screen, const fs::path& dump) {
    ardel::test::run({"xwd", "-root", "-silent", "-display", screen.display(), "-out", dump.string()});
    return ardel::test::run({"convert", dump.string(), "-depth", "8", "rgb:-"}).output;
}

// Whether the dump shows more than one colour within the rectangle: a logo drawn there.
bool drawnWithin(const std::string& rgb, int left, int top, int width, int height) {
    if (rgb.size() != std::size_t(kScreenWidth * kScreenHeight * 3))
        return false;
    const auto at = [&](int x, int y) { return rgb.substr((std::size_t(y) * kScreenWidth + std::size_t(x)) * 3, 3); };
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            if (at(x, y) != at(left, top))
                return true;
    return false;
}

std::pair<Image, String> still(const ScreenCaptureSource& source, int maxWidth) {
    Answer<std::pair<Image, String>> answer;
    ScreenRecorder::captureStill(source, maxWidth, [&](Image image, String error) {
        answer.set({std::move(image), std::move(error)});
    });
    return answer.wait().value_or(std::pair<Image, String>{{}, "no answer"});
}

class ScreenCapture : public testing::Test {
protected:
    void SetUp() override {
        if (!ardel::test::haveProgram("Xvfb"))
            GTEST_SKIP() << "Xvfb is missing";
        ASSERT_TRUE(screen_.running()) << "Xvfb did not start";
    }
    VirtualScreen screen_;
};

TEST_F(ScreenCapture, SourcesAndPermission) {
    EXPECT_TRUE(ScreenRecorder::isAvailable());
    EXPECT_TRUE(ScreenRecorder::hasPermission());
    EXPECT_TRUE(ScreenRecorder::requestPermission());

    screen_.openLogo("200x150+10+20");
    screen_.openLogo("50x40+300+300");  // too small to list
    ASSERT_TRUE(waitForMappedLogos(2));
    const auto list = sources();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].kind, 0);
    EXPECT_EQ(list[0].name, "Display 1");
    EXPECT_TRUE(list[0].isMain);
    EXPECT_EQ(list[0].width, kScreenWidth);
    EXPECT_EQ(list[0].height, kScreenHeight);
    const auto listed = windowsOf(list);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "xlogo");
    EXPECT_EQ(listed[0].app, "XLogo");
    EXPECT_EQ(listed[0].width, 200);
    EXPECT_EQ(listed[0].height, 150);
    EXPECT_EQ(listed[0].x, 10);
    EXPECT_EQ(listed[0].y, 20);
    EXPECT_FALSE(listed[0].isMain);
}

TEST_F(ScreenCapture, DisplayStillEqualsXwd) {
    if (!ardel::test::haveProgram("xwd") || !ardel::test::haveProgram("convert"))
        GTEST_SKIP() << "xwd or ImageMagick is missing";
    screen_.openLogo("200x150+30+40");
    ASSERT_EQ(waitForWindows(1).size(), 1u);
    ardel::test::TempDir dir;
    const fs::path dump = dir / "root.xwd";
    ASSERT_TRUE(ardel::test::waitUntil([&] { return drawnWithin(screenDump(screen_, dump), 30, 40, 200, 150); }));

    const auto [image, error] = still(sources()[0], 10000);
    ASSERT_EQ(error, "");
    ASSERT_EQ(image.getWidth(), kScreenWidth);
    ASSERT_EQ(image.getHeight(), kScreenHeight);

    const std::string rgb = screenDump(screen_, dump);
    ASSERT_EQ(rgb.size(), std::size_t(kScreenWidth * kScreenHeight * 3));
    const Image::BitmapData pixels = image.getBitmapDataForReading();
    int differing = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint8_t* ours = pixels.getPixelPointer(x, y);
            const char* theirs = rgb.data() + (std::size_t(y) * kScreenWidth + std::size_t(x)) * 3;
            differing += ours[2] != std::uint8_t(theirs[0]) || ours[1] != std::uint8_t(theirs[1]) ||
                         ours[0] != std::uint8_t(theirs[2]) || ours[3] != 255;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(ScreenCapture, StillSizesAndAClosedWindow) {
    ChildProcess& logo = screen_.openLogo("300x150+0+0");
    const auto windows = waitForWindows(1);
    ASSERT_EQ(windows.size(), 1u);
    struct Case {
        int limit, width, height;
    };
    for (const Case& c : {Case{100, 100, 50}, Case{1000, 300, 150}, Case{0, 2, 2}, Case{299, 299, 150}}) {
        const auto [image, error] = still(windows[0], c.limit);
        EXPECT_EQ(error, "");
        EXPECT_EQ(image.getWidth(), c.width) << c.limit;
        EXPECT_EQ(image.getHeight(), c.height) << c.limit;
    }
    logo.kill();
    // Gone once the server has let go of its windows.
    ASSERT_TRUE(ardel::test::waitUntil([] { return windowsOf(sources()).empty(); }));
    const auto [image, error] = still(windows[0], 100);
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(error, "the window is not available any more (closed?)");
}

std::string probeVideo(const fs::path& movie) {
    return ardel::test::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                             "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", movie.string()})
        .output;
}

TEST_F(ScreenCapture, RecordingADisplay) {
    ardel::test::TempDir dir;
    ScreenRecorder recorder;
    int failures = 0;
    recorder.onError = [&](const String&) { ++failures; };
    ScreenRecorder::Options options;
    options.source = sources()[0];
    options.fps = 30;
    options.outputFile = String((dir / "deeper" / "screen.mp4").string());
    String error;
    ASSERT_TRUE(recorder.start(options, error)) << error.toStdString();
    EXPECT_TRUE(recorder.isRecording());
    EXPECT_FALSE(recorder.start(options, error));
    EXPECT_EQ(error, "already recording");

    ASSERT_TRUE(ardel::test::waitUntil([&] { return recorder.recordedSeconds() > 2.5; }));
    const Image preview = recorder.latestFrame();
    EXPECT_EQ(preview.getWidth(), 480);
    EXPECT_EQ(preview.getHeight(), 360);
    Answer<String> stopped;
    recorder.stop([&](String outcome) { stopped.set(std::move(outcome)); });
    EXPECT_EQ(stopped.wait(), std::optional<String>(""));
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(failures, 0);

    const std::string facts = probeVideo(dir / "deeper" / "screen.mp4");
    const auto comma = facts.rfind(',');
    ASSERT_NE(comma, std::string::npos) << facts;
    EXPECT_EQ(facts.substr(0, comma), "h264,640,480");
    EXPECT_EQ(ardel::test::run({"ffprobe", "-v", "error", "-show_entries", "format_tags=major_brand", "-of", "csv=p=0",
                                (dir / "deeper" / "screen.mp4").string()})
                  .output,
              "isom\n");  // MPEG-4 by its extension
    // No more frames than 30 a second of what the file lasts; how many fewer a busy machine
    // managed to grab is no fault.
    const int frames = std::stoi(facts.substr(comma + 1));
    const double seconds =
        std::stod(ardel::test::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "stream=duration", "-of", "csv=p=0", (dir / "deeper" / "screen.mp4").string()})
                      .output);
    EXPECT_GT(seconds, 2.5);
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, int(std::ceil(seconds * 30)) + 1);
}

TEST_F(ScreenCapture, RecordingAWindowScaledDownUntilItCloses) {
    ChildProcess& logo = screen_.openLogo("301x200+5+5");
    const auto windows = waitForWindows(1);
    ASSERT_EQ(windows.size(), 1u);
    ardel::test::TempDir dir;
    ScreenRecorder recorder;
    Answer<String> failure;
    recorder.onError = [&](const String& text) { failure.set(text); };
    ScreenRecorder::Options options;
    options.source = windows[0];
    options.maxWidth = 151;  // 151 × 100.3: even sides
    options.outputFile = String((dir / "window.mov").string());
    String error;
    ASSERT_TRUE(recorder.start(options, error));
    // Frames are coming (the second one sets the time): the window goes while it is recorded.
    ASSERT_TRUE(ardel::test::waitUntil([&] { return recorder.recordedSeconds() > 0; }));
    logo.kill();
    EXPECT_EQ(failure.wait(),
              std::optional<String>("recording stopped: the window is not available any more (closed?)"));
    EXPECT_FALSE(recorder.isRecording());
    Answer<String> stopped;
    recorder.stop([&](String outcome) { stopped.set(std::move(outcome)); });
    EXPECT_EQ(stopped.wait(), std::optional<String>(""));  // what was recorded is kept
    const std::string facts = probeVideo(dir / "window.mov");
    EXPECT_EQ(facts.substr(0, facts.rfind(',')), "h264,150,100");
    EXPECT_EQ(ardel::test::run({"ffprobe", "-v", "error", "-show_entries", "format_tags=major_brand", "-of", "csv=p=0",
                                (dir / "window.mov").string()})
                  .output,
              "qt  \n");  // a QuickTime movie
}

// The colour of a movie's first frame at one pixel, as "r,g,b".
std::string firstFramePixel(const fs::path& movie, int x, int y) {
    const std::string rgb =
        ardel::test::run({"ffmpeg", "-v", "error", "-i", movie.string(), "-frames:v", "1", "-vf",
                          fmt::format("format=rgb24,crop=1:1:{}:{}", x, y), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})
            .output;
    return rgb.size() == 3 ? fmt::format("{},{},{}", std::uint8_t(rgb[0]), std::uint8_t(rgb[1]), std::uint8_t(rgb[2]))
                           : "no frame";
}

bool reddish(const std::string& pixel) {
    int r = 0, g = 0, b = 0;
    return std::sscanf(pixel.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && r > 180 && g < 80 && b < 80;
}

// A red window of this process (its _NET_WM_PID ours) over an xlogo: a display recording that
// leaves this program's windows out shows the logo in its place, one that does not, the red.
TEST_F(ScreenCapture, OwnWindowsLeftOutOfADisplay) {
    if (!ardel::test::haveProgram("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is missing";
    screen_.openLogo("200x200+100+100");
    ASSERT_TRUE(waitForMappedLogos(1));
    ::Display* own = XOpenDisplay(nullptr);
    ASSERT_NE(own, nullptr);
    const Window red = XCreateSimpleWindow(own, DefaultRootWindow(own), 150, 150, 100, 100, 0, 0, 0xff0000);
    const long pid = getpid();
    XChangeProperty(own, red, XInternAtom(own, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XMapRaised(own, red);
    XSync(own, False);
    ardel::test::TempDir dir;
    ASSERT_TRUE(ardel::test::waitUntil([&] {
        const std::string rgb = screenDump(screen_, dir / "screen.xwd");
        return rgb.size() == std::size_t(kScreenWidth * kScreenHeight * 3) &&
               rgb.substr((std::size_t(200) * kScreenWidth + 200) * 3, 3) == std::string("\xff\x00\x00", 3);
    }));

    for (const bool leaveOut : {true, false}) {
        ScreenRecorder recorder;
        ScreenRecorder::Options options;
        options.source = sources()[0];
        options.excludeOwnApp = leaveOut;
        options.captureAudio = false;
        options.outputFile = String((dir / "screen.mov").string());
        String error;
        ASSERT_TRUE(recorder.start(options, error)) << error.toStdString();
        ASSERT_TRUE(ardel::test::waitUntil([&] { return recorder.recordedSeconds() > 0.5; }));
        Answer<String> stopped;
        recorder.stop([&](String outcome) { stopped.set(std::move(outcome)); });
        ASSERT_EQ(stopped.wait(), std::optional<String>(""));
        // The window's middle, and the logo's part beside the window.
        const std::string middle = firstFramePixel(dir / "screen.mov", 200, 200);
        EXPECT_EQ(reddish(middle), !leaveOut) << "leaving out: " << leaveOut << ", pixel " << middle;
        EXPECT_FALSE(reddish(firstFramePixel(dir / "screen.mov", 120, 120)));
    }
    XDestroyWindow(own, red);
    XCloseDisplay(own);
}

TEST_F(ScreenCapture, StartAndStopFailures) {
    ScreenRecorder recorder;
    ScreenRecorder::Options options;
    String error;
    options.source = sources()[0];
    EXPECT_FALSE(recorder.start(options, error));
    EXPECT_EQ(error, "no output file");
    options.outputFile = "/tmp/never.mp4";
    options.source.width = 0;
    EXPECT_FALSE(recorder.start(options, error));
    EXPECT_EQ(error, "no source");

    // Stopped before any frame: the file is not kept. Another client holds the server until
    // the stop, so that no frame can be grabbed before it.
    ardel::test::TempDir dir;
    options.source = sources()[0];
    options.outputFile = String((dir / "none.mp4").string());
    ::Display* holder = XOpenDisplay(nullptr);
    ASSERT_NE(holder, nullptr);
    XGrabServer(holder);
    XSync(holder, False);
    ASSERT_TRUE(recorder.start(options, error));
    Answer<String> stopped;
    recorder.stop([&](String outcome) { stopped.set(std::move(outcome)); });
    XUngrabServer(holder);
    XCloseDisplay(holder);
    EXPECT_EQ(stopped.wait(), std::optional<String>("nothing was recorded (no frames)"));
    EXPECT_FALSE(fs::exists(dir / "none.mp4"));

    // A display that is gone fails once through onError; stop then says the recording failed.
    Answer<String> failure;
    recorder.onError = [&](const String& text) { failure.set(text); };
    options.source.id = 12345;
    ASSERT_TRUE(recorder.start(options, error));
    EXPECT_EQ(failure.wait(), std::optional<String>("the display is not available any more"));
    Answer<String> afterFailure;
    recorder.stop([&](String outcome) { afterFailure.set(std::move(outcome)); });
    EXPECT_EQ(afterFailure.wait(), std::optional<String>("recording failed"));
}

TEST(RecordingSettings, SizesRatesAndFileTypes) {
    struct Sizing {
        double width, height, scale;
        int maxWidth, expectedWidth, expectedHeight;
    };
    for (const Sizing& c :
         {Sizing{1280, 800, 2, 1280, 1280, 800}, Sizing{1281, 801, 1, 0, 1280, 800},
          Sizing{640, 480, 1, 10000, 640, 480}, Sizing{1, 1, 1, 0, 2, 2}, Sizing{301, 200, 1, 151, 150, 100}}) {
        const auto size = recording::recordingSize(c.width, c.height, c.scale, c.maxWidth);
        EXPECT_EQ(size.width, c.expectedWidth) << c.width;
        EXPECT_EQ(size.height, c.expectedHeight) << c.width;
    }
    EXPECT_EQ(recording::captureRate(200), 120);
    EXPECT_EQ(recording::keyFrameInterval(200), 400);
    EXPECT_EQ(recording::captureRate(0.4), 1);
    EXPECT_EQ(recording::captureRate(29.97), 30);
    EXPECT_EQ(recording::keyFrameInterval(29.97), 60);
    EXPECT_EQ(recording::autoBitRate(640, 480), 4'000'000);
    EXPECT_EQ(recording::autoBitRate(1920, 1080), 12'441'600);
    EXPECT_EQ(recording::autoBitRate(3840, 2160), 40'000'000);
    EXPECT_TRUE(recording::isMpeg4Name("/a/b.mp4"));
    EXPECT_TRUE(recording::isMpeg4Name("/a/b.MP4"));
    EXPECT_FALSE(recording::isMpeg4Name("/a/b.Mp4"));
    EXPECT_FALSE(recording::isMpeg4Name("/a/b.mov"));
}

}  // namespace
}  // namespace morvel
