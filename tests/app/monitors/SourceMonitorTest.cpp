// The source monitor without display or GPU: stills, sounds, decoded frames, the drag's
// description, one decoder for a whole scrub, and the sends to the timeline as Editor steps.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/monitors/SourceMonitor.h"
#include "framework/core/JSON.h"
#include "framework/graphics/raster/Graphics.h"
#include "tests/app/monitors/MonitorFixture.h"
#include "tests/app/ui/CommandRecorder.h"

namespace ardel {
namespace {

using test::monitors::MonitorTest;
using test::monitors::pumpUntil;

// The cases drive a SourceMonitor directly against the fixture's editor: they import or make
// media, open an item with openInSource, then read the monitor's own fields or a picture painted
// into memory. Whatever the worker produces arrives through pumpUntil, so a check placed right
// after a call without pumping asserts that the result was there synchronously. Expected values
// for the drag's JSON and the waveform come from Python, independently of the code under test.
class SourceMonitorTest : public MonitorTest {
protected:
    // Generates the file with ffmpeg in the scratch directory, then imports it. A non-zero
    // editor.sourceMedia takes precedence over the pool's last entry, so the id belongs to the new
    // file only while no other item is open in the source.
    std::int32_t import(const std::vector<std::string>& ffmpegInput, const std::string& name) {
        const auto file = scratch / name;
        std::vector<std::string> command{"ffmpeg", "-nostdin", "-v", "error", "-y"};
        command.insert(command.end(), ffmpegInput.begin(), ffmpegInput.end());
        command.push_back(file.string());
        EXPECT_EQ(test::run(command).exitCode, 0);
        EXPECT_TRUE(editor.importFiles({morvel::String(file.string())}).empty());
        return editor.sourceMedia != 0 ? editor.sourceMedia : editor.mediaPool.all().back().id;
    }
    morvel::Image painted(SourceMonitor& monitor) {
        morvel::Image picture(morvel::Image::ARGB, monitor.getWidth(), monitor.getHeight(), true);
        morvel::Graphics g(picture);
        monitor.paint(g);
        return picture;
    }
};

TEST_F(SourceMonitorTest, AStillShowsAtOnceAndWithoutAnItemTheHintShows) {
    SourceMonitor monitor(editor);
    monitor.setSize(652, 460);
    // With nothing open the duration is one frame, not zero.
    EXPECT_EQ(monitor.durationFrames(), 1.0);
    const morvel::Image empty = painted(monitor);
    const auto area = monitor.getVideoArea();
    int hintPixels = 0;  // the centred hint's grey text in the middle band of the black picture area
    // One row of pixels is enough, since the hint's text crosses the vertical centre; pure opaque
    // black counts as background.
    for (int x = area.x; x < area.getRight(); ++x)
        hintPixels += empty.getPixelAt(x, area.getCentre().y).getARGB() != 0xff000000u ? 1 : 0;
    EXPECT_GT(hintPixels, 0);

    const std::int32_t id = import({"-f", "lavfi", "-i", "testsrc2=s=320x240", "-frames:v", "1"}, "still.png");
    editor.openInSource(id);
    // Nothing is pumped between opening and these checks, so the still must be set inside
    // openInSource itself.
    EXPECT_FALSE(monitor.image.isNull());  // no job
    EXPECT_FALSE(monitor.worker.busy());
    EXPECT_EQ(monitor.durationFrames(), editor.stillSeconds * monitor.fps());
}

TEST_F(SourceMonitorTest, AMovieDecodesThroughOneReaderForAWholeScrub) {
    makeProject("320x180", 25, 2.0);
    SourceMonitor monitor(editor);
    monitor.setSize(652, 460);
    editor.openInSource(editor.mediaPool.all().front().id);
    // The last step goes backwards, from 1.0 to 0.1 s, so seeking back must not reopen the file
    // either. Waiting for the worker after each position lets its job end before the next is set.
    for (double t : {0.2, 0.4, 0.6, 1.0, 0.1}) {
        editor.setSourcePosition(t);
        ASSERT_TRUE(pumpUntil([&] { return !monitor.worker.busy(); }));
    }
    // An idle worker does not mean that its picture has been delivered, hence a second wait.
    ASSERT_TRUE(pumpUntil([&] { return !monitor.image.isNull(); }));
    EXPECT_EQ(monitor.reader->opens, 1);
    // The render size exceeds the 652-pixel monitor, so it is not taken from the component's size.
    EXPECT_EQ(monitor.renderSize(), (std::pair<int, int>{1280, 720}));

    // The drag's description, judged by Python's json: keys in this order.
    const std::string json = morvel::JSON::toString(monitor.dragDescription()).toStdString();
    // object_pairs_hook=list turns the object into a list of pairs, which keeps the key order in
    // the printed text.
    const auto judged =
        test::runPython("import json,sys; d=json.loads(sys.argv[1], object_pairs_hook=list); print(d)", {json});
    EXPECT_EQ(judged.output,
              "[('type', 'media'), ('id', " + std::to_string(editor.sourceMedia) + "), ('fromSource', True)]\n");
}

// The nine buttons are the commands of keys, on the source, their tooltips naming the keys.
TEST_F(SourceMonitorTest, TheButtonsRunTheirCommandsOnTheSource) {
    SourceMonitor monitor(editor);
    test::CommandRecorder recorder;
    monitor.useCommands(recorder.commands());
    const std::pair<const char*, const char*> commands[] = {{"markIn", "Mark In (I)"},
                                                            {"markOut", "Mark Out (O)"},
                                                            {"goToIn", "Go to In (Shift+I)"},
                                                            {"stepBack", "Step Back 1 Frame (Left)"},
                                                            {"play", "Play-Stop Toggle (Space)"},
                                                            {"stepFwd", "Step Forward 1 Frame (Right)"},
                                                            {"goToOut", "Go to Out (Shift+O)"},
                                                            {"insert", "Insert (,)"},
                                                            {"overwrite", "Overwrite (.)"}};
    // Fatal, because the loop below indexes the buttons by the table's length.
    ASSERT_EQ(monitor.buttons.size(), std::size(commands));
    std::vector<test::Ran> ran;
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        EXPECT_EQ(monitor.buttons[i]->getTooltip(), commands[i].second);
        monitor.buttons[i]->click();
        ran.emplace_back(commands[i].first, CommandScope::source);
    }
    // Compares the whole sequence, so a missing, extra or misordered command fails, as does one
    // with another scope.
    EXPECT_EQ(recorder.taken(), ran);
}

TEST_F(SourceMonitorTest, ASoundShowsItsWaveformAsPythonReadsItsPeaks) {
    SourceMonitor monitor(editor);
    monitor.setSize(532, 330);  // video area 520 × 240: 500 columns of a 200-pixel wave
    // The 3 Hz factor swells and fades the 220 Hz tone, so column heights differ; the peak stays
    // within 0.9 of full scale.
    const std::int32_t id =
        import({"-f", "lavfi", "-i", "aevalsrc=0.9*sin(2*PI*3*t)*sin(2*PI*220*t):s=48000:d=2", "-ac", "1"}, "tone.wav");
    editor.openInSource(id);
    // The waveform needs the pool's peaks, which are not ready when openInSource returns.
    ASSERT_TRUE(pumpUntil([&] {
        const auto sound = editor.mediaPool.audio(id);
        return sound != nullptr && !sound->peakMax.empty();
    }));
    EXPECT_FALSE(monitor.view.isVisible());
    const morvel::Image picture = painted(monitor);
    const auto area = monitor.getVideoArea();
    // The wave is inset 10 px at each side and 20 px above and below: 520 × 240 gives n = 500 and
    // f = 200, with the middle 120 px below the area's top. The file's 96000 samples make 375
    // blocks, 0.75 per column, so column 5 covers block 3 alone.
    const int n = area.width - 20, left = area.x + 10;
    const float f = float(area.height - 40), top = float(area.y) + 20.0f, middle = top + f / 2.0f;
    // Python's top of each column: the largest sample of its 256-frame blocks.
    const auto peaks = test::runPython(R"(
import sys, wave, struct
w = wave.open(sys.argv[1]); n = int(sys.argv[2])
frames = w.readframes(w.getnframes()); count = len(frames) // 2
samples = struct.unpack('<%dh' % count, frames)
blocks = [max(samples[i:i+256]) / 32768.0 for i in range(0, count, 256)]
v = len(blocks) / n
for c in range(n):
    i0 = int(v * c); i1 = max(int(v * (c + 1)), i0 + 1)
    print(max([0.0] + blocks[i0:min(i1, len(blocks))]))
)",
                                       {(scratch / "tone.wav").string(), std::to_string(n)});
    // One value is read for every column, even the skipped ones, to keep the stream in step with
    // c.
    std::istringstream lines(peaks.output);
    int compared = 0;
    for (int c = 0; c < n; ++c) {
        double a = 0.0;
        lines >> a;
        if (c % 25 != 5)
            continue;
        // The scan stops at the middle line, so a silent column yields the middle, which is also
        // what a = 0 expects. A peak of 0.9 would be met 90 px above it.
        int y = area.y;  // the first waveform pixel of the column from the top
        while (y < int(middle) &&
               picture.getPixelAt(left + c, y).getARGB() != theme::audioClip.brighter(0.3f).getARGB())
            ++y;
        EXPECT_NEAR(y, middle - a * f / 2.0, 1.0) << "column " << c;
        ++compared;
    }
    // Columns 5, 30, up to 480 make 20; a plot of another width could change the count and fail
    // here.
    EXPECT_EQ(compared, 20);
}

}  // namespace
}  // namespace ardel
