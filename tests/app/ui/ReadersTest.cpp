// The kit's readers of what users type and name: numbers from the start of a text in any
// locale, and the file-name component a name may propose; revealing a file in the file manager.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "app/ui/TypedNumber.h"
#include "app/ui/UserFiles.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

TEST(TypedNumbers, FromTheStartOfTheText) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    const Case cases[] = {
        {"7 px", 7.0},
        {"29,97", 29.97},
        {"29.97 fps", 29.97},
        {"+1e3x", 1000.0},
        {"-.5", -0.5},
        {"5.", 5.0},
        {"  12", 12.0},
        {"\t-3", -3.0},
        {"1e", 1.0},
        {"1e+", 1.0},
        {"2E-2", 0.02},
        {"1,5,6", 1.5},
        {"0x10", 0.0},
        {"1e-400", 0.0},
        {"007", 7.0},
        {".", std::nullopt},
        {",", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"px 7", std::nullopt},
        {"e5", std::nullopt},
        {"\xc2\xa0"
         "5",
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> read = readTypedNumber(c.text);
        ASSERT_EQ(read.has_value(), c.number.has_value()) << '"' << c.text << '"';
        if (read) {
            EXPECT_DOUBLE_EQ(*read, *c.number) << '"' << c.text << '"';
        }
    }
    EXPECT_TRUE(std::signbit(*readTypedNumber("-0")));
}

TEST(TypedNumbers, TheLocaleChangesNothing) {
    test::TurkishLocale turkish;
    ASSERT_EQ(turkish.error(), "");
    EXPECT_EQ(readTypedNumber("2.5"), 2.5);
    EXPECT_EQ(readTypedNumber("2,5"), 2.5);
}

TEST(SafeFileNames, OneHarmlessComponent) {
    struct Case {
        std::string name, safe;
    };
    const Case cases[] = {
        {"Sequence 1", "Sequence 1"},
        {"a/../b", "a_.._b"},
        {"..", "Untitled"},
        {"", "Untitled"},
        {" . .hidden", "hidden"},
        {"...", "Untitled"},
        {"trailing. . ", "trailing"},
        {"tab\there", "tab_here"},
        {"ğ", "ğ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeFileName(c.name).toStdString(), c.safe) << '"' << c.name << '"';
    // 150 two-byte characters are cut at a character boundary within 200 bytes.
    std::string long300;
    for (int i = 0; i < 150; ++i)
        long300 += "ğ";
    const std::string cut = safeFileName(long300).toStdString();
    EXPECT_EQ(cut.size(), 200u);
    EXPECT_EQ(cut, long300.substr(0, 200));
}

// The file manager's D-Bus call, made by a stand-in for gdbus found through PATH that writes its
// arguments (whole, by a rename) and exits.
TEST(RevealInFileManager, AsksTheFileManagerForTheFile) {
    test::TempDir dir;
    test::ScopedEnvironment env;
    env.set("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
    const std::filesystem::path args = dir / "gdbus.args";
    test::putFile(dir / "bin" / "gdbus", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                             args.string() + ".part\"\nmv \"" + args.string() + ".part\" \"" +
                                             args.string() + "\"\n");
    std::filesystem::permissions(dir / "bin" / "gdbus", std::filesystem::perms(0755));
    test::writeFile(dir / "clip.mov", "x");

    revealInFileManager(morvel::File((dir / "clip.mov").string()));
    ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(args); }));
    EXPECT_NE(test::readFile(args).find("['file://" + dir.path().string() + "/clip.mov']"), std::string::npos)
        << test::readFile(args);
}

}  // namespace
}  // namespace ardel
