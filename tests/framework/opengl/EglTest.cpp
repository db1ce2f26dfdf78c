// The EGL displays: the switch and a missing library, the surfaceless display's off-screen
// contexts, and an X11 display on a connection of its own to an Xvfb of the test's, drawing
// into a window another connection made (read back with XGetImage), then outliving the server:
// new surfaces fail, the context still draws off-screen and the process goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "framework/opengl/FrameBuffer.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/framework/opengl/ClientWindow.h"
#include "tests/framework/opengl/GLTestEnvironment.h"
#include "tests/framework/system/FileTestSupport.h"

using namespace morvel;
using platform::EglContext;
using platform::EglDisplay;

namespace {

// The colour at the centre of an off-screen frame buffer cleared to the colour.
std::uint32_t clearedOffScreen(const gl::GLFunctions& gl, float r, float g, float b) {
    gl::FrameBuffer buffer(gl);
    if (!buffer.create(8, 8, 1))
        return 0;
    buffer.bind();
    gl.glClearColor(r, g, b, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    std::uint32_t pixel = 0;
    gl.glReadPixels(4, 4, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixel;
}

// Makes the tests' shared context current again when a test that made others ends.
struct ReturnsToTheSharedContext : testing::Test {
    void TearDown() override {
        if (gltest::environment().ready())
            gltest::environment().context->makeCurrent();
    }
};

}  // namespace

TEST(EglDisplay, TurnedOffOrWithoutItsLibraryOrServer) {
    ardel::test::ScopedEnvironment gpu;
    gpu.set("MORVEL_NO_GPU", std::nullopt);
    {
        ardel::test::ScopedEnvironment off;
        off.set("MORVEL_NO_GPU", "1");
        for (const auto& made : {EglDisplay::surfaceless(), EglDisplay::withOwnX11Connection()}) {
            ASSERT_TRUE(made.failed());
            EXPECT_EQ(made.getError(), "the GPU is turned off (MORVEL_NO_GPU)");
        }
        EXPECT_EQ(EglContext::createSurfaceless().getError(), "the GPU is turned off (MORVEL_NO_GPU)");
    }
    const auto missing = EglContext::createSurfaceless("libEGL-missing.so.1");
    ASSERT_TRUE(missing.failed());
    EXPECT_EQ(missing.getError(), "cannot load libEGL-missing.so.1");
    ardel::test::ScopedEnvironment display;
    {
        ardel::test::ScopedEnvironment unset;
        unset.set("DISPLAY", std::nullopt);
        EXPECT_EQ(EglDisplay::withOwnX11Connection().getError(), "no X server (DISPLAY is not set)");
    }
    display.set("DISPLAY", ":4099");
    EXPECT_EQ(EglDisplay::withOwnX11Connection().getError(), "no X server at :4099");
}

TEST_F(ReturnsToTheSharedContext, SurfacelessGivesOffScreenContextsOnly) {
    REQUIRE_GL();
    auto display = EglDisplay::surfaceless();
    ASSERT_TRUE(display.succeeded()) << display.getError().toStdString();
    EXPECT_EQ(display.getValue()->platform(), EglDisplay::Platform::surfaceless);
    EXPECT_FALSE(display.getValue()->hasWindowSurfaces());
    const gl::GLFunctions& gl = gltest::environment().functions;
    const std::string renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    // CI's llvmpipe says so itself; a hardware driver does not.
    EXPECT_EQ(display.getValue()->isSoftware(), renderer.find("llvmpipe") != std::string::npos) << renderer;

    auto context = display.getValue()->createContext(4, 5);
    ASSERT_TRUE(context.succeeded()) << context.getError().toStdString();
    const auto surface = context.getValue()->createWindowSurface(1, 0);
    ASSERT_TRUE(surface.failed());
    EXPECT_EQ(surface.getError(), "EGL has no window surfaces");
    EXPECT_FALSE(context.getValue()->swapBuffers());
}

TEST_F(ReturnsToTheSharedContext, X11DisplayDrawsIntoAnotherClientsWindowAndOutlivesTheServer) {
    REQUIRE_GL();
    x11test::XServer server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    auto display = EglDisplay::withOwnX11Connection();
    ASSERT_TRUE(display.succeeded()) << display.getError().toStdString();
    EXPECT_EQ(display.getValue()->platform(), EglDisplay::Platform::x11);
    EXPECT_TRUE(display.getValue()->hasWindowSurfaces());
    auto made = display.getValue()->createContext(3, 3);
    ASSERT_TRUE(made.succeeded()) << made.getError().toStdString();
    const std::unique_ptr<EglContext> context = made.takeValue();
    gl::GLFunctions gl;
    ASSERT_TRUE(gl.load(context->getLookup()));

    // The window of another connection, as the GUI makes the GPU view's child windows.
    gltest::ClientWindow client(server.display(), 64, 48);
    ASSERT_TRUE(client.ok());
    const unsigned long window = client.window(), visual = client.visual();
    EXPECT_TRUE(context->createWindowSurface(window, visual + 1000).failed()) << "no such visual";
    auto surface = context->createWindowSurface(window, visual);
    ASSERT_TRUE(surface.succeeded()) << surface.getError().toStdString();
    ASSERT_TRUE(context->makeCurrent(surface.getValue().get()));
    EXPECT_TRUE(surface.getValue()->setSwapInterval(0));
    // One swap shows the picture (a context first made current without a surface must still
    // draw into the window's back buffer): it returns once the server has it.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.glViewport(0, 0, 64, 48);
    gl.glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(surface.getValue()->swapBuffers());
    EXPECT_EQ(client.pixelAt(32, 24), 0x336699u);
    client.close();

    // The server goes: surfaces fail, the context draws on off-screen.
    ASSERT_TRUE(server.kill());
    gltest::waitUntilTheServerIsGone();
    EXPECT_TRUE(context->createWindowSurface(window, visual).failed());
    EXPECT_FALSE(surface.getValue()->swapBuffers());
    ASSERT_TRUE(context->makeCurrent(nullptr));
    EXPECT_EQ(clearedOffScreen(gl, 1.0f, 0.0f, 0.0f), 0xFFFF0000u);
    surface.getValue().reset();
}
