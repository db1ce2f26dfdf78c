#pragma once
// Shared by the video tests: small movies made with the ffmpeg command line when a test first
// asks for them, and ffprobe's and ffmpeg's own reading of them as the judges.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/image/Image.h"
#include "framework/video/VideoReader.h"

namespace ardel::test::video {

// A movie by name, made once per test process (names in VideoTestUtil.cpp): "h264" (29.97
// fps, 3 s), "rotated90" and "rotated270" (h264 with a display matrix), "hlg" (HEVC Main10 HLG),
// "prores4444", "vp9" (WebM, 1 s of pictures with 2 s of sound), "late" (pictures from 0.5 s),
// "coverart" (an m4a with cover art), "gop" (H.264 with B-frames, 25 fps, 4 s, a key frame each
// second), "prores422" (25 fps, 2 s), "sized" (640 × 360 H.264, 25 fps, 0.2 s), "sizedrotated"
// (sized with a display matrix), "sizedfull" and "sized10" (sized in full range, and in 10
// bits), "banded" (1280 × 712 H.264 with B-frames and three slices a picture, 25 fps, 1.2 s),
// "interlaced" (the same coded interlaced, top field first), "bandedmpeg4" (the same in MPEG-4
// Part 2), "aac" (3 s of AAC at 48 kHz), "random" (random bytes).
std::filesystem::path fixture(const std::string& name);
// A movie reader over a fixture; null, with a failed expectation giving the error, when it
// does not open.
std::unique_ptr<morvel::VideoReader> openFixture(const std::string& name);

// ffprobe's facts: the first video stream's entries under their own names, the format's as
// "format.<name>", and the display matrix's rotation as "rotation".
std::map<std::string, std::string> probe(const std::filesystem::path& movie);

struct Bgra {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // four bytes a pixel: blue, green, red, alpha (or as asked)
};

// ffmpeg's decoding of the first frame at or after `seconds`, displayed (turned), in an ffmpeg
// pixel format (four bytes a pixel for bgra, eight for rgba64le).
Bgra ffmpegFrame(const std::filesystem::path& movie, double seconds, const std::string& pixelFormat = "bgra");
// Every frame ffmpeg decodes, in presentation order, each shown once, as BGRA of the coded size.
std::vector<Bgra> ffmpegFrames(const std::filesystem::path& movie);
// Our picture's bytes in the same layout.
Bgra bgraOf(const morvel::Image& image);
// The largest difference of any byte; -1 when the sizes differ.
int maxDifference(const Bgra& a, const Bgra& b);
// The peak signal-to-noise ratio over every byte in dB (99 when equal); 0 when the sizes differ.
double psnr(const Bgra& a, const Bgra& b);
// ImageMagick's Lanczos resize of a BGRA picture to exactly width × height.
Bgra magickResized(const Bgra& picture, int width, int height);

}  // namespace ardel::test::video
