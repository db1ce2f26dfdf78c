// Sound and pictures of rendered movies stay together: a flash each second in the pictures and
// a beep starting on the same sample in the sound, at every rate and channel count, joined in
// afterwards, encoded while writing and encoded into an MPEG-4 file. ffmpeg finds the beeps
// (silencedetect) and the flashes (the pictures' mean luma); each beep starts within 1 ms of
// its flash.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

#include "framework/video/RenderedMovieWriter.h"
#include "tests/framework/video/MovieTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::video;
using morvel::Image;
using morvel::RenderedMovieOptions;

constexpr int kFps = 30;
constexpr double kDuration = 4.0;
constexpr double kFlashes[] = {1.0, 2.0, 3.0};

// A 1 kHz cosine for 100 ms from each whole second on, silence elsewhere, as 16-bit PCM. Written
// by Python's wave module the header names no channel layout; by ffmpeg, above 48 kHz or two
// channels, it does.
void writeBeeps(const std::filesystem::path& path, int rate, int channels, bool namedLayout) {
    CommandResult made;
    if (namedLayout) {
        const std::string beep = R"(0.5*cos(2*PI*1000*t)*gte(t\,0.5)*lt(mod(t\,1)\,0.1))";
        std::string expression = beep;
        for (int c = 1; c < channels; ++c)
            expression += "|" + beep;
        made = run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc=" + expression + ":s=" + std::to_string(rate) + ":d=" + std::to_string(kDuration), "-c:a",
                    "pcm_s16le", path.string()},
                   {}, true);
    } else {
        const char* script = R"(
import math, struct, sys, wave
path, rate, channels, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
samples = []
for i in range(int(rate * seconds)):
    on = i >= rate and i % rate < rate // 10
    v = int(round(16383 * math.cos(2 * math.pi * 1000 * i / rate))) if on else 0
    samples.extend([v] * channels)
with wave.open(path, "wb") as w:
    w.setnchannels(channels)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes(struct.pack("<%dh" % len(samples), *samples))
)";
        made = run({kPython, "-c", script, path.string(), std::to_string(rate), std::to_string(channels),
                    std::to_string(kDuration)},
                   {}, true);
    }
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

Image flashAt(std::int64_t frame) {
    Image image(Image::ARGB, 64, 48, true);
    const bool flash = frame % kFps < 3 && frame >= kFps;
    image.clear(image.getBounds(), morvel::Colour(flash ? 0xFFFFFFFFu : 0xFF000000u));
    return image;
}

// The times at which the sound turns from silence to a beep.
std::vector<double> beepStarts(const std::filesystem::path& movie) {
    const auto found = run({"ffmpeg", "-v", "info", "-nostats", "-i", movie.string(), "-map", "0:a:0", "-af",
                            "silencedetect=noise=-20dB:d=0.2", "-f", "null", "-"},
                           {}, true);
    // A silence that ends with the stream is told as ended too: only an end that a new silence
    // follows is a beep's start.
    std::vector<double> starts;
    std::optional<double> ended;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);) {
        if (const auto at = line.find("silence_end: "); at != std::string::npos)
            ended = std::atof(line.c_str() + at + 13);
        if (line.find("silence_start: ") != std::string::npos && ended)
            starts.push_back(*std::exchange(ended, std::nullopt));
    }
    return starts;
}

// The presentation times of the pictures that turn bright after a dark one.
std::vector<double> flashStarts(const std::filesystem::path& movie) {
    const auto found = run({"ffprobe", "-v", "error", "-f", "lavfi", "-i", "movie=" + movie.string() + ",signalstats",
                            "-show_entries", "frame=pts_time:frame_tags=lavfi.signalstats.YAVG", "-of", "csv=p=0"});
    std::vector<double> starts;
    bool bright = false;
    std::istringstream lines(found.output);
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        const bool now = std::atof(line.c_str() + comma + 1) > 128;
        if (now && !bright)
            starts.push_back(std::atof(line.c_str()));
        bright = now;
    }
    return starts;
}

TEST(MovieSync, BeepsStartWithTheirFlashes) {
    ASSERT_TRUE(haveProgram("ffmpeg"));
    const struct {
        const char* how;
        int container, sound;
    } ways[] = {{"joined afterwards", 0, 0}, {"encoded while writing", 0, 1}, {"MPEG-4", 1, 0}};
    const struct {
        int rate, channels;
        bool namedLayout;
    } sounds[] = {{96000, 1, false}, {96000, 1, true},  {96000, 2, false}, {48000, 1, false},
                  {48000, 2, false}, {44100, 1, false}, {44100, 2, false}, {88200, 1, false},
                  {32000, 1, false}, {22050, 2, false}, {8000, 1, false},  {48000, 6, true}};
    TempDir dir;
    for (const auto& sound : sounds) {
        const auto wav = dir / "beeps.wav";
        ASSERT_NO_FATAL_FAILURE(writeBeeps(wav, sound.rate, sound.channels, sound.namedLayout));
        for (const auto& way : ways) {
            SCOPED_TRACE(::testing::Message() << sound.rate << " Hz, " << sound.channels << " channels"
                                              << (sound.namedLayout ? " (named layout), " : ", ") << way.how);
            RenderedMovieOptions options;
            options.container = way.container;
            options.sound = way.sound;
            const auto out = dir / (way.container == 1 ? "movie.mp4" : "movie.mov");
            CompletionProbe probe;
            morvel::writeRenderedMovie(
                64, 48, kFps, kDuration, [](std::int64_t i, double) { return flashAt(i); }, wav.string(), out.string(),
                options, probe.callback());
            ASSERT_EQ(probe.wait(), std::vector<std::string>{""});
            const auto beeps = beepStarts(out), flashes = flashStarts(out);
            ASSERT_EQ(flashes.size(), std::size(kFlashes));
            ASSERT_EQ(beeps.size(), std::size(kFlashes));
            for (std::size_t i = 0; i < beeps.size(); ++i) {
                std::printf("%6d Hz %d ch%s %-22s flash %.4f beep %.4f  %+.2f ms\n", sound.rate, sound.channels,
                            sound.namedLayout ? " named" : "", way.how, flashes[i], beeps[i],
                            (beeps[i] - flashes[i]) * 1000);
                EXPECT_NEAR(flashes[i], kFlashes[i], 0.0005);
                EXPECT_NEAR(beeps[i] - flashes[i], 0, 0.001) << "beep " << i;
            }
        }
    }
}

}  // namespace
