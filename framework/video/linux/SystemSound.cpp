// The default output's monitor through libpulse's blocking client: PulseAudio itself and
// PipeWire's PulseAudio service both name it "@DEFAULT_MONITOR@".
#include "framework/video/internal/SystemSound.h"

#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "framework/video/linux/internal/PulseLibraries.h"

namespace morvel::platform {

const char* const kNoPulseLibrary = "System audio needs the PulseAudio client library (libpulse)";
const char* const kNoSoundServer = "No sound server is running (PulseAudio or PipeWire)";

namespace {

constexpr const char* kMonitor = "@DEFAULT_MONITOR@";
// Frames read at a time: a block is about 21 ms at 48 kHz, so the reader sees a stop soon.
constexpr int kBlockFrames = 1024;

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

pa_simple* openMonitor(int sampleRate, int channels) {
    if (!video_detail::pulseSimple.opens())
        return nullptr;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, std::uint32_t(sampleRate), std::uint8_t(channels)};
    pa_buffer_attr attributes{};
    attributes.maxlength = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(kBlockFrames * channels * int(sizeof(float)));
    int error = 0;
    return pa_simple_new(nullptr, "Ardel", PA_STREAM_RECORD, kMonitor, "Screen recording", &spec, nullptr, &attributes,
                         &error);
}

}  // namespace

String systemSoundUnavailable() {
    if (!video_detail::pulseSimple.opens())
        return kNoPulseLibrary;
    pa_simple* monitor = openMonitor(48000, 2);
    if (monitor == nullptr)
        return kNoSoundServer;
    pa_simple_free(monitor);
    return {};
}

struct SystemSound::State {
    pa_simple* monitor = nullptr;
    int rate = 0, channels = 0;
    Microphone::Block onBlock;
    std::atomic<bool> stopping{false};
    std::thread reader;

    void run() {
        std::vector<float> block(std::size_t(kBlockFrames) * std::size_t(channels));
        while (!stopping.load()) {
            int error = 0;
            // A server that went away ends the track.
            if (pa_simple_read(monitor, block.data(), block.size() * sizeof(float), &error) < 0)
                return;
            // The block's first frame left the output its length plus the server's latency ago.
            const pa_usec_t latency = pa_simple_get_latency(monitor, &error);
            const double time =
                monotonicSeconds() - double(kBlockFrames) / rate - (latency == pa_usec_t(-1) ? 0 : latency * 1e-6);
            if (!stopping.load())
                onBlock(block.data(), kBlockFrames, time);
        }
    }
};

std::unique_ptr<SystemSound> SystemSound::open(int sampleRate, int channels, Microphone::Block onBlock) {
    pa_simple* monitor = openMonitor(sampleRate, channels);
    if (monitor == nullptr)
        return nullptr;
    auto state = std::make_unique<State>();
    state->monitor = monitor;
    state->rate = sampleRate;
    state->channels = channels;
    state->onBlock = std::move(onBlock);
    State* running = state.get();
    state->reader = std::thread([running] { running->run(); });
    return std::unique_ptr<SystemSound>(new SystemSound(std::move(state)));
}

SystemSound::SystemSound(std::unique_ptr<State> state) : state_(std::move(state)) {}

SystemSound::~SystemSound() {
    state_->stopping.store(true);
    if (state_->reader.joinable())
        state_->reader.join();
    pa_simple_free(state_->monitor);
}

}  // namespace morvel::platform
