// Scene edit detection: signatures against numpy, the cut rule on picture sequences, the scan
// of a reader, and a movie with hard cuts and a cross-fade against ffmpeg's scdet.
#include "app/analysis/SceneDetector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/analysis/AnalysisTestSupport.h"

namespace ardel {
namespace {

using morvel::Image;

constexpr int kW = kSceneFrameWidth, kH = kSceneFrameHeight;
constexpr std::uint32_t kBlack = 0xff000000, kWhite = 0xffffffff;

// Black with the first `columns` of the 16 grid columns white: each column moves 1/16 of
// the pixels, so one scores 0.1125 against black and two 0.225.
Image striped(int columns) {
    Image image = test::filledImage(kW, kH, kBlack);
    const auto bd = image.getBitmapData();
    for (int y = 0; y < kH; ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y)), columns * kW / 16, kWhite);
    return image;
}

// B black, W white, S one white column, T two, R white as an RGB picture (not measured),
// N no picture.
Image picture(char c) {
    switch (c) {
        case 'B':
            return test::filledImage(kW, kH, kBlack);
        case 'W':
            return test::filledImage(kW, kH, kWhite);
        case 'S':
            return striped(1);
        case 'T':
            return striped(2);
        case 'R':
            return test::filledImage(kW, kH, kWhite).convertedToFormat(Image::RGB);
        default:
            return {};
    }
}

std::vector<Image> pictures(const std::string& letters) {
    std::vector<Image> out;
    for (char c : letters)
        out.push_back(picture(c));
    return out;
}

TEST(SceneSignature, MatchesNumpyOnAnOddSizedPicture) {
    ASSERT_TRUE(test::havePythonModules({"numpy"}));
    // Sizes that 16 and 9 do not divide, so that cells differ in size.
    constexpr int w = 97, h = 53;
    Image image(Image::ARGB, w, h, false);
    const auto bd = image.getBitmapData();
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y))[x] = 0xff000000u | (seed >> 8);
        }
    const auto r = test::runPythonScript("app/analysis/scene_signature.py", {std::to_string(w), std::to_string(h)},
                                         test::pixelBytes(image));
    ASSERT_EQ(r.exitCode, 0);
    std::istringstream numbers(r.output);
    const SceneDetector::Signature s = SceneDetector::signatureOf(image);
    for (std::size_t i = 0; i < s.histogram.size(); ++i) {
        double expected = -1;
        numbers >> expected;
        EXPECT_FLOAT_EQ(s.histogram[i], float(expected)) << "bin " << i;
    }
    for (std::size_t i = 0; i < s.grid.size(); ++i) {
        int expected = -1;
        numbers >> expected;
        EXPECT_EQ(int(s.grid[i]), expected) << "cell " << i;
    }
}

TEST(SceneSignature, Differences) {
    const auto sig = [](char c) { return SceneDetector::signatureOf(picture(c)); };
    Image swapped = test::filledImage(kW, kH, kWhite);
    const auto bd = swapped.getBitmapData();
    for (int y = 0; y < kH; ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(bd.getLinePointer(y)), kW / 2, kBlack);
    Image halves = test::filledImage(kW, kH, kBlack);
    const auto hd = halves.getBitmapData();
    for (int y = 0; y < kH; ++y)
        std::fill_n(reinterpret_cast<std::uint32_t*>(hd.getLinePointer(y)), kW / 2, kWhite);
    struct Case {
        const char* what;
        SceneDetector::Signature a, b;
        double score;
    };
    const Case cases[] = {
        {"the same picture", sig('T'), sig('T'), 0},
        {"black against white", sig('B'), sig('W'), 1},
        {"an unmeasured picture against black (histograms only)", sig('R'), sig('B'), 0.3},
        {"an unmeasured picture against white", sig('R'), sig('W'), 0.7},
        // Same histograms, every cell moved by the full range: the grid term alone.
        {"halves swapped", SceneDetector::signatureOf(swapped), SceneDetector::signatureOf(halves), 0.4},
        {"one of 16 columns", sig('B'), sig('S'), 0.1125},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(SceneDetector::difference(c.a, c.b), c.score, 1e-6) << c.what;
        EXPECT_NEAR(SceneDetector::difference(c.b, c.a), c.score, 1e-6) << c.what;
    }
    const SceneDetector::Signature zero = sig('R');
    for (float bin : zero.histogram)
        EXPECT_EQ(bin, 0.0f);
    for (std::uint8_t cell : zero.grid)
        EXPECT_EQ(cell, 0);
}

TEST(SceneDetector, CutRule) {
    struct Case {
        const char* what;
        std::string letters;
        std::vector<int> cuts;
    };
    const Case cases[] = {
        {"a fresh detector cuts at once", "BW", {1}},
        {"a change below the threshold", "BS", {}},
        {"a change above the threshold", "BT", {1}},
        {"a second cut three pictures later is held back", "BBWWWBBBBB", {2}},
        {"a second cut five pictures later is held back", "BBWWWWWBBB", {2}},
        {"a second cut six pictures later", "BBWWWWWWBB", {2, 8}},
        {"flicker after the first change is no cut", "BWBWBWBWBWBW", {1}},
        {"a step within 3 x median + 0.08 of busy pictures", "BSBSBSBT", {}},
        {"a step well above the busy median", "BSBSBSBW", {7}},
        {"an unmeasured picture counts as black", "BBBBR", {4}},
    };
    for (const Case& c : cases) {
        SceneDetector detector;
        std::vector<int> cuts;
        for (std::size_t i = 0; i < c.letters.size(); ++i)
            if (detector.push(picture(c.letters[i])))
                cuts.push_back(int(i));
        EXPECT_EQ(cuts, c.cuts) << c.what;
    }
}

// Pictures at 30 a second behind a reader whose information gives no frame rate.
class RatelessReader : public morvel::VideoReader {
public:
    explicit RatelessReader(std::vector<Image> frames) : frames_(std::move(frames)) {
        info.duration = double(frames_.size()) / 30;
    }
    Image frameAt(double t, int, int) override {
        const auto i = std::size_t(t * 30);
        return t >= 0 && i < frames_.size() ? frames_[i] : Image();
    }
    Image thumbnailAt(double t, int w, int h) override { return frameAt(t, w, h); }

private:
    std::vector<Image> frames_;
};

std::unique_ptr<morvel::VideoReader> memory(const std::string& letters, double fps = 25) {
    return std::make_unique<test::MemoryVideoReader>(pictures(letters), fps);
}

TEST(DetectScenes, ScansTheRange) {
    struct Case {
        const char* what;
        std::string letters;
        double start, end;
        std::vector<double> cuts;
    };
    const std::string shots = "BBBBBBBBBBWWWWWWWWWWBBBBBBBBBB";  // cuts at frames 10 and 20
    const Case cases[] = {
        {"the whole video", shots, 0, 100, {10 / 25.0, 20 / 25.0}},
        {"a cut right after the start", "BWWWWWWW", 0, 100, {1 / 25.0}},
        {"a range that starts on a cut frame", shots, 10 / 25.0, 100, {20 / 25.0}},
        {"a range that ends before the second cut", shots, 0, 19.5 / 25, {10 / 25.0}},
        {"a negative start", shots, -3, 100, {10 / 25.0, 20 / 25.0}},
        {"an undecodable frame is skipped", "BBBBNWWW", 0, 100, {5 / 25.0}},
        {"an inverted range", shots, 0.8, 0.2, {}},
        {"a range past the end", shots, 5, 9, {}},
    };
    for (const Case& c : cases) {
        test::MemoryVideoReader::Log log;
        auto reader = std::make_unique<test::MemoryVideoReader>(pictures(c.letters), 25);
        reader->log = &log;
        EXPECT_EQ(detectScenes(std::move(reader), c.start, c.end, {}), c.cuts) << c.what;
        // The reader is told every time it will be asked, exactly: a read-ahead is never wasted.
        if (!log.asked.empty()) {
            EXPECT_TRUE(log.plannedEveryRequest()) << c.what;
            EXPECT_EQ(log.plans[0].count, std::int64_t(log.asked.size())) << c.what;
        }
    }
    EXPECT_TRUE(detectScenes(nullptr, 0, 100, {}).empty());

    // Without a rate in its information the video is scanned at 30 a second.
    std::vector<Image> frames = pictures(std::string(10, 'B') + std::string(10, 'W'));
    EXPECT_EQ(detectScenes(std::make_unique<RatelessReader>(frames), 0, 100, {}), std::vector<double>{10 / 30.0});
}

TEST(DetectScenes, ProgressAndCancel) {
    const std::string shots = std::string(20, 'B') + std::string(20, 'W');
    std::vector<float> seen;
    const auto cuts = detectScenes(memory(shots), 0, 100, [&seen](float f) {
        seen.push_back(f);
        return true;
    });
    EXPECT_EQ(cuts, std::vector<double>{20 / 25.0});
    EXPECT_EQ(seen, (std::vector<float>{0, 8 / 40.0f, 16 / 40.0f, 24 / 40.0f, 32 / 40.0f, 1}));

    for (const int stopAt : {0, 3}) {
        int calls = 0;
        EXPECT_TRUE(detectScenes(memory(shots), 0, 100, [&calls, stopAt](float) { return calls++ < stopAt; }).empty())
            << "cancelled at call " << stopAt;
        EXPECT_EQ(calls, stopAt + 1) << "no progress after cancelling";
    }
}

// Hard cuts at 2, 4 and 9 s between testsrc2, SMPTE bars, a Mandelbrot zoom, a flat colour
// and testsrc2 mirrored, with a one-second cross-fade from the zoom to the colour at 6 s;
// 25 frames a second, losslessly coded.
std::filesystem::path cutsMovie(const test::TempDir& dir) {
    const std::string size = "s=192x108:r=25", tail = ",format=yuv420p,settb=1/25";
    const std::string graph = "testsrc2=" + size + ":d=2" + tail + "[a];smptebars=" + size + ":d=2" + tail +
                              "[b];mandelbrot=" + size + ",trim=duration=3" + tail + "[c];color=c=0x2040c0:" + size +
                              ":d=3" + tail + "[d];[c][d]xfade=transition=fade:duration=1:offset=2" + tail +
                              "[cd];testsrc2=" + size + ":d=2,hflip" + tail +
                              "[e];[a][b][cd][e]concat=n=4:v=1:a=0[out]";
    const std::filesystem::path out = dir / "cuts.mp4";
    const auto r =
        test::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-filter_complex", graph, "-map", "[out]",
                   "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv420p", out.string()});
    return r.exitCode == 0 ? out : std::filesystem::path();
}

// scdet's cut times at a threshold, from its metadata printout.
std::vector<double> scdetCuts(const std::filesystem::path& movie, int threshold) {
    const auto r =
        test::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-i", movie.string(), "-vf",
                   "scdet=threshold=" + std::to_string(threshold) + ",metadata=print:file=-", "-f", "null", "-"});
    std::vector<double> cuts;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find("lavfi.scd.time="); at != std::string::npos)
            cuts.push_back(std::stod(line.substr(at + 15)));
    return cuts;
}

TEST(DetectScenes, MovieWithCutsAndAFadeMatchesScdet) {
    ASSERT_TRUE(test::haveProgram("ffmpeg"));
    const test::TempDir dir;
    const std::filesystem::path movie = cutsMovie(dir);
    ASSERT_FALSE(movie.empty());
    morvel::String error;
    const std::vector<double> ours =
        detectScenes(morvel::VideoReader::open(morvel::String(movie.string()), error), 0, 100, {});
    auto plain = std::make_unique<test::PlainMovieReader>(movie);
    ASSERT_TRUE(plain->isOpen());
    EXPECT_EQ(detectScenes(std::move(plain), 0, 100, {}), ours) << "the reader's read-ahead changes nothing";
    // Cancelled while the read-ahead decodes ahead of the scan, the reader goes with it.
    for (const int stopAt : {0, 2}) {
        int calls = 0;
        EXPECT_TRUE(detectScenes(morvel::VideoReader::open(morvel::String(movie.string()), error), 0, 100,
                                 [&calls, stopAt](float) { return calls++ < stopAt; })
                        .empty());
    }
    const std::vector<double> expected{2.0, 4.0, 9.0};
    ASSERT_EQ(ours.size(), expected.size());
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], expected[i], 1e-9) << "the cuts at their frames, none in the fade from 6 to 7 s";
    // scdet scores a cut in percent of the mean absolute frame difference; 10 separates this
    // movie's cuts (over 20) from its moving pictures and the fade (under 2).
    const std::vector<double> peer = scdetCuts(movie, 10);
    ASSERT_EQ(peer.size(), ours.size());
    for (std::size_t i = 0; i < peer.size(); ++i)
        EXPECT_NEAR(ours[i], peer[i], 1e-3);
}

}  // namespace
}  // namespace ardel
