// The pointer's themed shapes and the window capture's compositing come from libraries opened
// on first use, not at exec: in a fresh process (a re-executed death-test child) each is absent
// from /proc/self/maps until a first call through its forwarder, and present after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/app/shell/FirstCallMapping.h"
#include "tests/framework/gui/x11/XServer.h"

// After the test headers: Xlib's macros (None, Bool) would break them.
#include <X11/Xcursor/Xcursor.h>
#include <X11/extensions/Xcomposite.h>

namespace ardel {
namespace {

struct LazyCase {
    const char* soname;
    void (*firstCall)(Display* display);
};

const LazyCase kCases[] = {
    {"libXcursor.so.1", [](Display* d) { XcursorLibraryLoadCursor(d, "default"); }},
    {"libXcomposite.so.1",
     [](Display* d) {
         int event = 0, error = 0;
         XCompositeQueryExtension(d, &event, &error);
     }},
};

// The child opens its own connection: the parent's would not survive the re-execution.
[[noreturn]] void checkOpenedOnFirstCall(const LazyCase& c, const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) {
        std::fputs("no display\n", stderr);
        std::exit(3);
    }
    test::exitWhetherMappedFromFirstCall(c.soname, [&] { c.firstCall(d); });
}

TEST(LazyX11Libraries, EachIsMappedFromItsFirstCallOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The re-executed child runs this body again: it takes the parent's server from the
    // environment rather than starting one of its own (which would outlive it).
    constexpr const char* kVariable = "ARDEL_LAZY_X11_DISPLAY";
    std::optional<x11test::XServer> server;
    if (std::getenv(kVariable) == nullptr) {
        server.emplace();
        ASSERT_TRUE(server->ok());
        ::setenv(kVariable, server->display().c_str(), 1);
    }
    const std::string display = std::getenv(kVariable);
    for (const LazyCase& c : kCases) {
        SCOPED_TRACE(c.soname);
        EXPECT_EXIT(checkOpenedOnFirstCall(c, display), ::testing::ExitedWithCode(0), "");
    }
    if (server)
        ::unsetenv(kVariable);
}

}  // namespace
}  // namespace ardel
