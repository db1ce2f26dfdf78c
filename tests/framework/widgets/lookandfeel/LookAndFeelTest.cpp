// The look-and-feel: the dark theme's 77 colours (one lookup per widget group, an id outside
// it magenta, a transparent one), applying it twice, another registered default and its end,
// the built-in default seen by a plain component, and the metrics of the design.
#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/gui/Desktop.h"
#include "framework/widgets/buttons/TextButton.h"
#include "framework/widgets/lookandfeel/ColourIds.h"
#include "framework/widgets/lookandfeel/DefaultTheme.h"
#include "framework/widgets/lookandfeel/LookAndFeel.h"
#include "tests/support/TestSupport.h"

using namespace morvel;

// Checks the theme's colours, which LookAndFeel a component ends up with, and the fixed sizes of
// the design. Most tests make their own LookAndFeel, which carries the theme from construction.
// The default registered through Desktop is shared by the whole process, so the test that changes
// it has to leave the built-in one in force. The test that needs a process without widgets is
// started as a child process by the test after it.
TEST(Theme, OneLookupPerWidgetGroup) {
    struct Case {
        int id;
        std::uint32_t argb;
    };
    // clang-format off
    const Case cases[] = {
        {0x1000100, 0xff2a2d35}, {0x1000202, 0x6e4f8cff}, {0x1000281, 0xffe8e9ed}, {0x1000400, 0xff5b606b},
        {0x1000601, 0xff9aa0ab}, {0x1000800, 0xffffffff}, {0x1000900, 0xff4f8cff}, {0x1000e00, 0xff9aa0ab},
        {0x1001312, 0xff3d414b}, {0x1001810, 0xffe8e9ed}, {0x1001900, 0xff2a2d35}, {0x1001a00, 0xff4f8cff},
        {0x1001b00, 0xf0303340}, {0x1001c10, 0xff3d414b}, {0x1003830, 0xff333743}, {0x1004011, 0x00000000},
        {0x1005410, 0xff9aa0ab}, {0x1005700, 0xff1b1d22}, {0x1005815, 0xffe8e9ed}, {0x1006503, 0xff9aa0ab},
        {0x1000207, 0x38000000}, {0x1000503, 0x5a4f8cff},
        // In the theme, transparent; outside it: magenta.
        {0x1000300, 0x00000000}, {0x1007100, 0xffff00ff}, {0x1007201, 0xffff00ff}, {0x1000204, 0xffff00ff},
    };
    // clang-format on
    LookAndFeel lf;
    for (const Case& c : cases)
        EXPECT_EQ(lf.findColour(c.id).getARGB(), c.argb) << std::hex << c.id;
}

TEST(Theme, SeventySevenDistinctIdsAppliedTwice) {
    LookAndFeel lf;
    // A copy, not a reference, so that it still holds the colours from before the second apply().
    const std::map<int, Colour> first = lf.getColourMap();
    // A map keeps one entry per key, so an id listed twice in the theme would make this count fall
    // short.
    EXPECT_EQ(first.size(), 77u);
    DefaultTheme::apply(lf);
    EXPECT_EQ(lf.getColourMap(), first);
}

TEST(Theme, AnotherRegisteredDefaultUntilItDies) {
    LookAndFeel& builtIn = LookAndFeel::getBuiltIn();
    Component plain;
    {
        LookAndFeel other;
        Desktop::setDefaultLookAndFeel(&other);
        EXPECT_EQ(&LookAndFeel::getDefaultLookAndFeel(), &other);
        // The component was made before the registration and still sees it: the default is looked
        // up on each call, not stored at construction.
        EXPECT_EQ(&plain.getLookAndFeel(), &other);
        EXPECT_EQ(&lookAndFeelOf(plain), &other);
        Desktop::setDefaultLookAndFeel(nullptr);
        EXPECT_EQ(&LookAndFeel::getDefaultLookAndFeel(), &builtIn);
        // Registered again so that the object dies while it is the default. Without this line the
        // checks after the block would not show that its destructor ends the registration.
        Desktop::setDefaultLookAndFeel(&other);
    }
    // The registration ended with the object.
    EXPECT_EQ(&LookAndFeel::getDefaultLookAndFeel(), &builtIn);
    EXPECT_EQ(&Desktop::getDefaultLookAndFeel(), &builtIn);
    EXPECT_EQ(&plain.getLookAndFeel(), &builtIn);
}

// Run alone by the next test, in a process where no widget has been made yet.
TEST(ThemeFreshProcess, DISABLED_APlainComponentSeesTheThemeOnceAWidgetExists) {
    Component plain;
    // This has to come before the button: until a widget exists the lookup finds no theme and
    // gives magenta.
    EXPECT_EQ(plain.findColour(ColourId::windowBackground).getARGB(), 0xffff00ffu);
    TextButton button("b");
    EXPECT_EQ(plain.findColour(ColourId::windowBackground).getARGB(), 0xff1b1d22u);
    EXPECT_EQ(plain.findColour(ColourId::textButtonBackground).getARGB(), 0xff2a2d35u);
}

TEST(Theme, APlainComponentSeesTheThemeOnceAWidgetExists) {
    // Starts this same executable again, since earlier tests here may already have made widgets.
    // The DISABLED_ prefix keeps the test out of ordinary runs, so the child needs the flag as
    // well as the filter.
    const auto result = ardel::test::run({std::filesystem::read_symlink("/proc/self/exe").string(),
                                          "--gtest_also_run_disabled_tests", "--gtest_filter=ThemeFreshProcess.*"},
                                         {}, true);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The exit code is also 0 when the filter matches nothing, for instance after a rename, so the
    // output must show that one test passed.
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

TEST(Theme, MetricsOfTheDesign) {
    LookAndFeel lf;
    const Font font = lf.getDefaultFont();
    EXPECT_EQ(font.getHeight(), 14.0f);
    EXPECT_FALSE(font.isBold());
    EXPECT_EQ(font.getTypefaceName(), Font(Font::getDefaultSansSerifFontName(), 14.0f, 0).getTypefaceName());
    EXPECT_EQ(lf.getDefaultScrollbarWidth(), 10);
    EXPECT_EQ(lf.getAlertWindowButtonHeight(), 28);
    EXPECT_TRUE(lf.getAlertWindowTitleFont().isBold());
    EXPECT_EQ(lf.getAlertWindowTitleFont().getHeight(), 17.0f);
    TextButton b;
    EXPECT_EQ(lf.getTextButtonFont(b, 10).getHeight(), 6.0f);
    EXPECT_EQ(lf.getTextButtonFont(b, 40).getHeight(), 15.0f);
    int w = 0, h = 0;
    lf.getIdealPopupMenuItemSize("", true, 30, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 9);
    lf.getIdealPopupMenuItemSize("", false, 0, w, h);
    EXPECT_EQ(w, 52);
    EXPECT_EQ(h, 24);
}
