// The splash on a clock the test steps: the fade's timing and the one posted onFinished, the
// progress and status texts, the steps' layout; its pictures against goldens with probes of
// the bar and the dots; the drawn tile where no icon file exists; finding the icon file.
#include <gtest/gtest.h>

#include <cmath>

#include "app/ui/AppIcon.h"
#include "app/ui/SplashScreen.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/ui/UiTestImages.h"
#include "tests/framework/gui/GuiTestSupport.h"

namespace ardel {
namespace {

using morvel::Colour;
using morvel::Image;
using State = SplashScreen::StepState;

// The tests address steps by their index here: 0 is "Preferences", 1 is "Disk", 3 is "Video
// engine".
const std::vector<morvel::String> kNineSteps = {"Preferences", "Disk",     "GPU",        "Video engine", "Audio device",
                                                "Media",       "Recovery", "MCP server", "Interface"};

class Splash : public ::testing::Test {
protected:
    // Delivers callbacks still waiting in the queue while the fixture's members exist; a finish
    // near the end of a test may have posted one.
    void TearDown() override { guitest::drainMessages(); }

    // Ticks of the timer from the clock's time to `until`, 16 ms apart.
    void tickUntil(double until) {
        // The first tick falls on the current time, then the clock moves on: up to 0.2 it ticks at
        // 0, 0.016 and so on to 0.192. The small margin avoids an extra tick caused by rounding.
        for (; now < until - 1e-9; now = std::min(now + 0.016, until))
            splash.timerCallback();
        // Lands exactly on the requested time, so limits such as 1.55 can be tested sharply. An
        // `until` earlier than `now` would turn the clock back.
        now = until;
        splash.timerCallback();
    }
    // The splash painted over opaque black (the PPM the goldens are judged in has no alpha).
    Image picture() {
        Image image(Image::ARGB, SplashScreen::kWidth, SplashScreen::kHeight, true);
        morvel::Graphics g(image);
        g.fillAll(Colour(0xff000000));
        splash.paint(g);
        return image;
    }

    guitest::RecordingPlatform platform;
    // Declared before the splash, whose clock reads it; a test moves time by writing to it.
    double now = 0.0;
    SplashScreen splash{[this] { return now; }};
};

TEST_F(Splash, AFinishAtTwoTenthsFadesFromOnePointTwoToOnePointFiveFive) {
    // Set before show(), which places the window, because the expected position depends on this
    // screen.
    platform.screens = {{{0, 0, 1920, 1080}, {0, 30, 1920, 1050}, 1.0f, true}};
    splash.show(true);
    EXPECT_EQ(splash.getPeer()->getScreenPosition(), (morvel::Point<float>{640, 345}));
    EXPECT_EQ(splash.getDesktopWindowKind(), morvel::WindowKind::splash);
    EXPECT_EQ(splash.getName().toStdString(), "Ardel");
    splash.setSteps(kNineSteps);
    tickUntil(0.2);
    int finished = 0;
    splash.finish([&] { ++finished; });
    // The fade starts at 1.2 or at the time of the finish, whichever is later: a finish at 0.2
    // waits, while one at 3.0 starts it at once.
    EXPECT_EQ(splash.getFadeStart(), 1.2);
    EXPECT_EQ(splash.progress(), 1.0f);
    EXPECT_EQ(splash.getStatus().toStdString(), "Ready");

    // The bar eases up by 22 % of the gap per tick.
    const float before = splash.getShownProgress();
    // Stepped by hand because tickUntil() also ticks at the current time, and each tick eases the
    // bar once more.
    now += 0.016;
    splash.timerCallback();
    EXPECT_FLOAT_EQ(splash.getShownProgress(), before + (1.0f - before) * 0.22f);

    tickUntil(1.2);
    EXPECT_EQ(splash.getAlpha(), 1.0f);
    // The fade lasts 0.35 seconds, so 1.375 is halfway: 0.175 / 0.35 leaves an alpha of 0.5.
    tickUntil(1.375);
    EXPECT_NEAR(splash.getAlpha(), 0.5f, 1e-6);
    EXPECT_TRUE(splash.isVisible());
    tickUntil(1.549);
    EXPECT_FALSE(splash.isFinished());
    tickUntil(1.55);
    EXPECT_TRUE(splash.isFinished());
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(finished, 0);  // posted, not called
    guitest::drainMessages();
    EXPECT_EQ(finished, 1);
    // Ticks after the end must not post the callback a second time.
    tickUntil(2.0);
    guitest::drainMessages();
    EXPECT_EQ(finished, 1);
}

TEST_F(Splash, ALateFinishFadesAtOnce) {
    splash.show(true);
    tickUntil(3.0);
    splash.finish({});
    EXPECT_EQ(splash.getFadeStart(), 3.0);
    tickUntil(3.35);
    EXPECT_TRUE(splash.isFinished());
}

TEST_F(Splash, StepsProgressAndStatus) {
    splash.setSteps(kNineSteps);
    EXPECT_EQ(splash.progress(), 0.0f);
    splash.beginStep(0);
    EXPECT_EQ(splash.getStatus().toStdString(), "Preferences\xe2\x80\xa6");
    // A step that has begun counts as 0.35 of a step, so the first of nine gives about 0.039.
    EXPECT_NEAR(splash.progress(), 0.35f / 9.0f, 1e-6);
    // A step that ends with false becomes a warning but still counts as done for the progress.
    splash.endStep(0, false, "read-only");
    splash.beginStep(1);
    splash.endStep(1, false, "");
    // Indices outside 0 to 8 are ignored: the status stays at "Disk" and the progress at 2 of 9.
    splash.beginStep(-1);
    splash.endStep(9, true, "x");
    EXPECT_EQ(splash.getSteps()[0].state, State::warning);
    EXPECT_EQ(splash.getSteps()[0].detail.toStdString(), "read-only");
    EXPECT_EQ(splash.getStatus().toStdString(), "Disk\xe2\x80\xa6");
    EXPECT_NEAR(splash.progress(), 2.0f / 9.0f, 1e-6);
    splash.finish({});
    // Both failed steps are counted, including the one without a detail text.
    EXPECT_EQ(splash.getStatus().toStdString(), "Ready \xc2\xb7 2 warnings (details in Help > About and the log)");
    // Without steps the progress is 0, with no division by their number.
    SplashScreen empty{[this] { return now; }};
    EXPECT_EQ(empty.progress(), 0.0f);
    EXPECT_EQ(empty.getStatus().toStdString(), "Starting\xe2\x80\xa6");
}

// The dot of step i of n: column i / rows, row i % rows, at x = 46 + 182.67 column.
Colour dotOf(const Image& image, int i, int n) {
    // Rounds up: 9 steps give 3 rows, 10 give 4.
    const int rows = (n + 2) / 3;
    const float x = 46.0f + float(i / rows) * (548.0f / 3.0f);
    // The block grows upwards from a fixed lower edge at 336: three rows start at 279, four at
    // 260.
    const float y = 408.0f - 72.0f - 19.0f * float(rows) + 19.0f * float(i % rows);
    // Probes inside the dot, at half the height of a 19 pixel row. Step 4 of 9 is in column 1, row
    // 1, and is read at (232, 307).
    return image.getPixelAt(int(x + 3.5f), int(y + 9.5f));
}

TEST_F(Splash, PicturesAgainstGoldensWithProbes) {
    // The goldens show the drawn tile, so an icon file found here would make every picture differ.
    EXPECT_TRUE(splash.getIcon().isNull()) << "an icon file lies beside the test program";
    splash.show(true);
    splash.setSteps(kNineSteps);
    for (int i = 0; i < 3; ++i) {
        splash.beginStep(i);
        splash.endStep(i, true, i == 1 ? "12.3 GB free" : "");
    }
    splash.beginStep(3);
    splash.endStep(3, false, "no GPU found: drawing in software, which is slower on large projects");
    // Left running, so its dot is in neither the finished nor the waiting state and the probes
    // below skip it.
    splash.beginStep(4);
    // A fixed time makes the animated parts the same on each run.
    tickUntil(0.4);
    const Image steps = picture();
    EXPECT_GE(uitest::psnrAgainstGolden(steps, "splash-steps.png"), 40.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dotOf(steps, i, 9).getARGB(), 0xff3ccf86u) << i;
    EXPECT_EQ(dotOf(steps, 3, 9).getARGB(), 0xffe8b43au);
    for (int i = 5; i < 9; ++i)
        EXPECT_EQ(dotOf(steps, i, 9).getARGB(), 0xff3a4058u) << i;
    // The track beyond the filled part, five pixels high from y 350.
    for (int y = 350; y < 355; ++y)
        EXPECT_EQ(steps.getPixelAt(400, y).getARGB(), 0xff20253au) << y;
    // The pixels just above and below must differ, which pins the track to exactly five rows.
    EXPECT_NE(steps.getPixelAt(400, 349).getARGB(), 0xff20253au);
    EXPECT_NE(steps.getPixelAt(400, 355).getARGB(), 0xff20253au);

    // Ten steps: three columns of four rows, the last holding two.
    std::vector<morvel::String> ten = kNineSteps;
    ten.push_back("Tenth");
    splash.setSteps(ten);
    // A step may end without having begun.
    for (int i = 0; i < 10; ++i)
        splash.endStep(i, true, "");
    const Image tenSteps = picture();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(dotOf(tenSteps, i, 10).getARGB(), 0xff3ccf86u) << i;

    // With no steps the bar shows a sweep that depends on the time. This splash appears at 0.4 and
    // is painted at 0.8, on the clock it shares with the fixture's.
    SplashScreen bare{[this] { return now; }};
    bare.show(true);
    now = 0.8;
    bare.timerCallback();
    Image sweep(Image::ARGB, SplashScreen::kWidth, SplashScreen::kHeight, true);
    {
        morvel::Graphics g(sweep);
        g.fillAll(Colour(0xff000000));
        bare.paint(g);
    }
    EXPECT_GE(uitest::psnrAgainstGolden(sweep, "splash-indeterminate.png"), 40.0);

    // The clock stands at 0.8, so the fade still waits for 1.2 and 1.375 is its midpoint.
    splash.finish({});
    tickUntil(1.375);
    EXPECT_GE(uitest::psnrAgainstGolden(picture(), "splash-fading.png"), 40.0);
}

TEST(AppIcon, TheFirstCandidateThatDecodes) {
    test::TempDir dir;
    const morvel::File bundle((dir / "bin" / "ardel").string());
    // The order of the list is the order of preference.
    const std::vector<morvel::File> candidates = appIconCandidates(bundle);
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[1].getFullPathName().toStdString(), (dir / "bin" / "icon_1024.png").string());
    EXPECT_EQ(candidates[2].getFullPathName().toStdString(), (dir / "resources" / "icon_1024.png").string());
    EXPECT_EQ(candidates[3].getFullPathName().toStdString(), (dir / "share" / "ardel" / "icon_1024.png").string());
    EXPECT_TRUE(loadAppIconFor(bundle, 32).isNull());

    const auto pngOf = [](Colour colour) {
        Image image(Image::ARGB, 8, 8, true);
        image.clear(image.getBounds(), colour);
        return image;
    };
    // The files are made from the last candidate towards the first, so each load shows that an
    // earlier one wins: blue at first, then red.
    std::filesystem::create_directories(dir / "share" / "ardel");
    ASSERT_TRUE(morvel::ImageFileFormat::saveTo(pngOf(Colour(0xff0000ff)), candidates[3]));
    // Pixel (8, 8) lies outside the 8 by 8 source, so reading blue there also shows that the icon
    // was scaled to 16.
    EXPECT_EQ(loadAppIconFor(bundle, 16).getPixelAt(8, 8).getARGB(), 0xff0000ffu);
    std::filesystem::create_directories(dir / "resources");
    ASSERT_TRUE(morvel::ImageFileFormat::saveTo(pngOf(Colour(0xffff0000)), candidates[2]));
    // One that exists but does not decode is passed over; a folder of that name too.
    std::filesystem::create_directories(dir / "bin");
    // It has the signature of a PNG but no valid content, so a check of the first bytes alone
    // would accept it.
    test::writeFile(candidates[1].getPath(), "\x89PNG\r\n\x1a\n not really");
    std::filesystem::create_directories(candidates[0].getPath());
    const Image icon = loadAppIconFor(bundle, 32);
    ASSERT_EQ(icon.getWidth(), 32);
    EXPECT_EQ(icon.getHeight(), 32);
    EXPECT_EQ(icon.getPixelAt(16, 16).getARGB(), 0xffff0000u);
    // A size of 0 gives a null image even though a usable file exists.
    EXPECT_TRUE(loadAppIconFor(bundle, 0).isNull());
}

}  // namespace
}  // namespace ardel
