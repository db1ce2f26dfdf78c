#pragma once
// The test movie that tests and benchmarks make with ffmpeg. Header-only, so that a benchmark
// can use it without linking the test support library.
#include <string>
#include <vector>

namespace ardel::test {

// ffmpeg's command line for `seconds` of its test picture at `size` ("WxH") and `rate` frames
// a second with a 440 Hz tone at 48 kHz: H.264 (yuv420p) and AAC, written to `file`.
inline std::vector<std::string> testMovieCommand(const std::string& size, int rate, double seconds,
                                                 const std::string& file) {
    const std::string d = std::to_string(seconds);
    return {"ffmpeg",
            "-nostdin",
            "-v",
            "error",
            "-y",
            "-f",
            "lavfi",
            "-i",
            "testsrc=s=" + size + ":r=" + std::to_string(rate) + ":d=" + d,
            "-f",
            "lavfi",
            "-i",
            "sine=frequency=440:sample_rate=48000:duration=" + d,
            "-c:v",
            "libx264",
            "-preset",
            "ultrafast",
            "-pix_fmt",
            "yuv420p",
            "-c:a",
            "aac",
            "-shortest",
            file};
}

}  // namespace ardel::test
