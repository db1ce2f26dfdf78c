// ALSA capture for the microphone track of screen recordings.
#include "framework/video/internal/Microphone.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace morvel::platform {

namespace {

constexpr const char* kDevice = "default";
// Frames read at a time, and how long the device buffers: short enough to follow the picture.
constexpr snd_pcm_uframes_t kBlockFrames = 1024;
constexpr unsigned kBufferMicroseconds = 200000;
// The reader wakes at least this often to see whether it should stop.
constexpr int kWaitMilliseconds = 100;

void ignoreLibraryMessage(const char*, int, const char*, int, const char*, ...) {}

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

snd_pcm_t* openCapture(int sampleRate, int channels) {
    // A missing or busy device is an ordinary answer here; the library would print it.
    snd_lib_error_set_handler(ignoreLibraryMessage);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, kDevice, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(channels),
                           unsigned(sampleRate), 1, kBufferMicroseconds) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

}  // namespace

bool microphoneOpens() {
    snd_lib_error_set_handler(ignoreLibraryMessage);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, kDevice, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0)
        return false;
    snd_pcm_close(pcm);
    return true;
}

struct Microphone::State {
    snd_pcm_t* pcm = nullptr;
    int channels = 0;
    Block onBlock;
    std::atomic<bool> stopping{false};
    std::thread reader;

    void run() {
        std::vector<float> block(kBlockFrames * std::size_t(channels));
        while (!stopping.load()) {
            if (snd_pcm_wait(pcm, kWaitMilliseconds) == 0)
                continue;
            const double time = monotonicSeconds();
            const snd_pcm_sframes_t got = snd_pcm_readi(pcm, block.data(), kBlockFrames);
            if (got == -EAGAIN)
                continue;
            if (got < 0) {
                // An overrun or a suspend: start again; anything else ends the track.
                if (snd_pcm_recover(pcm, int(got), 1) < 0)
                    return;
                continue;
            }
            if (got > 0 && !stopping.load())
                onBlock(block.data(), int(got), time);
        }
    }
};

std::unique_ptr<Microphone> Microphone::open(int sampleRate, int channels, Block onBlock) {
    snd_pcm_t* pcm = openCapture(sampleRate, channels);
    if (pcm == nullptr)
        return nullptr;
    auto state = std::make_unique<State>();
    state->pcm = pcm;
    state->channels = channels;
    state->onBlock = std::move(onBlock);
    State* running = state.get();
    state->reader = std::thread([running] { running->run(); });
    return std::unique_ptr<Microphone>(new Microphone(std::move(state)));
}

Microphone::Microphone(std::unique_ptr<State> state) : state_(std::move(state)) {}

Microphone::~Microphone() {
    state_->stopping.store(true);
    if (state_->reader.joinable())
        state_->reader.join();
    snd_pcm_close(state_->pcm);
}

}  // namespace morvel::platform
