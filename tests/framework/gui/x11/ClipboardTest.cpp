// The CLIPBOARD selection against xclip, both ways: UTF-8 text, Latin-1 for STRING, 5 MB in
// INCR pieces, bad bytes from the other side, and an owner that never answers.

#include "tests/framework/gui/x11/XTestSupport.h"

#include "framework/gui/Application.h"
#include "tests/support/TestSupport.h"

using namespace morvel;
using ardel::test::CommandResult;

namespace {

const std::string kTurkish =
    "\xC3\x87"
    "al\xC4\xB1\xC5\x9F"
    "kan \xC3\xB6\xC4\x9Fr"
    "enci \xC4\xB0stanbul \xC4\x9E\xC3\x9C";

class ClipboardTest : public x11test::XTest {
protected:
    // xclip -o of a target, while our loop serves the selection.
    std::string xclipOut(const std::string& target) {
        auto future = std::async(std::launch::async, [target] {
            return ardel::test::run({"xclip", "-o", "-selection", "clipboard", "-t", target});
        });
        const CommandResult result = pumpUntil(future);
        EXPECT_EQ(result.exitCode, 0) << target;
        return result.output;
    }
    // Starts xclip as the owner and waits until it owns the selection.
    std::unique_ptr<x11test::Spawned> xclipIn(const std::string& bytes, const std::string& target = "UTF8_STRING") {
        ::Display* d = x11::Display::get().handle();
        const Atom clipboard = x11::Display::get().atom("CLIPBOARD");
        const ::Window before = XGetSelectionOwner(d, clipboard);
        auto owner = std::make_unique<x11test::Spawned>(
            std::vector<std::string>{"xclip", "-i", "-quiet", "-selection", "clipboard", "-t", target}, bytes);
        EXPECT_TRUE(ardel::test::waitUntil([&] { return XGetSelectionOwner(d, clipboard) != before; }));
        return owner;
    }
};

std::string bigText() {
    std::string text;
    text.reserve(5 * 1024 * 1024);
    for (int i = 0; text.size() < 5 * 1024 * 1024; ++i)
        text += std::to_string(i) + " " + kTurkish + "\n";
    return text;
}

}  // namespace

TEST_F(ClipboardTest, OursToXclip) {
    setClipboardText(kTurkish);
    EXPECT_EQ(xclipOut("UTF8_STRING"), kTurkish);
    EXPECT_EQ(xclipOut("TEXT"), kTurkish);
    // STRING is Latin-1: characters beyond it become '?'.
    EXPECT_EQ(xclipOut("STRING"),
              "\xC7"
              "al??kan \xF6?renci ?stanbul ?\xDC");
    const std::string targets = xclipOut("TARGETS");
    for (const char* t : {"TARGETS", "UTF8_STRING", "STRING", "TEXT"})
        EXPECT_NE(targets.find(t), std::string::npos) << targets;
    // Our own paste needs no round trip.
    EXPECT_EQ(getClipboardText(), kTurkish);
}

TEST_F(ClipboardTest, XclipToOurs) {
    const auto owner = xclipIn(kTurkish);
    EXPECT_EQ(getClipboardText(), kTurkish);
    // Bad bytes from the other side come out as U+FFFD, one a byte.
    const auto bad = xclipIn("ok\xFF\xC3 end");
    EXPECT_EQ(getClipboardText(), "ok\xEF\xBF\xBD\xEF\xBF\xBD end");
    // An owner offering only STRING is read as Latin-1.
    const auto latin = xclipIn("caf\xE9", "STRING");
    EXPECT_EQ(getClipboardText(), "caf\xC3\xA9");
}

TEST_F(ClipboardTest, FiveMegabytesThroughIncrBothWays) {
    const std::string text = bigText();
    setClipboardText(text);
    const std::string out = xclipOut("UTF8_STRING");
    EXPECT_EQ(out.size(), text.size());
    EXPECT_TRUE(out == text);
    const auto owner = xclipIn(text);
    const std::string in = getClipboardText();
    EXPECT_EQ(in.size(), text.size());
    EXPECT_TRUE(in == text);
}

TEST_F(ClipboardTest, SilentOwnerGivesEmptyTextWithinTheBound) {
    // Another connection takes the selection and never reads its requests.
    ::Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const ::Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False), w, CurrentTime);
    XSync(other, False);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(getClipboardText(), "");
    // A hang check, not a speed test: one bounded step, well under the suite's time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, ardel::test::kPatience);
    XCloseDisplay(other);
    // The owner gone, the selection is empty.
    EXPECT_EQ(getClipboardText(), "");
}
