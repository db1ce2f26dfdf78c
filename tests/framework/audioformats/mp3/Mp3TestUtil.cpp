/*
 * Makes test audio with ffmpeg, runs command-line tools and turns their output into samples, text
 * or bytes for the reader tests to compare against. A tool that fails is recorded as a test
 * failure, but the helper still returns, so the caller goes on with whatever output there was.
 * Sample arrays are interleaved throughout: readInterleaved brings a reader's separate channels
 * into the order ffmpegSamples delivers, and maxDifference and bestLag rely on both inputs having
 * it.
 */
#include "tests/framework/audioformats/mp3/Mp3TestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "framework/audioformats/mp3/Mp3Frame.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::audio {

std::filesystem::path makeSource(const std::filesystem::path& dir, const std::string& name, int channels, int rate,
                                 double seconds) {
    std::string expression;
    for (int c = 0; c < channels; ++c) {
        if (c > 0)
            expression += '|';
        // Each channel gets its own tones, so swapped channels show up: 440 Hz for the first, 660
        // Hz for the second. The peaks add up to at most 0.3 + 0.2 + 0.025 = 0.525, which stays
        // clear of clipping.
        expression += "0.3*sin(" + std::to_string(220 * (c + 2)) + "*2*PI*t)+0.2*sin(" +
                      std::to_string(3100 + 170 * c) + "*2*PI*t*t)+0.05*(random(" + std::to_string(c) + ")-0.5)";
    }
    const auto out = dir / (name + ".wav");
    runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
             "aevalsrc=" + expression + ":s=" + std::to_string(rate) + ":d=" + std::to_string(seconds), "-c:a",
             "pcm_s16le", out.string()});
    return out;
}

bool runTool(const std::vector<std::string>& args) {
    const auto result = run(args, {}, true);
    EXPECT_EQ(result.exitCode, 0) << args.front() << ": " << result.output;
    return result.exitCode == 0;
}

std::vector<float> ffmpegSamples(const std::filesystem::path& path) {
    // Raw 32-bit little-endian floats without a header, at the file's own rate and channel count,
    // since no option changes them.
    const auto result = run({"ffmpeg", "-v", "error", "-i", path.string(), "-f", "f32le", "-"});
    EXPECT_EQ(result.exitCode, 0);
    std::vector<float> out(result.output.size() / sizeof(float));
    if (!out.empty())
        std::memcpy(out.data(), result.output.data(), out.size() * sizeof(float));
    return out;
}

std::string ffprobeEntry(const std::filesystem::path& path, const std::string& entries, bool packets) {
    std::vector<std::string> args = {"ffprobe", "-v", "error", "-select_streams", "a:0"};
    // Limits ffprobe to the first packet, so it need not go through the whole file.
    if (packets)
        args.insert(args.end(), {"-read_intervals", "%+#1"});
    args.insert(args.end(), {"-show_entries", entries, "-of", "default=noprint_wrappers=1:nokey=1", path.string()});
    auto result = run(args);
    EXPECT_EQ(result.exitCode, 0);
    // Keeps the first line; output without a line break is kept whole.
    std::string text = result.output.substr(0, result.output.find('\n'));
    return text;
}

Bytes fileBytes(const std::filesystem::path& path) {
    const std::string text = readFile(path);
    return Bytes(text.begin(), text.end());
}

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<FrameSpan> mpegFrames(const Bytes& bytes, size_t from) {
    std::vector<FrameSpan> frames;
    size_t pos = from;
    morvel::formats::mp3::FrameHeader h;
    // The walk needs a frame header exactly at from and does not search for one. It ends at the
    // first bytes that do not parse, at a frame of unknown length, which would not advance pos, or
    // at a frame cut off by the end.
    while (pos + 4 <= bytes.size() && h.parse(bytes.data() + pos) && h.frameBytes > 0 &&
           pos + size_t(h.frameBytes) <= bytes.size()) {
        frames.push_back({pos, size_t(h.frameBytes)});
        pos += size_t(h.frameBytes);
    }
    return frames;
}

float maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    float worst = 0;
    // Compares the common part alone, so a difference in length has to be checked by the caller.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

int bestLag(const std::vector<float>& a, const std::vector<float>& b, int channels, int range) {
    const auto frames = std::int64_t(std::min(a.size(), b.size()) / size_t(channels));
    double best = -1e300;
    int bestAt = 0;
    for (int lag = -range; lag <= range; ++lag) {
        double sum = 0;
        // A positive lag means that b runs late: a[i] is multiplied by b[i + lag]. The bounds keep
        // both indices inside the arrays.
        for (std::int64_t i = std::max<std::int64_t>(0, -lag); i < frames && i + lag < frames; ++i)
            for (int c = 0; c < channels; ++c)
                sum += double(a[size_t(i * channels + c)]) * b[size_t((i + lag) * channels + c)];
        // On a tie the lower lag stays.
        if (sum > best) {
            best = sum;
            bestAt = lag;
        }
    }
    return bestAt;
}

std::vector<float> readInterleaved(morvel::AudioFormatReader& reader, std::uint64_t start, size_t frames) {
    const auto channels = size_t(reader.numChannels);
    std::vector<std::vector<float>> planes(channels, std::vector<float>(frames));
    std::vector<float*> pointers;
    // Pointers are taken once all the planes exist, as the vectors must not be resized while the
    // reader writes through them.
    for (auto& p : planes)
        pointers.push_back(p.data());
    reader.read(pointers.data(), int(channels), start, frames);
    std::vector<float> out(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels; ++c)
            out[i * channels + c] = planes[c][i];
    return out;
}

}  // namespace ardel::test::audio
