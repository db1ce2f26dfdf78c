// Ten minutes of stereo 44.1 kHz MP3 (192 kbit/s, made by ffmpeg's LAME encoder) decoded to
// planar floats, by us (minimp3 inside our reader) and by libmpg123 with float output on the
// same file in the same run. mpg123 gives interleaved frames, so its timings include spreading
// them into the same planar blocks ours fill.
#include <benchmark/benchmark.h>

#include <mpg123.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/RunCommand.h"
#include "bench/support/SharedFixtures.h"
#include "framework/audioformats/mp3/Mp3Format.h"

namespace {

constexpr size_t kBlock = 65536;

const std::filesystem::path& inputFile() {
    static const std::filesystem::path path =
        benchpeer::sharedFile("ten-minutes.mp3", [](const std::filesystem::path& file) {
            return benchpeer::runCommand({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                          "aevalsrc=0.3*sin(440*2*PI*t)+0.2*sin(3000*2*PI*t*t/600)+0.1*(random(0)-0.5)|"
                                          "0.3*sin(660*2*PI*t)+0.1*(random(1)-0.5):s=44100:d=600",
                                          "-c:a", "libmp3lame", "-b:a", "192k", file.string()});
        });
    if (path.empty())
        std::abort();
    return path;
}

void decodeOurs(benchmark::State& state) {
    std::vector<std::vector<float>> planes(2, std::vector<float>(kBlock));
    float* dest[2] = {planes[0].data(), planes[1].data()};
    std::size_t total = 0;
    inputFile();
    for (auto _ : state) {
        auto reader = morvel::Mp3Reader::open(std::make_unique<morvel::formats::FileInputStream>(inputFile()));
        if (!reader)
            std::abort();
        auto& r = *reader.getValue();
        total = 0;
        while (const std::size_t got = r.readPlanarFloat(dest, total, kBlock))
            total += got;
        benchmark::DoNotOptimize(planes[0].data());
    }
    state.counters["frames"] = double(total);
}

void decodeMpg123(benchmark::State& state) {
    std::vector<std::vector<float>> planes(2, std::vector<float>(kBlock));
    std::vector<float> interleaved(kBlock * 2);
    std::size_t total = 0;
    inputFile();
    for (auto _ : state) {
        mpg123_handle* handle = mpg123_new(nullptr, nullptr);
        mpg123_format_none(handle);
        mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_FLOAT_32);
        if (mpg123_open(handle, inputFile().c_str()) != MPG123_OK)
            std::abort();
        total = 0;
        for (;;) {
            std::size_t bytes = 0;
            const int r = mpg123_read(handle, reinterpret_cast<unsigned char*>(interleaved.data()),
                                      interleaved.size() * sizeof(float), &bytes);
            const std::size_t frames = bytes / (2 * sizeof(float));
            for (std::size_t i = 0; i < frames; ++i) {
                planes[0][i] = interleaved[2 * i];
                planes[1][i] = interleaved[2 * i + 1];
            }
            total += frames;
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
                break;
        }
        benchmark::DoNotOptimize(planes[0].data());
        mpg123_close(handle);
        mpg123_delete(handle);
    }
    state.counters["frames"] = double(total);
}

}  // namespace

BENCHMARK(decodeOurs)->Name("DecodeMp3TenMinutesStereo:morvel")->Unit(benchmark::kMillisecond);
BENCHMARK(decodeMpg123)->Name("DecodeMp3TenMinutesStereo:mpg123")->Unit(benchmark::kMillisecond);
