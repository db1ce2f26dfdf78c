// activeRegions over an hour of stereo at 48 kHz, as a real-time factor ("realtime": how many
// times faster than the hour plays). Each channel is one stretch of 2^21 frames of bursts and
// pauses mapped again and again into a single run of address space, as the loudness benchmark
// feeds one minute sixty times: 16 MiB of memory in place of 1.4 GB.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "app/audio/SoundControls.h"

namespace {

constexpr int kRate = 48000;
constexpr std::size_t kHourFrames = std::size_t(kRate) * 3600;
constexpr std::size_t kStretchFrames = std::size_t(1) << 21;

// The stretch repeated until it covers an hour, read-only; null when the mapping failed.
class RepeatedStretch {
public:
    explicit RepeatedStretch(const std::vector<float>& stretch) {
        const std::size_t bytes = stretch.size() * sizeof(float);
        copies_ = (kHourFrames + stretch.size() - 1) / stretch.size();
        const int fd = memfd_create("ardel-bench-stretch", 0);
        if (fd < 0)
            return;
        void* base = MAP_FAILED;
        if (ftruncate(fd, off_t(bytes)) == 0 && pwrite(fd, stretch.data(), bytes, 0) == ssize_t(bytes))
            base = mmap(nullptr, bytes * copies_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        bool mapped = base != MAP_FAILED;
        for (std::size_t c = 0; mapped && c < copies_; ++c)
            mapped = mmap(static_cast<char*>(base) + c * bytes, bytes, PROT_READ, MAP_SHARED | MAP_FIXED, fd, 0) !=
                     MAP_FAILED;
        close(fd);
        if (base != MAP_FAILED) {
            base_ = base;
            length_ = bytes * copies_;
        }
        if (mapped)
            data_ = static_cast<const float*>(base);
    }
    ~RepeatedStretch() {
        if (base_)
            munmap(base_, length_);
    }
    RepeatedStretch(const RepeatedStretch&) = delete;
    RepeatedStretch& operator=(const RepeatedStretch&) = delete;

    const float* data() const { return data_; }

private:
    void* base_ = nullptr;
    std::size_t length_ = 0, copies_ = 0;
    const float* data_ = nullptr;
};

// Bursts of noise a quarter to one and a half seconds long at random levels, with pauses.
std::vector<float> stretch(unsigned seed) {
    std::vector<float> s(kStretchFrames);
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::uniform_int_distribution<std::size_t> length(kRate / 4, kRate * 3 / 2);
    std::uniform_real_distribution<float> level(0.0f, 0.4f);
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t end = std::min(s.size(), at + length(random));
        const float g = random() % 3 == 0 ? 0.0005f : level(random);
        for (; at < end; ++at)
            s[at] = g * noise(random);
    }
    return s;
}

void runActiveRegions(benchmark::State& state) {
    const RepeatedStretch left(stretch(3)), right(stretch(4));
    if (!left.data() || !right.data()) {
        state.SkipWithError("the hour could not be mapped");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ardel::sound::activeRegions(left.data(), right.data(), kHourFrames, kRate, 5.0));
    state.counters["realtime"] = benchmark::Counter(3600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

const bool kRegistered = [] {
    benchmark::RegisterBenchmark("ActiveRegions1h:ardel", runActiveRegions)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
