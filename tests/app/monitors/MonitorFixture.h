#pragma once
// What the monitors' headless tests share: an Editor without display, GPU or sound device on a
// fake clock, a project holding one ffmpeg movie on V1, the message loop pumped until the frame
// worker's results are in, and pictures judged by ImageMagick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "app/editor/Editor.h"
#include "app/render/worker/FrameWorker.h"
#include "framework/graphics/image/Image.h"
#include "framework/system/MessageLoop.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/framework/widgets/ImageFiles.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::monitors {

// Runs the message loop until the condition holds; false after a generous failure deadline.
inline bool pumpUntil(const std::function<bool()>& done) {
    return waitUntil([&] {
        morvel::MessageLoop::getInstance().dispatchPending();
        return done();
    });
}

// The worker runs a job that waits for the gate, and this returns once it runs: every frame
// asked for meanwhile waits in the worker's slot until the gate opens.
inline void holdWorker(FrameWorker& worker, std::promise<void>& gate) {
    std::promise<void> running;
    std::future<void> started = running.get_future();
    worker.submit(
        [opened = gate.get_future().share(), &running] {
            running.set_value();
            opened.wait();
            return morvel::Image();
        },
        [](morvel::Image) {});
    started.wait();
}

// ImageMagick's count of differing pixels, or its PSNR, between two pictures written as PPM.
inline std::string compareImages(const morvel::Image& a, const morvel::Image& b, const std::string& metric,
                                 const std::string& fuzz = "0%") {
    TempDir dir;
    widgettest::writePpm(a, dir / "a.ppm");
    widgettest::writePpm(b, dir / "b.ppm");
    return run({"compare", "-metric", metric, "-fuzz", fuzz, (dir / "a.ppm").string(), (dir / "b.ppm").string(),
                "null:"},
               {}, true)
        .output;
}

class MonitorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ardel::test::editor::goHeadless(); }

    // `seconds` of ffmpeg's testsrc2 at the size and rate, placed on V1 of a new project.
    void makeProject(const std::string& size, int rate, double seconds) {
        movie = scratch / "t.mp4";
        const auto made = run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc2=s=" + size + ":r=" + std::to_string(rate), "-t", std::to_string(seconds),
                               "-pix_fmt", "yuv420p", movie.string()});
        ASSERT_EQ(made.exitCode, 0) << made.output;
        ASSERT_TRUE(editor.importFiles({morvel::String(movie.string())}).empty());
        editor.placeMedia(editor.sourceMedia, -1.0, -1.0, 0, 0, 0, false, false, false);
        ASSERT_EQ(editor.saveProject(morvel::String((scratch / "project.ardel").string())), "");
    }

    double clockSeconds = 0.0;
    TempDir scratch;
    std::filesystem::path movie;
    Editor editor{[this] { return clockSeconds; }};
};

}  // namespace ardel::test::monitors
