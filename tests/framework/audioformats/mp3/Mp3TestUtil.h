#pragma once
// Helpers of the MP3 and FFmpeg reader tests: source tones and encoded files made by ffmpeg and
// lame, ffmpeg's own decode as the judge, and frame-level surgery on MPEG audio bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/audioformats/AudioFormatReader.h"
#include "tests/framework/audioformats/AudioTestUtil.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::audio {

// A suite whose files outside tools make once, before its first test, in a folder removed
// after its last.
class ToolFilesSuite : public ::testing::Test {
protected:
    static void makeFolder() { folder() = std::make_unique<TempDir>(); }
    static void TearDownTestSuite() { folder().reset(); }
    static const std::filesystem::path& dir() { return folder()->path(); }
    static std::string file(const std::string& name) { return (dir() / name).string(); }

private:
    static std::unique_ptr<TempDir>& folder() {
        static std::unique_ptr<TempDir> shared;
        return shared;
    }
};

// A 16-bit WAV of tones and a little noise, so that every frame has content.
std::filesystem::path makeSource(const std::filesystem::path& dir, const std::string& name, int channels, int rate,
                                 double seconds);
// Runs a tool's argument list; fails the test (and returns false) when it exits non-zero.
bool runTool(const std::vector<std::string>& args);
// What `ffmpeg -i path -f f32le -` decodes, interleaved.
std::vector<float> ffmpegSamples(const std::filesystem::path& path);
// One field of ffprobe's first audio stream or first audio packet ("stream=channel_layout").
std::string ffprobeEntry(const std::filesystem::path& path, const std::string& entries, bool packets = false);

Bytes fileBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const Bytes& bytes);

// Positions and lengths of the MPEG audio frames of a file made of frames only.
struct FrameSpan {
    size_t offset, size;
};
std::vector<FrameSpan> mpegFrames(const Bytes& bytes, size_t from = 0);

// The largest absolute difference of two equally long sample runs, and the lag in [-range,
// range] at which they correlate best.
float maxDifference(const std::vector<float>& a, const std::vector<float>& b);
int bestLag(const std::vector<float>& a, const std::vector<float>& b, int channels, int range);

// Every frame through readPlanarFloat in blocks, interleaved.
std::vector<float> readInterleaved(morvel::AudioFormatReader& reader, std::uint64_t start, size_t frames);

}  // namespace ardel::test::audio
