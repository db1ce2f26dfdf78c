// Each device on 60 s of stereo at 48 kHz in blocks of 1024, as the playback engine runs it,
// beside the nearest filter of libavfilter or libsox on the same input. The devices are not
// those filters, so the ratios are a yardstick; "realtime" is how many times faster than real
// time a case runs.
extern "C" {
#include <sox.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/FfmpegFilter.h"
#include "effects/Delay.h"
#include "effects/Denoiser.h"
#include "effects/DynamicEq.h"
#include "effects/Equalizer.h"
#include "effects/Gate.h"
#include "effects/Limiter.h"
#include "effects/Modulation.h"
#include "effects/Reverb.h"
#include "effects/Utility.h"

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 60;
constexpr int kBlock = 1024;

// Music-like input: a few tones, a slow swell and some noise, different on each side.
const std::vector<std::vector<float>>& input() {
    static const std::vector<std::vector<float>> channels = [] {
        std::vector<std::vector<float>> c(2, std::vector<float>(std::size_t(kRate) * kSeconds));
        std::mt19937 random(7);
        std::uniform_real_distribution<float> hiss(-0.05f, 0.05f);
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < c[ch].size(); ++i) {
                const double t = double(i) / kRate;
                const double swell = 0.5 + 0.5 * std::sin(2.0 * M_PI * 0.2 * t);
                c[ch][i] = float(swell *
                                 (0.3 * std::sin(2.0 * M_PI * (220.0 + 3.0 * double(ch)) * t) +
                                  0.15 * std::sin(2.0 * M_PI * 2500.0 * t) + 0.1 * std::sin(2.0 * M_PI * 7100.0 * t))) +
                           hiss(random);
            }
        return c;
    }();
    return channels;
}

void reportRealtime(benchmark::State& state) {
    state.counters["realtime"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

using Setup = std::function<void(morvel::AudioProcessor&)>;

void set(morvel::AudioProcessor& device, const char* id, float plain) {
    ravelo::EffectBase::set(device.getParameter(id), plain);
}

void runOurs(benchmark::State& state, const std::function<std::unique_ptr<morvel::AudioProcessor>()>& make,
             const Setup& setup, const std::string& label) {
    auto device = make();
    setup(*device);
    device->setRateAndBlockSize(kRate, kBlock);
    device->prepareToPlay(kRate, kBlock);
    std::vector<std::vector<float>> work = input();
    morvel::MidiBuffer midi;
    for (auto _ : state) {
        state.PauseTiming();
        work = input();
        state.ResumeTiming();
        for (std::size_t start = 0; start < work[0].size(); start += kBlock) {
            float* channels[2] = {work[0].data() + start, work[1].data() + start};
            morvel::AudioBuffer<float> block(channels, 2, std::min<std::size_t>(kBlock, work[0].size() - start));
            device->processBlock(block, midi);
        }
        benchmark::DoNotOptimize(work[0].data());
    }
    if (!label.empty())
        state.SetLabel(label);
    reportRealtime(state);
}

void runFfmpeg(benchmark::State& state, const std::string& filter) {
    benchpeer::FfmpegFilter graph(filter, kRate, 2);
    if (!graph.ok()) {
        state.SkipWithError("the filter graph did not configure");
        return;
    }
    graph.setAudioInput(input());
    std::int64_t produced = 0;
    for (auto _ : state)
        produced += graph.runAudio(kBlock);
    if (produced == 0)
        state.SkipWithError("the filter gave nothing back");
    state.SetLabel(filter + " (" + graph.sampleFormatName() + ")");
    reportRealtime(state);
}

// libsox's reverb effect driven directly through its handler, on interleaved 32-bit samples.
void runSoxReverb(benchmark::State& state) {
    static const bool initialised = sox_init() == SOX_SUCCESS;
    if (!initialised) {
        state.SkipWithError("sox_init failed");
        return;
    }
    sox_effect_t* effect = sox_create_effect(sox_find_effect("reverb"));
    char reverberance[] = "50", damping[] = "50", room[] = "100";
    char* options[] = {reverberance, damping, room};
    sox_signalinfo_t signal = {kRate, 2, 32, SOX_UNSPEC, nullptr};
    effect->in_signal = signal;
    effect->out_signal = signal;
    if (sox_effect_options(effect, 3, options) != SOX_SUCCESS || effect->handler.start(effect) != SOX_SUCCESS) {
        state.SkipWithError("the reverb did not start");
        free(effect);
        return;
    }
    const auto& in = input();
    std::vector<sox_sample_t> interleaved(in[0].size() * 2);
    for (std::size_t i = 0; i < in[0].size(); ++i)
        for (std::size_t c = 0; c < 2; ++c)
            interleaved[2 * i + c] = sox_sample_t(std::lround(double(in[c][i]) * 0.5 * 2147483647.0));
    std::vector<sox_sample_t> out(std::size_t(kBlock) * 2);
    for (auto _ : state) {
        for (std::size_t start = 0; start < interleaved.size(); start += std::size_t(kBlock) * 2) {
            std::size_t offered = std::min<std::size_t>(std::size_t(kBlock) * 2, interleaved.size() - start);
            const sox_sample_t* from = interleaved.data() + start;
            while (offered > 0) {
                std::size_t taken = offered, given = out.size();
                effect->handler.flow(effect, from, out.data(), &taken, &given);
                benchmark::DoNotOptimize(out.data());
                from += taken;
                offered -= taken;
                if (taken == 0)
                    break;
            }
        }
    }
    effect->handler.stop(effect);
    effect->handler.kill(effect);
    free(effect->priv);
    free(effect);
    state.SetLabel("reverb 50 50 100 (s32, interleaved)");
    reportRealtime(state);
}

template <typename Device>
std::unique_ptr<morvel::AudioProcessor> make() {
    return std::make_unique<Device>();
}

struct Case {
    const char* name;
    std::function<std::unique_ptr<morvel::AudioProcessor>()> make;
    Setup setup;
    std::string ffmpeg;  // empty: the peer is libsox, or none
    bool sox = false;
    std::string ours = "";  // work of ours beyond the peer's (oversampling), for the label
};

const Case kCases[] = {
    {"Equalizer",
     [] {
         auto eq = std::make_unique<ravelo::Equalizer>();
         const float gains[] = {0, 3, 2, -2, 2, -3, 2};
         for (int i = 1; i <= 6; ++i) {
             auto band = ravelo::Equalizer::getDefaultBand(i);
             band.gainDb = gains[i];
             eq->setBand(i, band);
         }
         return eq;
     },
     [](morvel::AudioProcessor&) {},
     "lowshelf=f=80:g=3,equalizer=f=200:t=q:w=1:g=2,equalizer=f=500:t=q:w=1:g=-2,equalizer=f=1500:t=q:w=1:g=2,"
     "equalizer=f=4000:t=q:w=1:g=-3,highshelf=f=10000:g=2"},
    {"Denoiser", make<ravelo::DenoiserDevice>, [](morvel::AudioProcessor&) {}, "afftdn"},
    {"DynamicEq", make<ravelo::DynamicEqDevice>, [](morvel::AudioProcessor&) {},
     "adynamicequalizer=dfrequency=2500:tfrequency=2500:threshold=0.063:makeup=0:range=6"},
    {"DeEsser", make<ravelo::DeEsserDevice>, [](morvel::AudioProcessor&) {}, "deesser=i=0:m=0.5:f=0.5:s=o", false,
     "4th-order crossover (four 2nd-order sections in double), envelope in dB"},
    {"Limiter", make<ravelo::LimiterDevice>, [](morvel::AudioProcessor& d) { set(d, "gain", 6.0f); },
     "alimiter=level_in=2:limit=0.966:attack=1.5:release=100", false,
     "true peak: 8 points a sample interval, 32-tap sinc"},
    {"Gate", make<ravelo::GateDevice>, [](morvel::AudioProcessor& d) { set(d, "threshold", -20.0f); },
     "agate=threshold=0.1:attack=0.5:release=120"},
    {"Delay", make<ravelo::DelayDevice>, [](morvel::AudioProcessor&) {}, "aecho=0.8:0.9:375:0.4", false,
     "gliding Catmull-Rom reads, filtered ping-pong feedback"},
    {"Chorus", make<ravelo::ChorusDevice>, [](morvel::AudioProcessor&) {}, "chorus=0.5:0.9:12:0.4:0.6:2", false,
     "28-tap windowed-sinc reads between samples"},
    {"Phaser", make<ravelo::PhaserDevice>, [](morvel::AudioProcessor&) {},
     "aphaser=in_gain=0.4:out_gain=0.74:delay=3:decay=0.4:speed=0.5:type=t", false,
     "6 allpass stages, their coefficient (exp2, tan) new every sample"},
    {"Redux", make<ravelo::ReduxDevice>, [](morvel::AudioProcessor&) {}, "acrusher=bits=8:samples=4:mix=1"},
    {"Saturator", make<ravelo::SaturatorDevice>, [](morvel::AudioProcessor&) {}, "asoftclip=type=tanh:oversample=8",
     false, "8x oversampling (IIR halfbands)"},
    {"Utility", make<ravelo::UtilityDevice>,
     [](morvel::AudioProcessor& d) {
         set(d, "pan", 0.3f);
         set(d, "width", 1.5f);
     },
     "stereotools=balance_out=0.3:slev=1.5"},
    {"Reverb", make<ravelo::ReverbDevice>, [](morvel::AudioProcessor&) {}, "", true,
     "16-line feedback network, modulated Catmull-Rom reads, 24 early taps"},
    {"AutoFilter", make<ravelo::AutoFilterDevice>, [](morvel::AudioProcessor& d) { set(d, "lfoAmount", 2.0f); }, ""},
};

const bool kRegistered = [] {
    for (const Case& c : kCases) {
        const std::string name = std::string(c.name) + "60sStereo";
        benchmark::RegisterBenchmark((name + ":ravelo").c_str(), runOurs, c.make, c.setup, c.ours)
            ->Unit(benchmark::kMillisecond);
        if (!c.ffmpeg.empty())
            benchmark::RegisterBenchmark((name + ":ffmpeg").c_str(), runFfmpeg, c.ffmpeg)
                ->Unit(benchmark::kMillisecond);
        if (c.sox)
            benchmark::RegisterBenchmark((name + ":sox").c_str(), runSoxReverb)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
