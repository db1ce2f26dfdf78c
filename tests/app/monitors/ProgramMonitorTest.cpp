// The program monitor's frame path without display or GPU: the delivered picture against the
// compositor's render of the same frame and size (and ffmpeg's own frame), the render cache,
// coalesced requests, the two-up producer, the playback statistics in the application log,
// the buttons, and bad input.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <regex>

#include "app/base/Log.h"
#include "app/monitors/ProgramMonitor.h"
#include "app/render/worker/FrameFingerprint.h"
#include "tests/app/monitors/MonitorFixture.h"
#include "tests/app/ui/CommandRecorder.h"
#include "tests/framework/metal/MetalTestSupport.h"

namespace ardel {
namespace {

using test::monitors::compareImages;
using test::monitors::holdWorker;
using test::monitors::MonitorTest;
using test::monitors::pumpUntil;

constexpr Compositor::Options kPreview{Compositor::Options::kPreview};

class ProgramMonitorTest : public MonitorTest {
protected:
    // A monitor whose video area is 960 × 550: "Fit" gives a 960 × 540 picture of a 16:9 sequence.
    std::unique_ptr<ProgramMonitor> makeMonitor(int quality = 2) {
        auto monitor = std::make_unique<ProgramMonitor>(editor);
        monitor->qualityBox.setSelectedId(quality, morvel::noNotification);
        monitor->setSize(972, 640);
        return monitor;
    }
    bool frameArrives(ProgramMonitor& monitor, std::int64_t frame) {
        return pumpUntil([&] { return monitor.lastFrame == frame && !monitor.image.isNull(); });
    }
};

TEST_F(ProgramMonitorTest, ThePictureIsTheCompositorsFrameOfTheSameTimeAndSize) {
    makeProject("1920x1080", 25, 5.0);
    auto monitor = makeMonitor();
    EXPECT_EQ(monitor->renderSize(), (std::pair<int, int>{960, 540}));  // "1/2": once the 960 × 540 rectangle
    editor.setPlayhead(50);
    ASSERT_TRUE(frameArrives(*monitor, 50));
    const morvel::Image shown = monitor->image;
    AnyCompositor oracle(editor.mediaPool, false);
    const morvel::Image expected = oracle.render(*editor.snapshot(), 50, 960, 540, kPreview);
    EXPECT_TRUE(metaltest::sameBytes(shown, expected));

    test::TempDir dir;
    // The readers take untagged HD video as BT.709, where ffmpeg's own default is BT.601.
    const auto ffmpeg =
        test::run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", "2", "-i", movie.string(), "-frames:v", "1", "-vf",
                   "scale=960:540:in_color_matrix=bt709", (dir / "f.ppm").string()});
    ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.output;
    widgettest::writePpm(shown, dir / "m.ppm");
    const auto psnr = test::run(
        {"compare", "-metric", "PSNR", (dir / "m.ppm").string(), (dir / "f.ppm").string(), "null:"}, {}, true);
    EXPECT_GE(std::stod(psnr.output), 30.0) << psnr.output;
}

TEST_F(ProgramMonitorTest, ACachedFrameShowsWithoutARender) {
    makeProject("320x180", 25, 2.0);
    auto monitor = makeMonitor();
    ASSERT_TRUE(frameArrives(*monitor, 0));
    morvel::Image cached(morvel::Image::ARGB, 320, 180, true);
    cached.clear({0, 0, 320, 180}, morvel::Colour(0xff3060c0u));
    const std::uint64_t key = editor.frameKey(10);
    ASSERT_NE(key, 0u);
    ASSERT_TRUE(editor.previewCache()->store(key, cached));
    monitor->stats->renders = 0;
    editor.setPlayhead(10);
    ASSERT_TRUE(frameArrives(*monitor, 10));
    EXPECT_EQ(monitor->cacheHits, 1);
    EXPECT_EQ(monitor->stats->renders.load(), 0);
    EXPECT_TRUE(metaltest::sameBytes(monitor->image, editor.previewCache()->load(key)));
}

// The message thread hands every request over and returns; the single slot keeps only the newest.
TEST_F(ProgramMonitorTest, AHundredRequestsRenderAtMostTwoFrames) {
    makeProject("320x180", 25, 2.0);
    auto monitor = makeMonitor();
    ASSERT_TRUE(frameArrives(*monitor, 0));
    ASSERT_TRUE(pumpUntil([&] { return !monitor->worker.busy(); }));
    monitor->stats->renders = 0;
    std::promise<void> gate;
    holdWorker(monitor->worker, gate);  // every request below lands in the one pending slot
    for (int i = 0; i < 100; ++i)
        monitor->requestFrame();
    gate.set_value();
    ASSERT_TRUE(pumpUntil([&] { return !monitor->worker.busy(); }));
    EXPECT_GE(monitor->stats->renders.load(), 1);
    EXPECT_LE(monitor->stats->renders.load(), 2);
}

// Every edit asks for a frame; the copy of every sequence is made only for a sequence that
// nests another, the one case whose picture looks the others up.
TEST_F(ProgramMonitorTest, AnEditCopiesTheOtherSequencesOnlyForANest) {
    makeProject("320x180", 25, 2.0);
    Sequence other = Sequence::makeDefault();
    other.id = 9;
    editor.sequences.push_back(other);
    auto monitor = makeMonitor();
    ASSERT_TRUE(frameArrives(*monitor, 0));
    editor.edit("Move", [](Sequence& s) { s.video[0].clips[0].start += 1; });
    EXPECT_EQ(editor.libraryCache, nullptr);
    editor.edit("Nest", [](Sequence& s) {
        Clip nest;
        nest.id = 900;
        nest.kind = ClipKind::nest;
        nest.sequence = 9;
        nest.start = 200;
        nest.dur = 10;
        s.video[0].clips.push_back(nest);
    });
    ASSERT_NE(editor.libraryCache, nullptr);
    EXPECT_EQ(editor.libraryCache->count(9), 1u);
}

TEST_F(ProgramMonitorTest, TheTwoUpPictureShowsBothFramesAroundTheDivider) {
    makeProject("320x180", 25, 2.0);
    auto monitor = makeMonitor();
    ASSERT_TRUE(frameArrives(*monitor, 0));
    editor.trimView = {true, -1, 25};
    monitor->trimViewChanged();
    // A single frame asked for before may still arrive first: wait for the picture with a divider.
    ASSERT_TRUE(pumpUntil([&] {
        const morvel::Image& p = monitor->image;
        return !p.isNull() && p.getPixelAt(p.getWidth() / 2 - 1, p.getHeight() / 2).getARGB() == 0xff2d8cebu;
    }));
    const morvel::Image& picture = monitor->image;
    const int w = picture.getWidth() / 2, h = picture.getHeight() / 2, y0 = (picture.getHeight() - h) / 2;
    EXPECT_EQ(picture.getWidth(), 320);  // twice the rectangle, cut to the sequence's width
    EXPECT_EQ(picture.getPixelAt(w - 1, y0 + h / 2).getARGB(), 0xff2d8cebu);
    EXPECT_EQ(picture.getPixelAt(w, y0 + h / 2).getARGB(), 0xff2d8cebu);
    EXPECT_EQ(picture.getPixelAt(w / 2, y0 + h / 2).getARGB(), 0xff000000u);  // A = -1: the left half stays black
    EXPECT_NE(picture.getPixelAt(w + w / 2, y0 + h / 4).getARGB(), 0xff000000u);

    // While playing, the comparison view is ignored: single frames are rendered.
    editor.trimView = {};
    editor.comparisonView = true;
    editor.referenceFrame = 5;
    editor.togglePlay();
    ASSERT_TRUE(editor.engine.isPlaying());
    monitor->image = {};
    editor.setPlayhead(12);
    ASSERT_TRUE(frameArrives(*monitor, 12));
    EXPECT_EQ(monitor->image.getWidth(), monitor->renderSize().first);
    editor.togglePlay();
}

TEST_F(ProgramMonitorTest, PlaybackStatisticsAreCountedAndLogged) {
    makeProject("320x180", 25, 2.0);
    const auto logFile = scratch / "Ardel.log";
    log::start(morvel::File(logFile.string()));
    auto monitor = makeMonitor();
    ASSERT_TRUE(frameArrives(*monitor, 0));
    editor.togglePlay();
    ASSERT_TRUE(monitor->isProgramPlayback());
    ASSERT_TRUE(pumpUntil([&] { return monitor->lastLogTime > 0.0; }));  // the monitor heard of the start
    EXPECT_EQ(monitor->playButton->icon, theme::Icon::pause);
    clockSeconds = 3.02 / 25.0;  // the engine's clock: a jump of three frames with one shown
    ASSERT_TRUE(pumpUntil([&] { return editor.playhead == 3 && monitor->lastFrame == 3; }))
        << editor.playhead << " " << monitor->lastFrame << " " << editor.engine.position();
    EXPECT_EQ(monitor->expectedFrames, 3);
    EXPECT_EQ(monitor->shownFrames, 1);
    monitor->playheadMoved();  // told again of an unchanged playhead: one
    EXPECT_EQ(monitor->expectedFrames, 4);
    clockSeconds = 1.02 / 25.0;  // a move backwards: one
    ASSERT_TRUE(pumpUntil([&] { return editor.playhead == 1; }));
    EXPECT_EQ(monitor->expectedFrames, 5);
    editor.togglePlay();
    ASSERT_TRUE(pumpUntil([&] { return monitor->lastLogTime == 0.0; }));  // the stop line is written
    EXPECT_EQ(monitor->playButton->icon, theme::Icon::play);
    log::stop();

    std::ifstream in(logFile);
    std::string line;
    int stops = 0;
    const std::regex pattern(R"(Playback( \(stop\))?: \d+\.\d s, frame -?\d+, expected \d+ shown \d+ dropped \d+, )"
                             R"(rendered \d+ \(blank \d+\) avg \d+\.\d ms max \d+\.\d ms, \d+x\d+ (GPU|CPU), )"
                             R"(audio callbacks \+\d+$)");
    std::smatch match;
    while (std::getline(in, line))
        if (line.find("Playback") != std::string::npos) {
            EXPECT_TRUE(std::regex_search(line, match, pattern)) << line;
            stops += line.find("Playback (stop):") != std::string::npos ? 1 : 0;
            EXPECT_NE(line.find("expected 5 shown"), std::string::npos) << line;
        }
    EXPECT_EQ(stops, 1);

    // Without the log nothing is written and no stop line is pending.
    editor.togglePlay();
    ASSERT_TRUE(pumpUntil([&] { return monitor->lastLogTime > 0.0; }));
    editor.togglePlay();
    ASSERT_TRUE(pumpUntil([&] { return monitor->lastLogTime == 0.0; }));
    EXPECT_EQ(test::readFile(logFile).find("Playback (stop)"), test::readFile(logFile).rfind("Playback (stop)"));
}

TEST_F(ProgramMonitorTest, TheButtonsRunTheirCommandsOrDriveTheMonitor) {
    makeProject("320x180", 25, 2.0);
    auto monitor = makeMonitor();
    ASSERT_EQ(monitor->buttons.size(), 15u);
    // The first ten are the commands of keys, on the sequence, and their tooltips name the keys.
    test::CommandRecorder recorder;
    monitor->useCommands(recorder.commands());
    const std::pair<const char*, const char*> commands[] = {{"marker", "Add Marker (M)"},
                                                            {"markIn", "Mark In (I)"},
                                                            {"markOut", "Mark Out (O)"},
                                                            {"goToIn", "Go to In (Shift+I)"},
                                                            {"stepBack", "Step Back 1 Frame (Left)"},
                                                            {"play", "Play-Stop Toggle (Space)"},
                                                            {"stepFwd", "Step Forward 1 Frame (Right)"},
                                                            {"goToOut", "Go to Out (Shift+O)"},
                                                            {"lift", "Lift (;)"},
                                                            {"extract", "Extract (')"}};
    std::vector<test::Ran> ran;
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        EXPECT_EQ(monitor->buttons[i]->getTooltip(), commands[i].second);
        monitor->buttons[i]->click();
        ran.emplace_back(commands[i].first, CommandScope::sequence);
    }
    EXPECT_EQ(recorder.taken(), ran);
    // The export button names no key: Shift+E belongs to enabling and disabling clips.
    EXPECT_EQ(monitor->buttons[10]->getTooltip(), "Export Frame");
    auto click = [&](int number) { monitor->buttons[std::size_t(number - 1)]->click(); };
    click(13);
    EXPECT_TRUE(monitor->safeMargins);
    EXPECT_TRUE(monitor->safeMarginsButton->active);
    click(15);  // no multicam clip: the normal picture stays
    EXPECT_TRUE(monitor->multicamView);
    EXPECT_FALSE(monitor->multicamActive());
    EXPECT_EQ(recorder.taken(), std::vector<test::Ran>{});
}

// Missing media shows the offline picture; odd sequence and monitor sizes render without fault.
TEST_F(ProgramMonitorTest, BadInputStillGivesAPicture) {
    makeProject("320x180", 25, 2.0);
    std::filesystem::remove(movie);
    auto monitor = makeMonitor();
    ASSERT_TRUE(frameArrives(*monitor, 0));
    EXPECT_FALSE(monitor->image.isNull());

    for (const auto& [w, h] : {std::pair{16, 16}, std::pair{8192, 8192}}) {
        editor.modifyWithoutUndo([&](Sequence& s) {
            s.width = w;
            s.height = h;
        });
        editor.setPlayhead(editor.playhead + 1);
        ASSERT_TRUE(frameArrives(*monitor, editor.playhead)) << w;
        EXPECT_LE(monitor->image.getWidth(), std::max(w, 16)) << w;
    }
    monitor->setSize(1, 300);  // narrower than the picture's minimum: nothing is asked for
    monitor->image = {};
    editor.setPlayhead(editor.playhead + 1);
    EXPECT_FALSE(monitor->worker.busy());
    morvel::MessageLoop::getInstance().dispatchPending();
    EXPECT_TRUE(monitor->image.isNull());
}

}  // namespace
}  // namespace ardel

namespace ardel {
namespace {

// A multicam nest of `angles` tracks, each a colour matte of its own, under the playhead on V1.
class MulticamTest : public ProgramMonitorTest {
protected:
    static constexpr std::uint32_t kColours[] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffff00u, 0xff00ffffu};

    void makeMulticam(int angles) {
        Sequence nested = Sequence::makeDefault();
        nested.id = 7;
        nested.multicam = true;
        nested.width = 320;
        nested.height = 180;
        nested.video.resize(std::size_t(angles));
        for (int i = 0; i < angles; ++i) {
            Clip matte;
            matte.id = 100 + i;
            matte.kind = ClipKind::colour;
            matte.colour = kColours[i];
            matte.dur = 100;
            matte.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
            nested.video[std::size_t(i)].clips = {matte};
        }
        editor.sequences.push_back(nested);
        editor.modifyWithoutUndo([](Sequence& s) {
            s.width = 320;
            s.height = 180;
            Clip nest;
            nest.id = 1;
            nest.kind = ClipKind::nest;
            nest.sequence = 7;
            nest.angle = 0;
            nest.dur = 100;
            nest.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
            s.video[0].clips = {nest};
        });
    }
};

TEST_F(MulticamTest, TilesAreLaidOutByTheSquareRootOfTheAngles) {
    const morvel::Rectangle<float> area{0, 0, 600, 300};
    EXPECT_EQ(ProgramMonitor::angleTile(area, 1, 0), (morvel::Rectangle<float>{2, 2, 296, 296}));
    EXPECT_EQ(ProgramMonitor::angleTile(area, 5, 4), (morvel::Rectangle<float>{102, 152, 96, 146}));  // 3 × 2
    EXPECT_EQ(ProgramMonitor::angleTile(area, 5, 2), (morvel::Rectangle<float>{202, 2, 96, 146}));
}

TEST_F(MulticamTest, TheGridShowsEachAngleWithTheActiveOneMarked) {
    for (const int angles : {1, 5}) {
        editor.sequences.clear();
        makeMulticam(angles);
        auto monitor = makeMonitor();
        monitor->multicamButton->onClick();
        ASSERT_TRUE(monitor->multicamActive());
        ASSERT_TRUE(pumpUntil([&] {
            const morvel::Image& p = monitor->image;
            return !p.isNull() && p.getWidth() == 640;  // twice the 320-wide sequence at most
        })) << angles;
        const morvel::Image& grid = monitor->image;
        const morvel::Rectangle<float> whole{0, 0, float(grid.getWidth()), float(grid.getHeight())};
        for (int i = 0; i < angles; ++i) {
            const auto tile = ProgramMonitor::angleTile(whole, angles, i);
            const auto centre = tile.getCentre();
            EXPECT_EQ(grid.getPixelAt(int(centre.x), int(centre.y) + 8).getARGB(), kColours[i]) << angles << " " << i;
        }
        const auto first = ProgramMonitor::angleTile(whole, angles, 0);
        const float tw = std::min(first.height * 16.0f / 9.0f, first.width), th = tw * 9.0f / 16.0f;
        const int top = int(first.y + (first.height - th) / 2.0f);  // the outline, drawn inwards over the edge
        EXPECT_EQ(grid.getPixelAt(int(first.getCentre().x), top).getARGB(), 0xffe8c020u) << angles;  // paused
        // The program half shows the active angle.
        EXPECT_EQ(grid.getPixelAt(grid.getWidth() * 3 / 4, grid.getHeight() / 2).getARGB(), kColours[0]) << angles;
        const int x = int(first.getCentre().x);
        editor.togglePlay();
        ASSERT_TRUE(editor.engine.isPlaying());
        monitor->requestFrame();
        EXPECT_TRUE(pumpUntil([&] { return monitor->image.getPixelAt(x, top).getARGB() == 0xffe03030u; })) << angles;
        editor.stopPlayback();
        ASSERT_TRUE(pumpUntil([&] { return !monitor->worker.busy(); }));
    }
}

}  // namespace
}  // namespace ardel
