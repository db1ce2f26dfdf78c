// Rendered movies as ffprobe and ffmpeg read them back: codecs, profiles, tags, pixel formats
// and colour; sizes, frame counts and key frames; bit rates; the pictures against what we
// rendered (PSNR by numpy); and the rules behind them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <random>

#include "framework/video/RenderedMovieWriter.h"
#include "framework/video/internal/RenderedMovieJob.h"
#include "tests/framework/video/MovieTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::video;
using morvel::Image;
using morvel::RenderedMovieOptions;

// Smooth gradients that move from frame to frame, which every codec keeps well; with `grain`,
// noise of that amplitude on top, which makes the encoders spend their bits.
Image pattern(int width, int height, std::int64_t frame, int grain = 0) {
    Image image(Image::ARGB, width, height, false);
    const auto data = image.getBitmapData();
    auto wave = [](int v, int period) {
        const int m = v % (2 * period);
        return (m < period ? m : 2 * period - m) * 255 / period;
    };
    std::mt19937 generator{unsigned(frame)};
    std::uniform_int_distribution<int> noise(-grain, grain);
    auto channel = [&](int v) { return std::uint8_t(std::clamp(v + (grain > 0 ? noise(generator) : 0), 0, 255)); };
    const int f = int(frame);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = data.getLinePointer(y);
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = channel(wave(x + y + f * 4, width + height));
            p[1] = channel(wave(y + f * 2, height));
            p[2] = channel(wave(x + f * 3, width));
            p[3] = 255;
        }
    }
    return image;
}

std::string write(const std::filesystem::path& out, int width, int height, double fps, double duration,
                  RenderedMovieOptions options, const std::string& audio, morvel::RenderFrame render) {
    CompletionProbe probe;
    morvel::writeRenderedMovie(width, height, fps, duration, std::move(render), audio, out.string(), std::move(options),
                               probe.callback());
    const auto texts = probe.wait();
    EXPECT_EQ(texts.size(), 1u);
    return texts.empty() ? "(no completion)" : texts.front();
}

std::string write(const std::filesystem::path& out, int width, int height, double fps, double duration,
                  RenderedMovieOptions options, const std::string& audio = {}) {
    return write(out, width, height, fps, duration, std::move(options), audio,
                 [=](std::int64_t i, double) { return pattern(width, height, i); });
}

// Frames with grain, made once and shown in turn.
morvel::RenderFrame grainyFrames(int width, int height, int grain) {
    auto frames = std::make_shared<std::vector<Image>>();
    for (int i = 0; i < 8; ++i)
        frames->push_back(pattern(width, height, i, grain));
    return [frames](std::int64_t i, double) { return (*frames)[std::size_t(i) % frames->size()]; };
}

RenderedMovieOptions silent(int codec = 0, int container = 0, int bitDepth = 8, int transfer = 0) {
    RenderedMovieOptions options;
    options.sound = 2;
    options.codec = codec;
    options.container = container;
    options.bitDepth = bitDepth;
    options.transfer = transfer;
    return options;
}

TEST(MovieWriterCodecs, WhatFfprobeReads) {
    const struct {
        int codec, container, bitDepth, transfer;
        const char *name, *profile, *tag, *pixelFormat, *primaries, *transferName, *matrix;
    } cases[] = {
        {0, 0, 8, 0, "h264", "High", "avc1", "yuv420p", "bt709", "bt709", "bt709"},
        {0, 0, 8, 1, "h264", "High", "avc1", "yuv420p", "bt709", "bt709", "bt709"},  // no HDR below 10 bits
        {0, 1, 8, 0, "h264", "High", "avc1", "yuv420p", "bt709", "bt709", "bt709"},
        {1, 0, 8, 0, "hevc", "Main", "hvc1", "yuv420p", "bt709", "bt709", "bt709"},
        {1, 1, 8, 0, "hevc", "Main", "hvc1", "yuv420p", "bt709", "bt709", "bt709"},
        {0, 0, 10, 0, "hevc", "Main 10", "hvc1", "yuv420p10le", "bt709", "bt709", "bt709"},  // H.264 has no 10 bits
        {1, 0, 10, 1, "hevc", "Main 10", "hvc1", "yuv420p10le", "bt2020", "arib-std-b67", "bt2020nc"},
        {1, 1, 10, 2, "hevc", "Main 10", "hvc1", "yuv420p10le", "bt2020", "smpte2084", "bt2020nc"},
        {1, 0, 12, 7, "hevc", "Main 10", "hvc1", "yuv420p10le", "bt2020", "smpte2084", "bt2020nc"},
        {2, 0, 8, 0, "prores", "Standard", "apcn", "yuv422p10le", "bt709", "bt709", "bt709"},
        {2, 0, 10, 1, "prores", "Standard", "apcn", "yuv422p10le", "bt2020", "arib-std-b67", "bt2020nc"},
        // The decoder gives 4444 out as 12 bits; it was encoded from yuva444p10le.
        {3, 0, 8, 0, "prores", "4444", "ap4h", "yuva444p12le", "bt709", "bt709", "bt709"},
        {2, 1, 8, 0, "h264", "High", "avc1", "yuv420p", "bt709", "bt709", "bt709"},  // no ProRes in MPEG-4
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "codec " << c.codec << " container " << c.container << " depth "
                                          << c.bitDepth << " transfer " << c.transfer);
        const auto out = dir / "movie.mov";
        ASSERT_EQ(write(out, 160, 96, 30, 0.2, silent(c.codec, c.container, c.bitDepth, c.transfer)), "");
        auto facts = streamFacts(out, "v:0");
        EXPECT_EQ(facts["codec_name"], c.name);
        EXPECT_EQ(facts["profile"], c.profile);
        EXPECT_EQ(facts["codec_tag_string"], c.tag);
        EXPECT_EQ(facts["pix_fmt"], c.pixelFormat);
        EXPECT_EQ(facts["color_primaries"], c.primaries);
        EXPECT_EQ(facts["color_transfer"], c.transferName);
        EXPECT_EQ(facts["color_space"], c.matrix);
        EXPECT_EQ(facts["width"], "160");
        EXPECT_EQ(facts["height"], "96");
        const std::string brand =
            run({"ffprobe", "-v", "error", "-show_entries", "format_tags=major_brand", "-of", "csv=p=0", out.string()})
                .output;
        EXPECT_EQ(brand.substr(0, 4), c.container == 1 ? "isom" : "qt  ");
    }
}

// Our rendered pictures against ffmpeg's decoding of the movie, through the matrix the movie
// is tagged with.
TEST(MovieWriterCodecs, PicturesSurviveEncoding) {
    const struct {
        int codec, bitDepth;
        const char* matrix;
        double minimumDecibels;
    } cases[] = {
        {0, 8, "bt709", 35}, {2, 8, "bt709", 45}, {3, 8, "bt709", 45}, {1, 10, "bt709", 35}, {2, 10, "bt709", 45},
    };
    constexpr int kWidth = 320, kHeight = 240, kFrames = 15;
    TempDir dir;
    std::string expected;
    for (int i = 0; i < kFrames; ++i) {
        const Image picture = pattern(kWidth, kHeight, i);
        const auto data = picture.getBitmapDataForReading();
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                for (int c : {2, 1, 0})
                    expected += char(data.getPixelPointer(x, y)[c]);
    }
    writeFile(dir / "expected.rgb", expected);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "codec " << c.codec << " depth " << c.bitDepth);
        const auto out = dir / "movie.mov";
        ASSERT_EQ(write(out, kWidth, kHeight, 30, kFrames / 30.0, silent(c.codec, 0, c.bitDepth)), "");
        const CommandResult decoded = run(
            {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", out.string(), "-vf",
             fmt::format("scale=in_color_matrix={}:in_range=tv:flags=bicubic+accurate_rnd+full_chroma_int", c.matrix),
             "-pix_fmt", "rgb24", "-f", "rawvideo", (dir / "decoded.rgb").string()});
        ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
        const CommandResult psnr = runPython(R"PY(
import sys, numpy as np
a = np.fromfile(sys.argv[1], np.uint8).astype(np.float64)
b = np.fromfile(sys.argv[2], np.uint8).astype(np.float64)
print(-1 if a.size != b.size else 10 * np.log10(255.0 ** 2 / max(np.mean((a - b) ** 2), 1e-12)))
)PY",
                                             {(dir / "expected.rgb").string(), (dir / "decoded.rgb").string()});
        ASSERT_EQ(psnr.exitCode, 0) << psnr.output;
        EXPECT_GT(std::atof(psnr.output.c_str()), c.minimumDecibels);
    }
}

TEST(MovieWriterFrames, SizesRatesAndFrameCounts) {
    const struct {
        int width, height;
        double fps, duration;
        int movieWidth, movieHeight;
        const char *frames, *rate;  // rate "" for a single frame, which has none
    } cases[] = {
        {1919, 1081, 30, 0.01, 1920, 1082, "1", ""},  // odd sizes are raised to even
        {0, -3, 30, 0.1, 2, 2, "3", "30/1"},
        {10000, 16, 30, 0.01, 8192, 16, "1", ""},
        {320, 240, 30, 2.0, 320, 240, "60", "30/1"},  // not 61
        {320, 240, 30, 2.001, 320, 240, "61", "30/1"},
        {64, 48, 0, 0.2, 64, 48, "6", "30/1"},  // no rate: 30
        {64, 48, 30000.0 / 1001, 1.0, 64, 48, "30", "30000/1001"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " at " << c.fps << " for " << c.duration);
        const auto out = dir / "movie.mov";
        ASSERT_EQ(write(out, c.width, c.height, c.fps, c.duration, silent()), "");
        auto facts = streamFacts(out, "v:0", true);
        EXPECT_EQ(facts["width"], std::to_string(c.movieWidth));
        EXPECT_EQ(facts["height"], std::to_string(c.movieHeight));
        EXPECT_EQ(facts["nb_read_frames"], c.frames);
        if (*c.rate != 0) {
            EXPECT_EQ(facts["r_frame_rate"], c.rate);
        }
        EXPECT_NEAR(std::atof(facts["duration"].c_str()), c.duration, 0.0001);  // the last frame ends at it
    }
}

TEST(MovieWriterFrames, KeyFramesAtTheInterval) {
    // At 12.5 frames a second the interval is 25 frames, 2 s: 63 frames have 3 key frames.
    // ProRes has only key frames.
    const struct {
        int codec;
        double duration, interval;
        int keyFrames;
    } cases[] = {
        {0, 5.0, 2.0, 3},
        {1, 5.0, 2.0, 3},
        {2, 0.32, 0.08, 4},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "codec " << c.codec);
        const auto out = dir / "movie.mov";
        ASSERT_EQ(write(out, 320, 240, 12.5, c.duration, silent(c.codec), {}, grainyFrames(320, 240, 6)), "");
        // The encoders may place a key frame early at a scene change, never late.
        const auto times = keyFrameTimes(out);
        ASSERT_EQ(times.size(), std::size_t(c.keyFrames));
        EXPECT_EQ(times.front(), 0.0);
        for (std::size_t i = 1; i < times.size(); ++i)
            EXPECT_LE(times[i] - times[i - 1], c.interval + 0.001);
    }
}

// A test a case: each encode takes minutes under the sanitizers on a loaded machine.
struct BitRateCase {
    const char* name;
    int codec;
    double requested, expected;
};

class MovieWriterBitRates : public testing::TestWithParam<BitRateCase> {};

TEST_P(MovieWriterBitRates, AutomaticAndChosen) {
    const BitRateCase& c = GetParam();
    TempDir dir;
    RenderedMovieOptions options = silent(c.codec);
    options.videoBitRate = c.requested;
    const auto out = dir / "movie.mov";
    // Rate control needs a few seconds to settle.
    ASSERT_EQ(write(out, 640, 480, 30, 6.0, options, {}, grainyFrames(640, 480, 8)), "");
    const double rate = std::atof(streamFacts(out, "v:0")["bit_rate"].c_str());
    EXPECT_NEAR(rate, c.expected, c.expected * 0.25);
}

INSTANTIATE_TEST_SUITE_P(Codecs, MovieWriterBitRates,
                         testing::Values(BitRateCase{"h264Automatic", 0, 0, 30 * 640 * 480 * 0.2},
                                         BitRateCase{"hevcAutomatic", 1, 0, 30 * 640 * 480 * 0.2 * 0.6},  // needs less
                                         BitRateCase{"h264Chosen", 0, 3000000, 3000000},
                                         BitRateCase{"hevcChosen", 1, 3000000, 1800000}),
                         [](const testing::TestParamInfo<BitRateCase>& info) { return std::string(info.param.name); });

TEST(MovieWriterFrames, Rules) {
    using namespace morvel::video_detail;
    const struct {
        double fps;
        int interval;
    } intervals[] = {{30, 60}, {29.97, 60}, {12.5, 25}, {0.4, 1}, {0.2, 1}, {0.25, 1}, {23.976, 48}};
    for (const auto& c : intervals)
        EXPECT_EQ(keyFrameInterval(c.fps), c.interval) << c.fps;

    const struct {
        double requested, fps;
        int width, height;
        double rate;
    } rates[] = {
        {0, 30, 1920, 1080, 12441600},      {0, 60, 3840, 2160, 80000000}, {0, 30, 320, 240, 1000000},
        {-5, 30, 1920, 1080, 12441600},     {100, 30, 64, 64, 200000},     {1e12, 30, 64, 64, 200000000},
        {6000000, 30, 1920, 1080, 6000000},
    };
    for (const auto& c : rates)
        EXPECT_EQ(videoBitRateFor(c.requested, c.fps, c.width, c.height), c.rate) << c.requested << " " << c.fps;

    const struct {
        double duration, fps;
        std::int64_t frames;
    } counts[] = {{2.0, 30, 60}, {2.001, 30, 61},           {0.01, 30, 1},
                  {1e-9, 30, 1}, {1.0, 30000.0 / 1001, 30}, {1e30, 30, std::numeric_limits<std::int64_t>::max()}};
    for (const auto& c : counts)
        EXPECT_EQ(frameCountFor(c.duration, c.fps), c.frames) << c.duration << " " << c.fps;
}

}  // namespace
