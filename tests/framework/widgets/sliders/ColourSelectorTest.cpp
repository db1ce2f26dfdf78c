// The colour selector: hex texts against the rules rebuilt in Python, the square and the strip
// against colorsys, the layouts, drags through native mouse reports (the hue strip's bottom,
// presses beside the strip, swatches), greys keeping their hue, notifications, and the square
// drawn again only for a new hue.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "framework/graphics/raster/Graphics.h"
#include "framework/widgets/sliders/ColourSelector.h"
#include "framework/widgets/text/TextEditor.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace morvel;
using widgettest::Host;

namespace {

// Leaves out the preview and the swatches, so the hex row is on top and, under it, the square, the
// hue strip and the alpha strip stand side by side. The pixel positions in the tests below rest on
// that arrangement.
constexpr std::int32_t kParameterRowFlags =
    ColourSelector::showHexField | ColourSelector::showAlpha | ColourSelector::showColourSpace;

// Counts calls without looking at the selector, so a test can tell a doubled or missing
// notification from the right number; a check of the resulting colour alone would miss a
// duplicate.
struct Counting : ColourSelector::Listener {
    void colourSelectorChanged(ColourSelector&) override { ++changes; }
    int changes = 0;
};

// A 240 x 260 selector of the effect rows in a window.
struct SelectorInWindow {
    // The selector fills the host from (0, 0), so positions passed to the host's mouse calls are
    // also the selector's own coordinates. The host is declared before the selector and so is
    // destroyed after it.
    explicit SelectorInWindow(std::int32_t flags = kParameterRowFlags, int height = 260)
        : host(240, height), selector(flags, 6, 6) {
        selector.setBounds(0, 0, 240, height);
        host.addAndMakeVisible(selector);
        selector.addListener(&listener);
    }
    // Paints into an offscreen image whose pixels are then dropped. What the tests want is the
    // side effect: the square's image is brought up to date with the current hue, so call this
    // after a change and before reading it.
    void paint() {
        Image image(Image::ARGB, selector.getWidth(), selector.getHeight(), true);
        Graphics g(image);
        selector.paintEntireComponent(g, false);
    }
    Host host;
    ColourSelector selector;
    Counting listener;
};

}  // namespace

// Each text goes to the script on a line of its own and is answered by one line, either eight
// upper-case hex digits in the order ARGB or "none". Both loops over the texts must keep the same
// order, and no text may contain a newline, or the later answers would be compared with the wrong
// texts.
TEST(ColourSelector, HexTextsFollowTheRulesAsPythonRebuildsThem) {
    if (!ardel::test::havePythonModules({"colorsys"}))
        GTEST_SKIP() << "python3 is not installed";
    std::vector<std::string> texts = {" #abc ", "80ff0000", "#12345", "#12 345", "#abcdeg", "",      " \t ", "#",
                                      "##abc",  "\t#FfA\t", "0x123",  "ABCDEF",  "+abc",    "#abcd", "fed"};
    // The standard fixes the output of mt19937 for a given seed, and % replaces a distribution,
    // whose results differ between libraries, so a failing text comes up again on the next run and
    // on other platforms.
    std::mt19937 random(69);
    // Besides the hex digits there are g, just past the last digit, and x, +, - and _, which
    // general number parsers let through: strtol in base 16 takes "0x12" and "+abc", and Python's
    // int takes "ab_c".
    const std::string alphabet = " \t#0123456789abcdefABCDEFgx+-_";
    for (int i = 0; i < 3000; ++i) {
        // Lengths 0 to 10 take in 3, 6 and 8 digits, with room for a # and a blank.
        std::string s(random() % 11, ' ');
        for (char& c : s)
            c = alphabet[random() % alphabet.size()];
        texts.push_back(s);
    }
    std::string input;
    for (const std::string& t : texts)
        input += t + "\n";
    const auto reference = ardel::test::runPythonScript("framework/widgets/sliders/colour_selector.py", {"hex"}, input);
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    std::istringstream lines(reference.output);
    for (const std::string& t : texts) {
        std::string expected;
        // If the script printed too few lines, expected stays empty, which matches neither a
        // colour nor "none", so the comparison fails instead of passing unnoticed.
        std::getline(lines, expected);
        const auto ours = ColourSelector::parseHexString(t);
        EXPECT_EQ(ours ? fmt::format("{:08X}", ours->getARGB()) : "none", expected) << "\"" << t << "\"";
    }
    // Two results that do not depend on the script: blanks and # are dropped, three digits are
    // doubled to aabbcc and given alpha ff; eight digits are read with the alpha first, here 80.
    EXPECT_EQ(ColourSelector::parseHexString(" #abc ")->getARGB(), 0xffaabbccu);
    EXPECT_EQ(ColourSelector::parseHexString("80ff0000")->getARGB(), 0x80ff0000u);
}

TEST(ColourSelector, TheSquareAndTheStripAreWhatColorsysMakes) {
    if (!ardel::test::havePythonModules({"colorsys"}))
        GTEST_SKIP() << "python3 is not installed";
    SelectorInWindow w;
    w.selector.setHSV(0.375f, 0.5f, 0.5f, noNotification);
    w.paint();
    ASSERT_TRUE(w.selector.getSpaceImage().isValid());
    // 184 is 240 less two margins of 6 and two strips of 16 with a gap of 6 each; 216 is 260 less
    // the margins, the hex row of 26 and the gap of 6 under it.
    EXPECT_EQ(w.selector.getSpaceImage().getWidth(), 184);
    EXPECT_EQ(w.selector.getSpaceImage().getHeight(), 216);
    // The square is drawn a row at a time, each pixel the one Colour::fromHSV gives.
    for (const float hue : {0.0f, 0.1f, 0.2f, 0.375f, 0.5f, 0.7f, 0.9f, 0.9999f}) {
        // Times six, these hues give 0, 0.6, 1.2, 2.25, 3, 4.2, 5.4 and nearly 6, so each of the
        // six sectors of the HSV conversion is drawn at least once.
        w.selector.setHSV(hue, 0.5f, 0.5f, noNotification);
        w.paint();
        const Image& square = w.selector.getSpaceImage();
        // Mismatches are summed so that a wrong hue gives one failure and not up to 39,744.
        // Columns are divided by 183 and rows by 215, one less than the size, so the edges are
        // exactly 0 and 1: pixel (183, 0) has full saturation and brightness.
        int differing = 0;
        for (int y = 0; y < 216; ++y)
            for (int x = 0; x < 184; ++x)
                differing +=
                    square.getPixelAt(x, y) != Colour::fromHSV(hue, float(x) / 183.0f, 1.0f - float(y) / 215.0f, 1.0f);
        EXPECT_EQ(differing, 0) << hue;
    }
    // The loop ended at hue 0.9999, and the square written next must have the hue passed to the
    // script. 0.375 is exact in binary, so a float here and a double in Python hold the same
    // number.
    w.selector.setHSV(0.375f, 0.5f, 0.5f, noNotification);
    w.paint();
    ardel::test::TempDir dir;
    widgettest::writePpm(w.selector.getSpaceImage(), dir / "space.ppm");
    widgettest::writePpm(w.selector.getHueImage(), dir / "hue.ppm");
    const auto space = ardel::test::runPythonScript("framework/widgets/sliders/colour_selector.py",
                                                    {"space", "0.375", (dir / "space.ppm").string()});
    ASSERT_EQ(space.exitCode, 0) << space.output;
    EXPECT_LE(std::stoi(space.output), 1);
    const auto hue = ardel::test::runPythonScript("framework/widgets/sliders/colour_selector.py",
                                                  {"hue", (dir / "hue.ppm").string()});
    ASSERT_EQ(hue.exitCode, 0) << hue.output;
    EXPECT_LE(std::stoi(hue.output), 1);
}

TEST(ColourSelector, Layouts) {
    const struct {
        std::int32_t flags;
        int width, height;
        Rectangle<int> preview, hex, space, hue, alpha, swatches;
    } cases[] = {
        {kParameterRowFlags,
         240,
         260,
         {},
         {6, 6, 228, 26},
         {6, 38, 184, 216},
         {196, 38, 16, 216},
         {218, 38, 16, 216},
         {}},
        {ColourSelector::showHexField | ColourSelector::showColourSpace,
         240,
         240,
         {},
         {6, 6, 228, 26},
         {6, 38, 206, 196},
         {218, 38, 16, 196},
         {},
         {}},
        {31,
         240,
         300,
         {6, 6, 126, 26},
         {138, 6, 96, 26},
         {6, 38, 184, 210},
         {196, 38, 16, 210},
         {218, 38, 16, 210},
         {6, 254, 228, 40}},
        {ColourSelector::showColourSpace, 10, 10, {}, {}, {5, 5, 0, 0}, {5, 5, 0, 0}, {}, {}},  // all margin
    };
    // An empty rectangle stands for a part whose flag is off. With all parts shown, the swatches
    // start at 294 - 40 = 254, which leaves 254 - 6 - 38 = 210 for the square. At 10 x 10 the two
    // margins of 6 exceed the room, and the result is an empty area at the centre, not a negative
    // size.
    for (const auto& c : cases) {
        ColourSelector s(c.flags, 6, 6);
        s.setBounds(0, 0, c.width, c.height);
        EXPECT_EQ(s.getPreviewArea(), c.preview) << c.flags;
        EXPECT_EQ(s.getHexFieldArea(), c.hex) << c.flags;
        EXPECT_EQ(s.getColourSpaceArea(), c.space) << c.flags;
        EXPECT_EQ(s.getHueStripArea(), c.hue) << c.flags;
        EXPECT_EQ(s.getAlphaStripArea(), c.alpha) << c.flags;
        EXPECT_EQ(s.getSwatchArea(), c.swatches) << c.flags;
    }
    ColourSelector all(31, 6, 6);
    all.setBounds(0, 0, 240, 300);
    // Swatches are 18 wide and 22 apart: the tenth starts at 6 + 9 * 22 = 204 and ends at 222. An
    // eleventh would end at 244, past the area's right edge of 234, so index 10 starts the second
    // row at 254 + 22 = 276. Index 12 has no swatch.
    EXPECT_EQ(all.getSwatchBounds(0), Rectangle<int>(6, 254, 18, 18));
    EXPECT_EQ(all.getSwatchBounds(9), Rectangle<int>(204, 254, 18, 18));  // 10 a row
    EXPECT_EQ(all.getSwatchBounds(10), Rectangle<int>(6, 276, 18, 18));
    EXPECT_TRUE(all.getSwatchBounds(12).isEmpty());
    EXPECT_EQ(all.getHexField()->getBounds(), all.getHexFieldArea());
}

// The six changes counted at the end are the press and move on the hue strip, the second press
// there, the press and move on the square, and the press on the alpha strip. The releases and the
// press on the hex row add nothing.
TEST(ColourSelector, DragsOverTheStripsAndTheSquare) {
    SelectorInWindow w;
    // The strip runs from y 38 to 253: its bottom is the last hue before red, not red again.
    w.host.press(200.0f, 150.0f);
    w.host.move(200.0f, 400.0f);
    w.host.release(200.0f, 400.0f);
    EXPECT_FLOAT_EQ(w.selector.getHue(), 0.9999f);
    w.host.press(200.0f, 36.0f);  // 2 pixels above the strip still takes it
    EXPECT_EQ(w.selector.getHue(), 0.0f);
    w.host.release(200.0f, 36.0f);

    w.host.press(6.0f + 183.0f * 0.25f, 30.0f);  // above the square: the hex row, nothing
    w.host.release(6.0f, 30.0f);
    w.host.press(6.0f + 183.0f * 0.25f, 100.0f);
    w.host.move(6.0f + 183.0f * 0.25f, 0.0f);  // dragged above it: brightness 1
    // Released at the square's left edge, yet the saturation stays a quarter: a release does not
    // set the colour from its own position.
    w.host.release(6.0f, 0.0f);
    EXPECT_FLOAT_EQ(w.selector.getSaturation(), 0.25f);
    EXPECT_FLOAT_EQ(w.selector.getBrightness(), 1.0f);

    w.host.press(226.0f, 38.0f + 215.0f * 0.75f);  // the alpha strip: a quarter
    w.host.release(226.0f, 38.0f + 215.0f * 0.75f);
    // The strip runs from opaque at the top to transparent at the bottom, so three quarters down
    // gives 0.25. As a byte that is 63.75, rounded to 64, or 40 in hex, and the text needs nine
    // characters: # and eight digits.
    EXPECT_FLOAT_EQ(w.selector.getAlpha(), 0.25f);
    EXPECT_EQ(w.selector.getHexString().toStdString().substr(0, 3), "#40");
    EXPECT_EQ(w.selector.getHexString().length(), 9);
    EXPECT_EQ(w.listener.changes, 6);
}

TEST(ColourSelector, ASwatchPressSelectsItsColourWithoutADrag) {
    SelectorInWindow w(31, 300);
    const Rectangle<int> red = w.selector.getSwatchBounds(0);
    w.host.press(float(red.x + 5), float(red.y + 5));
    EXPECT_EQ(w.selector.getCurrentColour().getARGB(), 0xffe5484du);
    w.host.move(120.0f, 100.0f);  // over the square: no drag was started
    w.host.release(120.0f, 100.0f);
    EXPECT_EQ(w.selector.getCurrentColour().getARGB(), 0xffe5484du);
    // The one change is the press; a move taken as a drag of the square would have made it two.
    EXPECT_EQ(w.listener.changes, 1);
}

// A grey or black in RGB carries no hue, and a plain conversion would give 0, sending the hue to
// red. The selector keeps its last hue, here the 1/3 of green. Black keeps the saturation as well,
// while a grey has one of its own, 0.
TEST(ColourSelector, GreysAndBlackKeepTheHue) {
    ColourSelector s(ColourSelector::showColourSpace, 0, 0);
    s.setCurrentColour(Colour(0xffff0000), noNotification);
    EXPECT_EQ(s.getHue(), 0.0f);
    s.setCurrentColour(Colour(0xff00ff00), noNotification);
    EXPECT_FLOAT_EQ(s.getHue(), 1.0f / 3.0f);
    s.setCurrentColour(Colour(0xff000000), noNotification);
    EXPECT_FLOAT_EQ(s.getHue(), 1.0f / 3.0f);
    EXPECT_EQ(s.getSaturation(), 1.0f);
    EXPECT_EQ(s.getBrightness(), 0.0f);
    s.setCurrentColour(Colour(0xff808080), noNotification);
    EXPECT_FLOAT_EQ(s.getHue(), 1.0f / 3.0f);
    EXPECT_EQ(s.getSaturation(), 0.0f);
    // The hue is a circle, so 1.25 wraps to 0.25, while saturation and brightness are held to the
    // range 0 to 1.
    s.setHSV(1.25f, 2.0f, -1.0f, noNotification);
    EXPECT_EQ(s.getHue(), 0.25f);
    EXPECT_EQ(s.getSaturation(), 1.0f);
    EXPECT_EQ(s.getBrightness(), 0.0f);
}

TEST(ColourSelector, AlphaOnlyWithTheAlphaStrip) {
    std::vector<Colour> reported;
    ColourSelector opaque(ColourSelector::showHexField, 0, 0);
    opaque.onColourChange = [&](Colour c) { reported.push_back(c); };
    // Without the alpha strip the colour is kept opaque: the 80 gives way to ff in the stored
    // colour, the text and the report alike.
    opaque.setCurrentColour(Colour(0x80ff0000), notifyNow);
    EXPECT_EQ(opaque.getCurrentColour().getARGB(), 0xffff0000u);
    EXPECT_EQ(opaque.getHexString(), "#FF0000");
    EXPECT_EQ(opaque.getHexField()->getText(), "#FF0000");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].getARGB(), 0xffff0000u);

    ColourSelector translucent(ColourSelector::showAlpha, 0, 0);
    translucent.setCurrentColour(Colour(0xffff0000), noNotification);
    EXPECT_EQ(translucent.getHexString(), "#FF0000");
    // The alpha digits appear once the colour is no longer opaque: 0.5 * 255 = 127.5 rounds to
    // 128, which is 80 in hex.
    translucent.setAlpha(0.5f, noNotification);
    EXPECT_EQ(translucent.getHexString(), "#80FF0000");
}

TEST(ColourSelector, NotificationsAreAlwaysAtOnce) {
    ColourSelector s(kParameterRowFlags, 6, 6);
    Counting listener;
    s.addListener(&listener);
    s.addListener(&listener);  // once only
    // No messages are run in this test, so a count of 1 shows that even notifyAsync calls the
    // listener before the setter returns.
    s.setCurrentColour(Colour(0xff336699), notifyAsync);
    EXPECT_EQ(listener.changes, 1);
    s.setCurrentColour(Colour(0xff336699), notifyNow);  // the current colour: nothing
    s.setHSV(s.getHue(), s.getSaturation(), s.getBrightness(), notifyNow);
    s.setAlpha(1.0f, notifyNow);
    EXPECT_EQ(listener.changes, 1);
    // The alpha does change here, so the silence comes from noNotification and not from the check
    // for an equal value.
    s.setAlpha(0.5f, noNotification);
    EXPECT_EQ(listener.changes, 1);
    s.removeListener(&listener);
    s.setAlpha(0.25f, notifyNow);
    EXPECT_EQ(listener.changes, 1);
}

TEST(ColourSelector, TheHexFieldCommitsOrShowsTheColourAgain) {
    ColourSelector s(kParameterRowFlags, 6, 6);
    Counting listener;
    s.addListener(&listener);
    s.getHexField()->setText("#abc", false);
    s.commitHexField();
    EXPECT_EQ(s.getCurrentColour().getARGB(), 0xffaabbccu);
    EXPECT_EQ(s.getHexField()->getText(), "#AABBCC");
    // A text that does not parse gives way to the current colour without a notification, so the
    // count stays at the 1 from "#abc".
    s.getHexField()->setText("not a colour", false);
    s.commitHexField();
    EXPECT_EQ(s.getHexField()->getText(), "#AABBCC");
    EXPECT_EQ(listener.changes, 1);
}

TEST(ColourSelector, OnlyANewHueDrawsTheSquareAgain) {
    SelectorInWindow w;
    w.paint();
    // The addresses stand for the images and are compared, not read through: the same address
    // after a paint means the square was kept. Its axes are saturation and brightness, so its
    // pixels depend on the hue alone.
    const auto pixels = [&] { return w.selector.getSpaceImage().getBitmapDataForReading().data; };
    const std::uint8_t* first = pixels();
    const std::uint8_t* strip = w.selector.getHueImage().getBitmapDataForReading().data;
    ASSERT_NE(first, nullptr);
    for (const float y : {60.0f, 120.0f, 200.0f}) {  // saturation and brightness drags
        w.host.press(20.0f + y / 4.0f, y);
        w.host.release(20.0f + y / 4.0f, y);
        w.paint();
        EXPECT_EQ(pixels(), first);
    }
    w.host.press(200.0f, 120.0f);  // a hue drag
    w.host.release(200.0f, 120.0f);
    w.paint();
    EXPECT_NE(pixels(), first);
    EXPECT_EQ(w.selector.getHueImage().getBitmapDataForReading().data, strip);
    // Three presses on the square and one on the hue strip each made a change, so the kept address
    // is not due to presses that missed.
    EXPECT_EQ(w.listener.changes, 4);
}

TEST(ColourSelector, DestroyedWhileItsHexFieldHasTheFocus) {
    Host host(240, 260);
    auto selector = std::make_unique<ColourSelector>(kParameterRowFlags, 6, 6);
    selector->setBounds(0, 0, 240, 260);
    host.addAndMakeVisible(*selector);
    selector->getHexField()->grabKeyboardFocus();
    ASSERT_TRUE(selector->getHexField()->hasKeyboardFocus(false));
    // An uncommitted text gives a commit on loss of focus something to apply.
    selector->getHexField()->setText("#123", false);
    selector.reset();  // the field's loss of focus must not reach the selector being destroyed
    EXPECT_EQ(Component::getCurrentlyFocusedComponent(), nullptr);
}
