// The export's rate conversion: a minute of 44.1 kHz stereo in a 48 kHz mix, rendered offline
// in the export's blocks of 4096 through the whole mix (ours: the windowed-sinc interpolator's
// 147/160 polyphase bank, 160 taps a channel, flat to 20045 Hz within 0.001 dB, 110 dB down
// from 22050 Hz, in float), beside libswresample converting the same minute in blocks of 4096:
// with its own resampler at its defaults ("swr": filters of 32, cut-off 0.97, linear
// interpolation between 1024 phases; a 20 kHz tone 0.5 dB down, its image at -25 dB), with its
// own resampler set to our quality ("swr_matched": filters of 128, cut-off 0.95, Kaiser beta 11,
// the image at -114 dB), and with the SoX resampler it is built with at its default precision
// ("soxr": 20 bits, -147 dB). The labels name each side's settings.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "app/audio/MixSnapshot.h"

namespace {

constexpr int kSourceRate = 44100, kMixRate = 48000;
constexpr int kSeconds = 60;
constexpr int kBlock = 4096;
constexpr double kFps = 25.0;

const std::shared_ptr<const ardel::AudioData>& source() {
    static const std::shared_ptr<const ardel::AudioData> data = [] {
        auto a = std::make_shared<ardel::AudioData>();
        a->sampleRate = kSourceRate;
        const std::size_t n = std::size_t(kSourceRate) * (kSeconds + 1);
        a->left.resize(n);
        a->right.resize(n);
        std::mt19937 random(3);
        std::normal_distribution<float> noise(0.0f, 0.02f);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(i) / kSourceRate;
            a->left[i] =
                float(0.3 * std::sin(2 * M_PI * 440 * t) + 0.1 * std::sin(2 * M_PI * 9100 * t)) + noise(random);
            a->right[i] =
                float(0.3 * std::sin(2 * M_PI * 660 * t) + 0.1 * std::sin(2 * M_PI * 15100 * t)) + noise(random);
        }
        return a;
    }();
    return data;
}

void runOurs(benchmark::State& state) {
    ardel::Sequence s;
    s.fps = kFps;
    s.audioRate = kMixRate;
    ardel::Track track;
    track.type = ardel::TrackType::audio;
    ardel::Clip c;
    c.id = 1;
    c.kind = ardel::ClipKind::audio;
    c.media = 1;
    c.dur = std::int64_t(kSeconds * kFps);
    track.clips.push_back(c);
    s.audio.push_back(track);
    auto mix = ardel::buildMix(
        s, [](std::int32_t) { return source(); }, nullptr);
    mix->offline = true;
    std::vector<float> left(kBlock), right(kBlock);
    const int frames = kMixRate * kSeconds;
    for (auto _ : state) {
        for (int off = 0; off < frames; off += kBlock) {
            const int n = std::min(kBlock, frames - off);
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            ardel::renderMix(*mix, double(off) / kMixRate, 1.0, n, kMixRate, left.data(), right.data(), nullptr);
        }
        benchmark::DoNotOptimize(left.data());
    }
}

void runSwr(benchmark::State& state, const char* options) {
    const ardel::AudioData& a = *source();
    const int frames = kSourceRate * kSeconds;
    std::vector<float> left(kBlock * 2), right(kBlock * 2);
    for (auto _ : state) {
        SwrContext* swr = nullptr;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLTP, kMixRate, &stereo, AV_SAMPLE_FMT_FLTP, kSourceRate, 0,
                            nullptr);
        if (av_opt_set_from_string(swr, options, nullptr, "=", ":") < 0 || swr_init(swr) < 0) {
            swr_free(&swr);
            state.SkipWithError("swr_init failed");
            return;
        }
        std::uint8_t* out[2] = {reinterpret_cast<std::uint8_t*>(left.data()),
                                reinterpret_cast<std::uint8_t*>(right.data())};
        for (int off = 0; off < frames; off += kBlock) {
            const int n = std::min(kBlock, frames - off);
            const std::uint8_t* in[2] = {reinterpret_cast<const std::uint8_t*>(a.left.data() + off),
                                         reinterpret_cast<const std::uint8_t*>(a.right.data() + off)};
            benchmark::DoNotOptimize(swr_convert(swr, out, 2 * kBlock, in, n));
        }
        while (swr_convert(swr, out, 2 * kBlock, nullptr, 0) > 0) {
        }
        swr_free(&swr);
    }
}

const bool kRegistered = [] {
    constexpr const char* kCase = "Resample60s_ours_160taps_pass20045Hz_stop22050Hz_110dB_float";
    const auto name = [&](const char* impl) { return std::string(kCase) + ":" + impl; };
    benchmark::RegisterBenchmark(name("ardel").c_str(), runOurs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("swr_defaults_filter32_cutoff0.97_linear").c_str(), runSwr, "resampler=swr")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("swr_matched_filter128_cutoff0.95_kaiser11").c_str(), runSwr,
                                 "resampler=swr:filter_size=128:cutoff=0.95:kaiser_beta=11")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("soxr_precision20bits").c_str(), runSwr, "resampler=soxr")
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
