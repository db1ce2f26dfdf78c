// The compositor front's choice of engine, and the GPU compositor's probe and construction:
// llvmpipe in CI (which counts as a GPU here only through the switch, SoftwareGpu.cpp), broken
// and partial shader sources through the test seam, the probe raced from two threads. Each test
// starts from the built-in source and probes afresh, and leaves both so for the tests after it
// in the process.
#include "app/render/AnyCompositor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/base/Log.h"
#include "app/render/gpu/internal/GpuCompositorImpl.h"
#include "app/render/gpu/internal/GpuShaders.h"
#include "tests/app/render/cpu/CompositorTestSupport.h"
#include "tests/framework/metal/MetalTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using test::clipOf;

// A sequence of one colour matte and a nest clip of a red sequence above it.
struct NestScene {
    // The two colours tell what was drawn: a blue centre means that the nest was left out, a red
    // one that it was found and drawn.
    Sequence parent = test::sequenceOf(64, 36, 2);
    std::shared_ptr<SequenceMap> library = std::make_shared<SequenceMap>();

    NestScene() {
        Clip matte = clipOf(1, ClipKind::colour, 0, 30);
        matte.colour = 0xFF0000FF;
        parent.video[0].clips = {matte};
        Clip nest = clipOf(2, ClipKind::nest, 0, 30);
        // This has to match the key under which the inner sequence goes into the library below.
        nest.sequence = 7;
        parent.video[1].clips = {nest};
        Sequence inner = test::sequenceOf(64, 36);
        inner.id = 7;
        Clip red = clipOf(3, ClipKind::colour, 0, 30);
        red.colour = 0xFFFF0000;
        inner.video[0].clips = {red};
        (*library)[7] = inner;
    }
};

// The shader source and the probe's answer belong to the whole process, so they are reset on both
// sides of each test.
class Front : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override { fresh(); }
    // The source is restored before the old answer is forgotten, so the next probe sees the
    // built-in shaders.
    static void fresh() {
        gpu::restoreShaderSourceForTests();
        forgetProbeForTests();
    }
};

std::uint32_t centre(const morvel::Image& image) {
    return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2).getARGB();
}

TEST(FrontWithoutGpu, PreferringTheGpuFallsBackToTheCpuSilently) {
    // Needs a process in which the GPU is turned off, so an ordinary run skips it.
    if (!metaltest::gpuTurnedOff())
        GTEST_SKIP() << "runs with MORVEL_NO_GPU=1";
    EXPECT_FALSE(GpuCompositor::isAvailable());
    EXPECT_TRUE(GpuCompositor::deviceName().isEmpty());
    test::FakeMedia media;
    AnyCompositor front(media, true);
    ASSERT_EQ(front.gpu(), nullptr);
    ASSERT_NE(front.cpu(), nullptr);
    NestScene scene;
    front.setLibrary(scene.library);
    EXPECT_EQ(centre(front.render(scene.parent, 5, 64, 36, 256)), 0xFFFF0000u);
    // Built directly, without the front's fallback, a compositor still constructs. It reports that
    // it is not ready, gives the reason and returns null images.
    GpuCompositor direct(media);
    EXPECT_FALSE(direct.isReady());
    EXPECT_EQ(direct.lastError().toStdString(), "Metal not available");
    EXPECT_TRUE(direct.render(scene.parent, 5, 64, 36).isNull());
}

TEST_F(Front, NotPreferringTheGpuAlwaysGivesTheCpu) {
    test::FakeMedia media;
    AnyCompositor front(media, false);
    EXPECT_EQ(front.gpu(), nullptr);
    ASSERT_NE(front.cpu(), nullptr);
    NestScene scene;
    // Without a library the nest clip is not drawn: the matte below shows.
    EXPECT_EQ(centre(front.render(scene.parent, 5, 64, 36, 256)), 0xFF0000FFu);
    front.setLibrary(scene.library);
    EXPECT_EQ(centre(front.render(scene.parent, 5, 64, 36, 256)), 0xFFFF0000u);
    front.setUseProxies(true);
    // The front must pass the setting on to the engine it holds.
    EXPECT_TRUE(front.cpu()->useProxies.load());
}

TEST_F(Front, PreferringTheGpuOnLlvmpipeGivesTheGpu) {
    REQUIRE_GPU();
    EXPECT_TRUE(GpuCompositor::isAvailable());
    EXPECT_EQ(GpuCompositor::apiName().toStdString(), "OpenGL");
    EXPECT_NE(GpuCompositor::deviceName().toStdString().find("llvmpipe"), std::string::npos)
        << GpuCompositor::deviceName().toStdString();
    test::FakeMedia media;
    AnyCompositor front(media, true);
    ASSERT_NE(front.gpu(), nullptr);
    // The front holds one engine, so the other pointer is null.
    EXPECT_EQ(front.cpu(), nullptr);
    EXPECT_TRUE(front.gpu()->isReady());
    EXPECT_TRUE(front.gpu()->lastError().isEmpty());
    // Ready means that every pipeline was built, not just some of them.
    EXPECT_EQ(front.gpu()->pipelineCount(), GpuCompositor::kPipelineCount);
    NestScene scene;
    EXPECT_EQ(centre(front.render(scene.parent, 5, 64, 36, 256)), 0xFF0000FFu);
    front.setLibrary(scene.library);
    EXPECT_EQ(centre(front.render(scene.parent, 5, 64, 36, 256)), 0xFFFF0000u);
}

TEST_F(Front, ABrokenShaderSourceSendsTheFrontToTheCpu) {
    REQUIRE_GPU();
    // Must come before anything probes. SetUp has cleared the earlier answer, so isAvailable below
    // compiles this text.
    gpu::replaceShaderSourceForTests("#ifdef MORVEL_FRAGMENT\nvoid drawLayer() { not glsl }\n#endif\n");
    EXPECT_FALSE(GpuCompositor::isAvailable());
    test::FakeMedia media;
    AnyCompositor front(media, true);
    EXPECT_EQ(front.gpu(), nullptr);
    ASSERT_NE(front.cpu(), nullptr);
    GpuCompositor direct(media);
    EXPECT_FALSE(direct.isReady());
    EXPECT_FALSE(direct.lastError().isEmpty());
    // rfind from position 0 finds the word only at the very start, so npos means that the message
    // does not begin with it.
    EXPECT_EQ(direct.lastError().toStdString().rfind("pipeline", 0), std::string::npos)
        << "the compiler's log, not a pipeline's: " << direct.lastError().toStdString();
}

TEST_F(Front, AMissingFunctionFailsItsPipelineAndTheCompositorRendersNothing) {
    REQUIRE_GPU();
    std::string source = gpu::shaderSource();
    const std::size_t at = source.find("void lut3d()");
    // If the shader no longer spells the function this way, the test stops here instead of passing
    // an unchanged source on.
    ASSERT_NE(at, std::string::npos);
    // 12 is the length of "void lut3d()". The renamed function still compiles, so the failure
    // comes later, when the pipeline looks for its function by name.
    source.replace(at, 12, "void lut3dX()");
    gpu::replaceShaderSourceForTests(source);
    test::FakeMedia media;
    GpuCompositor compositor(media);
    EXPECT_FALSE(compositor.isReady());
    // Position 0 means that the message starts with the name of the pipeline that failed.
    EXPECT_EQ(compositor.lastError().toStdString().rfind("pipeline lut3d: ", 0), 0u)
        << compositor.lastError().toStdString();
    Sequence s = test::sequenceOf(32, 18);
    EXPECT_TRUE(compositor.render(s, 0, 32, 18).isNull());
    EXPECT_EQ(compositor.renderTexture(s, 0, 32, 18), nullptr);
}

TEST_F(Front, TwoThreadsProbingAtOnceCompileOnce) {
    REQUIRE_GPU();
    // The count runs on through the whole process, so the test looks at the difference.
    const int before = shaderCompileCount();
    bool answers[2] = {false, false};
    // Each thread writes its own element, and both are joined before the answers are read.
    std::thread a([&] { answers[0] = GpuCompositor::isAvailable(); });
    std::thread b([&] { answers[1] = GpuCompositor::isAvailable(); });
    a.join();
    b.join();
    EXPECT_TRUE(answers[0]);
    EXPECT_TRUE(answers[1]);
    // One thread compiles and the other takes its answer. If SetUp had not forgotten the earlier
    // probe, the difference could be 0.
    EXPECT_EQ(shaderCompileCount() - before, 1);
    EXPECT_TRUE(GpuCompositor::isAvailable());
    // A later call is answered from the probe already made.
    EXPECT_EQ(shaderCompileCount() - before, 1);
}

// The probe as a child process sees it, with the switch the parent gave: what the front chose,
// and (in the parent) what the log says.
TEST(FrontProbe, ReportsTheChoice) {
    // Set by the parent test below; without it this is an ordinary run, which has nothing to
    // report.
    const char* logFile = std::getenv("ARDEL_FRONT_PROBE_LOG");
    if (logFile == nullptr)
        GTEST_SKIP() << "run by Front.ASoftwareDeviceCountsAsNoGpuUnlessTheSwitchSaysSo";
    // Started before the first probe, so that what the probe logs lands in the file.
    log::start(morvel::File(logFile));
    test::FakeMedia media;
    AnyCompositor front(media, true);
    // The parent searches the output for this text, so the wording and the order of the two
    // numbers must stay in step with its table.
    std::printf("probe %d %d\n", int(GpuCompositor::isAvailable()), int(front.gpu() != nullptr));
    log::stop();
}

// Without a GPU, EGL finds Mesa's software rasteriser, slower than the CPU compositor.
TEST_F(Front, ASoftwareDeviceCountsAsNoGpuUnlessTheSwitchSaysSo) {
    REQUIRE_GPU();
    // On graphics hardware the switch would make no difference to the choice.
    if (!morvel::metal::Device::getShared()->isSoftware())
        GTEST_SKIP() << "the device is graphics hardware: " << GpuCompositor::deviceName().toStdString();
    struct Case {
        const char* value;
        const char* chose;
        const char* logged;
    };
    // The same device both times: with 0 the probe turns it down and the front takes the CPU, with
    // 1 both accept it.
    const Case cases[] = {
        {"0", "probe 0 0", "rasterises in software (MORVEL_SOFTWARE_GPU=1 counts it); the CPU compositor renders"},
        {"1", "probe 1 1", "GPU compositing: on llvmpipe"},
    };
    // The path of the running test program, which is started again as a child so that the switch
    // is in its environment from the beginning.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const Case& c : cases) {
        // A new folder for each case, so that one child's log cannot satisfy the other's check.
        ardel::test::TempDir dir;
        const std::string logFile = (dir / "probe.log").string();
        const auto child =
            ardel::test::run({"/usr/bin/env", std::string("MORVEL_SOFTWARE_GPU=") + c.value,
                              "ARDEL_FRONT_PROBE_LOG=" + logFile, self, "--gtest_filter=FrontProbe.ReportsTheChoice"});
        EXPECT_NE(child.output.find(c.chose), std::string::npos) << c.value << ": " << child.output;
        const std::string logged = ardel::test::readFile(logFile);
        EXPECT_NE(logged.find(c.logged), std::string::npos) << c.value << ": " << logged;
    }
}

}  // namespace
}  // namespace ardel
