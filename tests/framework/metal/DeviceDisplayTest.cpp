// The device's facts and its display. A software driver counts as a GPU only through the
// switch. Which display the device takes is decided once, when it is made, so each case runs in
// a child process of its own: with an X server reachable the device draws into a window another
// client made (read back with XGetImage) and outlives the server; without one it is off-screen
// only. Both render.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "framework/graphics/raster/Graphics.h"
#include "framework/metal/MetalRenderer.h"
#include "framework/metal/linux/GpuDevice.h"
#include "framework/opengl/GLFunctions.h"
#include "framework/opengl/linux/EglContext.h"
#include "tests/framework/gui/x11/XServer.h"
#include "tests/framework/metal/MetalTestSupport.h"
#include "tests/framework/opengl/ClientWindow.h"
#include "tests/framework/system/FileTestSupport.h"

using namespace morvel;
using platform::GpuDevice;

namespace {

constexpr const char* kChildVariable = "ARDEL_DEVICE_DISPLAY_CHILD";

// The device takes its display when the first test that uses it runs: the process's X server is
// up before every test, so that the device draws into the windows of the tests that show them
// however many tests run in the process and in whatever order (not in the children, which
// choose their display themselves).
class ProcessServerFirst : public ::testing::Environment {
public:
    void SetUp() override {
        if (std::getenv(kChildVariable) == nullptr && !metaltest::gpuTurnedOff()) {
            ASSERT_NE(x11test::processServer(), nullptr) << "Xvfb did not start";
        }
    }
};
const ::testing::Environment* const processServerFirst = ::testing::AddGlobalTestEnvironment(new ProcessServerFirst);

// A texture the device renders a green rectangle into, read back: the device works off-screen.
bool rendersOffScreen() {
    metal::Texture target =
        metal::Texture::create(16, 16, metal::Texture::Usage::renderTarget, metal::Texture::Format::bgra8Unorm);
    {
        metal::MetalRenderer renderer(target, 1.0f, 1, false);
        if (!renderer.isValid())
            return false;
        Graphics g(renderer);
        g.fillAll(Colour(0xFF00FF00u));
    }
    const Image image = target.toImage(nullptr);
    return !image.isNull() && image.getPixelAt(8, 8).getARGB() == 0xFF00FF00u;
}

// On the GPU thread: a surface for the window; null when none can be made.
std::unique_ptr<platform::EglSurface> surfaceFor(GpuDevice& device, unsigned long window, unsigned long visual) {
    std::unique_ptr<platform::EglSurface> surface;
    device.run([&] {
        if (auto made = device.createWindowSurface(window, visual); made.succeeded())
            surface = made.takeValue();
    });
    return surface;
}

// On the GPU thread: the surface cleared to one colour and shown; false when it cannot be.
bool clearAndShow(GpuDevice& device, const platform::EglSurface& surface, int width, int height) {
    bool shown = false;
    device.run([&] {
        if (!device.makeCurrent(&surface))
            return;
        const gl::GLFunctions& gl = GpuDevice::gl();
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glViewport(0, 0, width, height);
        gl.glDisable(GL_SCISSOR_TEST);
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        shown = surface.swapBuffers();
        device.makeCurrent(nullptr);
    });
    return shown;
}

}  // namespace

TEST(Device, ASoftwareDriverCountsAsAGpuOnlyThroughTheSwitch) {
    REQUIRE_GPU();
    const metal::Device* device = metal::Device::getShared();
    const std::string name = device->getName().toStdString();
    const bool software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    EXPECT_EQ(device->isSoftware(), software) << name;
    ardel::test::ScopedEnvironment environment;
    environment.set(metal::kSoftwareGpuVariable, std::nullopt);
    EXPECT_EQ(metal::hasUsableGpu(), !software);
    environment.set(metal::kSoftwareGpuVariable, "0");
    EXPECT_EQ(metal::hasUsableGpu(), !software);
    environment.set(metal::kSoftwareGpuVariable, "1");
    EXPECT_TRUE(metal::hasUsableGpu());
}

// In the child: the device made with an X server of its own reachable.
TEST(DeviceDisplayChild, WithAnXServer) {
    if (std::getenv(kChildVariable) == nullptr || std::string(std::getenv(kChildVariable)) != "x11")
        GTEST_SKIP() << "run by DeviceDisplay.DependsOnAnXServerWhenTheDeviceIsMade";
    x11test::XServer server;
    ASSERT_TRUE(server.ok()) << "Xvfb did not start";
    GpuDevice* device = GpuDevice::shared();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->hasWindowSurfaces());

    gltest::ClientWindow client(server.display(), 40, 30);
    ASSERT_TRUE(client.ok());
    const unsigned long window = client.window(), visual = client.visual();
    EXPECT_EQ(surfaceFor(*device, window, visual + 1000), nullptr) << "no such visual";
    const auto surface = surfaceFor(*device, window, visual);
    ASSERT_NE(surface, nullptr);
    // One swap shows the picture: it returns once the server has it.
    ASSERT_TRUE(clearAndShow(*device, *surface, 40, 30));
    EXPECT_EQ(client.pixelAt(20, 15), 0x336699u);
    client.close();
    EXPECT_TRUE(rendersOffScreen());

    // The server goes: surfaces fail, the device renders on, the process lives.
    ASSERT_TRUE(server.kill());
    gltest::waitUntilTheServerIsGone();
    EXPECT_EQ(surfaceFor(*device, window, visual), nullptr);
    EXPECT_FALSE(clearAndShow(*device, *surface, 40, 30));
    EXPECT_TRUE(rendersOffScreen());
    std::printf("child done\n");
}

// In the child: the device made with no X server.
TEST(DeviceDisplayChild, WithoutAnXServer) {
    if (std::getenv(kChildVariable) == nullptr || std::string(std::getenv(kChildVariable)) != "none")
        GTEST_SKIP() << "run by DeviceDisplay.DependsOnAnXServerWhenTheDeviceIsMade";
    GpuDevice* device = GpuDevice::shared();
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->hasWindowSurfaces());
    EXPECT_EQ(surfaceFor(*device, 1, 0), nullptr);
    EXPECT_TRUE(rendersOffScreen());
    std::printf("child done\n");
}

TEST(DeviceDisplay, DependsOnAnXServerWhenTheDeviceIsMade) {
    REQUIRE_GPU();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const char* kind : {"x11", "none"}) {
        const auto child = ardel::test::run({"/usr/bin/env", "-u", "DISPLAY", std::string(kChildVariable) + "=" + kind,
                                             self, "--gtest_filter=DeviceDisplayChild.*"},
                                            {}, true);
        EXPECT_EQ(child.exitCode, 0) << kind << ":\n" << child.output;
        EXPECT_NE(child.output.find("child done"), std::string::npos) << kind << ":\n" << child.output;
    }
}
