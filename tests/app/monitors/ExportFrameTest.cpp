// Export Frame through a fake zenity first on PATH: the suggested name, the file judged by
// pngcheck, identify and ffmpeg, no overlay but the masks' effect in it, and the failures (an
// unwritable folder, a name too long, a full disk, a cancelled chooser).
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "app/model/values/EffectParams.h"
#include "app/monitors/ProgramMonitor.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "tests/app/monitors/MonitorFixture.h"
#include "tests/framework/metal/MetalTestSupport.h"

namespace ardel {
namespace {

namespace fs = std::filesystem;
using test::monitors::MonitorTest;

// The message box, shown modally inside the monitor that has no window.
morvel::AlertWindow* shownAlert() {
    return dynamic_cast<morvel::AlertWindow*>(morvel::Component::getCurrentlyModalComponent());
}

class ExportFrameTest : public MonitorTest {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        oldPath = path != nullptr ? path : "";
        fs::create_directories(bin / "bin");
        fs::copy_file(test::testScript("framework/gui/x11/fake_zenity.py"), bin / "bin" / "zenity");
        ::setenv("PATH", ((bin / "bin").string() + ":" + oldPath).c_str(), 1);
        ::setenv("FAKE_ZENITY_LOG", (bin / "argv").c_str(), 1);
        answer("", 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        for (const char* name : {"FAKE_ZENITY_LOG", "FAKE_ZENITY_OUT", "FAKE_ZENITY_EXIT"})
            ::unsetenv(name);
        while (morvel::AlertWindow* alert = shownAlert())
            delete alert;
    }
    void answer(const fs::path& chosen, int exitCode) {
        ::setenv("FAKE_ZENITY_OUT", (chosen.string() + "\n").c_str(), 1);
        ::setenv("FAKE_ZENITY_EXIT", std::to_string(exitCode).c_str(), 1);
    }
    // The name zenity was given to suggest, in the project's folder where the panel opens.
    std::string suggested() const {
        const std::string argv = test::readFile(bin / "argv");
        const std::string key = "--filename=" + editor.projectFolder().getFullPathName().toStdString() + "/";
        const auto at = argv.find(key);
        return at == std::string::npos ? std::string("<not in the project's folder>")
                                       : argv.substr(at + key.size(), argv.find('\0', at) - at - key.size());
    }
    std::unique_ptr<ProgramMonitor> monitorAt(std::int64_t frame) {
        editor.edit("Name", [](Sequence& s) { s.name = "Main"; });
        editor.setPlayhead(frame);
        auto monitor = std::make_unique<ProgramMonitor>(editor);
        monitor->setSize(972, 640);
        return monitor;
    }
    std::string alertText() {
        morvel::AlertWindow* alert = shownAlert();
        return alert == nullptr ? std::string() : (alert->getTitle() + ": " + alert->getMessage()).toStdString();
    }

    test::TempDir bin;
    std::string oldPath;
};

TEST_F(ExportFrameTest, TheFrameAtFullSizeWithTheMasksButNoOverlay) {
    makeProject("1920x1080", 25, 5.0);
    auto monitor = monitorAt(112);
    monitor->qualityBox.setSelectedId(3, morvel::noNotification);  // "1/4"
    monitor->zoomBox.setSelectedItemIndex(1, morvel::noNotification);
    const std::int32_t clipId = editor.sequence.video[0].clips.at(0).id;
    editor.select({clipId}, false);
    ASSERT_GE(editor.addMask(clipId, 0, {}, -1), 0);
    monitor->setSafeMargins(true);
    const std::size_t steps = editor.undoStack.size();

    answer(scratch / "frame", 0);  // no extension: the save panel adds ".png"
    monitor->exportFrame();
    EXPECT_EQ(suggested(), "Main 00:00:04:12.png");
    const fs::path file = scratch / "frame.png";
    ASSERT_TRUE(fs::exists(file)) << alertText();
    EXPECT_EQ(alertText(), "");
    EXPECT_EQ(editor.undoStack.size(), steps);
    const auto png = test::run({"pngcheck", file.string()});
    EXPECT_EQ(png.exitCode, 0) << png.output;
    EXPECT_EQ(test::run({"identify", "-format", "%w %h", file.string()}).output, "1920 1080");

    // The picture is the high-quality render of the masked frame, with nothing drawn over it.
    const morvel::Image written = morvel::ImageFileFormat::loadFrom(morvel::File(morvel::String(file.string())));
    AnyCompositor oracle(editor.mediaPool, false);
    const morvel::Image masked = oracle.render(*editor.snapshot(), 112, 1920, 1080, Compositor::Options::kHighQuality);
    EXPECT_EQ(test::monitors::compareImages(written, masked, "AE"), "0");
    Sequence unmasked = *editor.snapshot();
    unmasked.video[0].clips[0].effects.pop_back();
    EXPECT_NE(test::monitors::compareImages(
                  written, oracle.render(unmasked, 112, 1920, 1080, Compositor::Options::kHighQuality), "AE"),
              "0");
    // ffmpeg's own frame of the movie, without the mask: judged outside the masked-out corners.
    const auto decoded =
        test::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", "4.48", "-i", movie.string(), "-frames:v", "1",
                   "-vf", "scale=in_color_matrix=bt709", (scratch / "ff.png").string()});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
    const auto psnr =
        test::run({"compare", "-metric", "PSNR", "(", file.string(), "-gravity", "center", "-crop", "400x300+0+0", ")",
                   "(", (scratch / "ff.png").string(), "-gravity", "center", "-crop", "400x300+0+0", ")", "null:"},
                  {}, true);
    EXPECT_GE(std::stod(psnr.output), 30.0) << psnr.output;
}

TEST_F(ExportFrameTest, FailuresAreReportedAndLeaveNoFile) {
    makeProject("320x180", 25, 1.0);
    auto monitor = monitorAt(3);

    answer(scratch / "ignored.png", 1);  // cancelled
    monitor->exportFrame();
    EXPECT_EQ(alertText(), "");
    EXPECT_FALSE(fs::exists(scratch / "ignored.png"));

    // A folder no one may create files in, not even root (which the tests may run as).
    const fs::path locked = "/proc";
    const fs::path longName = scratch / (std::string(300, 'n') + ".png");
    const struct {
        const char* name;
        fs::path path;
        bool fullDisk;
    } cases[] = {
        {"an unwritable folder", locked / "f.png", false},
        {"a name of 300 bytes", longName, false},
        {"a full disk", scratch / "full" / "f.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(scratch / "full");
        answer(c.path, 0);
        rlimit old{};
        if (c.fullDisk) {
            // Writes past 4 KiB (more than the chooser writes, less than the picture) fail as on a full disk (EFBIG) instead of raising SIGXFSZ.
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        monitor->exportFrame();
        if (c.fullDisk)
            setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(alertText(), "Export Frame: Could not write the file: " + c.path.string());
        while (morvel::AlertWindow* alert = shownAlert())
            delete alert;
        EXPECT_TRUE(fs::is_empty(scratch / "full"));
        std::error_code error;
        EXPECT_FALSE(fs::exists(c.path, error));
        for (const auto& entry : fs::directory_iterator(scratch.path()))
            EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }

    // A name from a project or an MCP client suggests one file-name component.
    editor.edit("Name", [](Sequence& s) { s.name = "a/../b"; });
    answer({}, 1);
    monitor->exportFrame();
    EXPECT_EQ(suggested().find('/'), std::string::npos) << suggested();
    EXPECT_EQ(suggested().rfind("..", 0), std::string::npos) << suggested();
}

}  // namespace
}  // namespace ardel
