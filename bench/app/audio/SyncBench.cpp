// Synchronising two 15-minute clips at 48 kHz: both envelopes, three 2^19-point transforms and
// the Pearson check ("Sync15min"), and the correlation of the two envelopes alone
// ("Correlate15min"). Beside ours: the same correlation through FFTW in single precision with
// estimate plans (the same envelopes, lag scan and Pearson check around it), and, for the
// correlation, scipy.signal.correlate (method "fft") with numpy's normalisation and argmax.
#include <fftw3.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <complex>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/audio/AudioSync.h"
#include "app/audio/internal/SyncFft.h"
#include "bench/support/PythonPeer.h"

namespace {

using ardel::sync::Correlation;
using ardel::sync::Envelope;

constexpr int kRate = 48000;
// The second clip ends at 1.234 + 900 = 901.234 s, so the 902 s that recording() makes cover both
// clips. Raising this or the offset means lengthening the recording as well.
constexpr double kClipSeconds = 900.0;
constexpr double kOffsetSeconds = 1.234;

// 902 s of bursts of noise at random levels and lengths, ten seconds laid out once and
// repeated; the second clip starts 1.234 s into it.
std::shared_ptr<const ardel::AudioData> recording() {
    // Only the first ten seconds, 480,000 frames a channel, draw noise. The rest is copied, which
    // spares drawing for all 43,296,000 frames.
    auto a = std::make_shared<ardel::AudioData>();
    a->sampleRate = kRate;
    const std::size_t pattern = std::size_t(kRate) * 10;
    const std::size_t frames = std::size_t(kRate) * 902;
    a->left.resize(frames);
    a->right.resize(frames);
    // The fixed seed gives each run the same audio, so timings from different runs compare like
    // with like.
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::uniform_real_distribution<double> level(0.001, 0.5);
    double gain = 0.0;
    for (std::size_t i = 0; i < pattern; ++i) {
        // A new level is drawn every 2400 frames, 50 ms at 48 kHz, which makes 200 levels in the
        // pattern. About a third of them are silence, so the envelope has clear edges to line up.
        if (i % 2400 == 0)
            gain = random() % 3 == 0 ? 0.0 : level(random);
        a->left[i] = float(gain) * noise(random);
        a->right[i] = float(gain) * noise(random);
    }
    // Ascending order matters: from the third repeat on, frame i - pattern is itself a copy made
    // earlier in this loop. The audio then repeats exactly, so lags ten seconds apart line up the
    // same content.
    for (std::size_t i = pattern; i < frames; ++i) {
        a->left[i] = a->left[i - pattern];
        a->right[i] = a->right[i - pattern];
    }
    return a;
}

struct Envelopes {
    Envelope reference, other;
};

Envelopes envelopes(const ardel::AudioData& audio) {
    using namespace ardel::sync;
    return {envelope(audio, 0.0, kClipSeconds, kMaxAnalysedSeconds),
            envelope(audio, kOffsetSeconds, kOffsetSeconds + kClipSeconds, kMaxAnalysedSeconds)};
}

// The correlation as ours computes it, with FFTW's transforms in place of ours (its complex
// values are laid out as std::complex<float>).
std::optional<Correlation> correlateFftw(const Envelope& reference, const Envelope& other, double rate) {
    const auto a = std::int64_t(reference.size()), b = std::int64_t(other.size());
    // The transform's correlation is circular, so n must be at least a + b to keep positive and
    // negative lags from wrapping onto each other. Two envelopes of 180,000 values, for example,
    // need 360,000 and get 2^19 = 524,288.
    int n = 1;
    while (n < a + b)
        n <<= 1;
    auto* x = fftwf_alloc_complex(std::size_t(n));
    auto* y = fftwf_alloc_complex(std::size_t(n));
    // The transforms run in place, and the plans are made before the buffers are filled, because
    // planning may overwrite them with flags other than FFTW_ESTIMATE. Planning happens on every
    // call, so its cost is part of the measured time.
    fftwf_plan forwardX = fftwf_plan_dft_1d(n, x, x, FFTW_FORWARD, FFTW_ESTIMATE);
    fftwf_plan forwardY = fftwf_plan_dft_1d(n, y, y, FFTW_FORWARD, FFTW_ESTIMATE);
    fftwf_plan inverse = fftwf_plan_dft_1d(n, x, x, FFTW_BACKWARD, FFTW_ESTIMATE);
    // Values past the end of each envelope are the zero padding, and the imaginary parts are zero
    // because envelopes are real.
    for (std::int64_t i = 0; i < n; ++i) {
        x[i][0] = i < a ? reference[std::size_t(i)] : 0.0f;
        y[i][0] = i < b ? other[std::size_t(i)] : 0.0f;
        x[i][1] = y[i][1] = 0.0f;
    }
    fftwf_execute(forwardX);
    fftwf_execute(forwardY);
    for (int k = 0; k < n; ++k) {
        // This is x times the conjugate of y, which makes the inverse a correlation and not a
        // convolution. The real part waits in re because the next line still needs the old
        // x[k][0]. With x = 1 + 2i and y = 3 + 4i the result is 11 + 2i.
        const float re = x[k][0] * y[k][0] + x[k][1] * y[k][1];
        x[k][1] = x[k][1] * y[k][0] - x[k][0] * y[k][1];
        x[k][0] = re;
    }
    // FFTW does not scale its inverse, so every value is n times the true sum, the same factor at
    // each lag. Lag L sits at index L, and a negative lag at n + L.
    fftwf_execute(inverse);
    // bestLag reads the values straight from x, so the buffers are freed only after it returns.
    auto found =
        ardel::sync::bestLag(reinterpret_cast<const std::complex<float>*>(x), std::size_t(n), reference, other, rate);
    fftwf_destroy_plan(forwardX);
    fftwf_destroy_plan(forwardY);
    fftwf_destroy_plan(inverse);
    fftwf_free(x);
    fftwf_free(y);
    return found;
}

void runSync(benchmark::State& state, bool fftw) {
    const auto audio = recording();
    for (auto _ : state) {
        // The envelopes are rebuilt in every pass because this row measures the whole
        // synchronisation. The flag changes only the correlation.
        const Envelopes e = envelopes(*audio);
        const auto found = fftw ? correlateFftw(e.reference, e.other, ardel::sync::kEnvelopeRate)
                                : ardel::sync::correlate(e.reference, e.other, ardel::sync::kEnvelopeRate);
        benchmark::DoNotOptimize(found);
    }
}

// Built at the first call and kept for all the correlation rows. The recording, about 346 MB of
// samples, is released as soon as the envelopes exist.
const Envelopes& sharedEnvelopes() {
    static const Envelopes e = envelopes(*recording());
    return e;
}

// Timed by hand, as the scipy row times itself, so that the three rows carry one name.
void runCorrelate(benchmark::State& state, bool fftw) {
    // Fetched ahead of the loop, so the first row to run does not time the making of the
    // envelopes.
    const Envelopes& e = sharedEnvelopes();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto found = fftw ? correlateFftw(e.reference, e.other, ardel::sync::kEnvelopeRate)
                                : ardel::sync::correlate(e.reference, e.other, ardel::sync::kEnvelopeRate);
        benchmark::DoNotOptimize(found);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void writeFloats(const std::filesystem::path& path, const Envelope& values) {
    // The file is bare 32-bit floats in the host's byte order, which the script reads as
    // little-endian. The temporary stream closes at the end of this statement, so the file is
    // complete before Python opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * sizeof(float)));
}

void runScipy(benchmark::State& state) {
    const Envelopes& e = sharedEnvelopes();
    const auto folder = std::filesystem::temp_directory_path();
    const auto a = folder / "ardel-sync-bench-a.f32", b = folder / "ardel-sync-bench-b.f32";
    writeFloats(a, e.reference);
    writeFloats(b, e.other);
    // The script loads both files before its clock starts and prints the best of five passes in
    // seconds. A lag counts only if the overlap is at least a quarter of the shorter envelope and
    // at least 200 values. For lengths 10 and 8, lag -3 overlaps by min(5, 10) - 0 = 5.
    benchpeer::reportPythonTime(state, R"(
import time
import numpy as np
import scipy.signal
a = np.fromfile(')" + a.string() + R"(', dtype='<f4')
b = np.fromfile(')" + b.string() + R"(', dtype='<f4')
best = 1e9
for _ in range(5):
    t = time.perf_counter()
    c = scipy.signal.correlate(a, b, mode='full', method='fft')
    lags = scipy.signal.correlation_lags(len(a), len(b), mode='full')
    overlap = np.minimum(lags + len(b), len(a)) - np.maximum(lags, 0)
    admitted = overlap >= max(min(len(a), len(b)) // 4, 200)
    v = c[admitted] / np.sqrt(overlap[admitted])
    k = int(np.argmax(v))
    peak = (v[k] - v.mean()) / v.std()
    lag = int(lags[admitted][k])
    x = a[max(lag, 0):min(len(b) + lag, len(a))]
    y = b[max(lag, 0) - lag:min(len(b) + lag, len(a)) - lag]
    r = np.corrcoef(x, y)[0, 1]
    best = min(best, time.perf_counter() - t)
print(best)
)",
                                "scipy.signal.correlate");
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}

// The initialiser runs during static initialisation, which registers the rows before main starts.
// The bool exists only to give it something to initialise.
const bool kRegistered = [] {
    benchmark::RegisterBenchmark("Sync15min:ardel", runSync, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Sync15min:fftw", runSync, true)->Unit(benchmark::kMillisecond);
    // UseManualTime is what makes the library use the times runCorrelate passes to
    // SetIterationTime.
    benchmark::RegisterBenchmark("Correlate15min:ardel", runCorrelate, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Correlate15min:fftw", runCorrelate, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Correlate15min:scipy", runScipy)->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
