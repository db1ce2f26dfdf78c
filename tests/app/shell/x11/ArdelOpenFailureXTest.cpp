// The real `ardel` given a project on its command line that does not open (as a file manager
// starts it): the reason is shown in an alert over the window, not only on standard error.
#include "tests/app/shell/x11/ArdelProgram.h"

namespace ardel::test::program {
namespace {

// The window's picture in grey, averaged (0 black, 1 white); -1 when none is taken.
double meanBrightness(const std::string& window, const fs::path& shot) {
    if (test::run({"import", "-window", window, shot.string()}).exitCode != 0)
        return -1;
    const test::CommandResult mean =
        test::run({"convert", shot.string(), "-colorspace", "gray", "-format", "%[fx:mean]", "info:"});
    return mean.exitCode == 0 ? std::stod(mean.output) : -1;
}

TEST_F(ArdelProgramWithWindowManager, AProjectThatDoesNotOpenIsReportedInTheWindow) {
    // The empty window's picture from a start without a project, once two pictures agree (its
    // panels paint in turn).
    double plain = -1;
    {
        auto editor = std::make_unique<Program>(std::vector<std::string>{}, root.path(), true);
        const std::string window = windowNamed("^Ardel - Untitled$");
        ASSERT_FALSE(window.empty()) << editor->err();
        ASSERT_TRUE(test::waitUntil([&] { return logHas("Startup check 'Interface'"); }, kDeadline));
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const double before = plain;
                plain = meanBrightness(window, root / "plain.png");
                return plain > 0.02 && plain == before;
            },
            kDeadline));
        ASSERT_TRUE(editor->signal(SIGTERM));
        EXPECT_EQ(editor->wait(), 0);
    }

    test::writeFile(root / "damaged.ardel", "{\"app\": \"Ardel\", \"sequence\": ");
    auto editor = std::make_unique<Program>(std::vector<std::string>{"damaged.ardel"}, root.path(), true);
    const std::string window = windowNamed("^Ardel - Untitled$");
    ASSERT_FALSE(window.empty()) << editor->err();
    ASSERT_TRUE(test::waitUntil([&] { return logHas("Open on start: reported in the window"); }, kDeadline))
        << editor->err();
    // The alert over the window dims all of it but the box; Return closes it.
    double shown = plain;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            shown = meanBrightness(window, root / "alert.png");
            return shown > 0.1 * plain && shown < 0.7 * plain;
        },
        kDeadline))
        << shown << " against " << plain;
    ASSERT_EQ(test::run({"xdotool", "key", "--window", window, "Return"}).exitCode, 0);
    double closed = shown;
    EXPECT_TRUE(test::waitUntil([&] { return (closed = meanBrightness(window, root / "closed.png")) > 0.9 * plain; },
                                kDeadline))
        << closed << " against " << plain;
    EXPECT_NE(editor->err().find("Could not read JSON"), std::string::npos) << editor->err();
    EXPECT_TRUE(logHas("Open project FAILED 'damaged.ardel'"));
}

}  // namespace
}  // namespace ardel::test::program
