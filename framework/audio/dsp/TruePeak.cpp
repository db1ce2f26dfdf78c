#include "framework/audio/dsp/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace morvel::dsp {

namespace {

// ITU-R BS.1770-4, Annex 2, the interpolating filter's phases. The last two are the first two
// reversed.
// clang-format off
constexpr double kPhases[4][12] = {
    { 0.0017089843750,  0.0109863281250, -0.0196533203125,  0.0332031250000, -0.0594482421875,  0.1373291015625,
      0.9721679687500, -0.1022949218750,  0.0476074218750, -0.0266113281250,  0.0148925781250, -0.0083007812500},
    {-0.0291748046875,  0.0292968750000, -0.0517578125000,  0.0891113281250, -0.1665039062500,  0.4650878906250,
      0.7797851562500, -0.2003173828125,  0.1015625000000, -0.0582275390625,  0.0330810546875, -0.0189208984375},
    {-0.0189208984375,  0.0330810546875, -0.0582275390625,  0.1015625000000, -0.2003173828125,  0.7797851562500,
      0.4650878906250, -0.1665039062500,  0.0891113281250, -0.0517578125000,  0.0292968750000, -0.0291748046875},
    {-0.0083007812500,  0.0148925781250, -0.0266113281250,  0.0476074218750, -0.1022949218750,  0.9721679687500,
      0.1373291015625, -0.0594482421875,  0.0332031250000, -0.0196533203125,  0.0109863281250,  0.0017089843750},
};
// clang-format on

TruePeakMeter::Bank makeBank() noexcept {
    TruePeakMeter::Bank bank;
    // The Recommendation convolves (tap 0 on the newest sample); the bank's tap 0 is the oldest.
    for (std::size_t p = 0; p < 4; ++p)
        for (std::size_t i = 0; i < 12; ++i)
            bank.set(p, 11 - i, float(kPhases[p][i]));
    return bank;
}

}  // namespace

float samplePeak(const float* samples, std::int64_t count) noexcept {
    // Four running maxima side by side: a float maximum is not vectorised for us.
    using Lanes = float __attribute__((vector_size(16)));
    Lanes high = {}, low = {};
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        Lanes v;
        std::memcpy(&v, samples + i, sizeof(v));
        high = v > high ? v : high;
        low = v < low ? v : low;
    }
    float peak = 0.0f;
    for (int lane = 0; lane < 4; ++lane)
        peak = std::max({peak, high[lane], -low[lane]});
    for (; i < count; ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

const TruePeakMeter::Bank& TruePeakMeter::bs1770Phases() noexcept {
    static const Bank bank = makeBank();
    return bank;
}

TruePeakMeter::TruePeakMeter(int channels) : history_(std::size_t(std::max(channels, 0)) * kHistory, 0.0f) {}

void TruePeakMeter::feed(const float* samples, std::int64_t frames, int channel) noexcept {
    if (frames <= 0 || channel < 0 || std::size_t(channel + 1) * kHistory > history_.size())
        return;
    const Bank& bank = bs1770Phases();
    float* history = history_.data() + std::size_t(channel) * kHistory;
    float peak = peak_;
    // The first windows reach back into the history.
    const int head = int(std::min<std::int64_t>(frames, kHistory));
    float window[2 * kHistory];
    std::memcpy(window, history, sizeof(float) * kHistory);
    std::memcpy(window + kHistory, samples, sizeof(float) * std::size_t(head));
    peak = std::max(peak, bank.largestMagnitude(window, std::size_t(head)));
    if (frames > kHistory)
        peak = std::max(peak, bank.largestMagnitude(samples, std::size_t(frames - kHistory)));
    // The history becomes the last kHistory samples of history and input together.
    if (frames >= kHistory)
        std::memcpy(history, samples + frames - kHistory, sizeof(float) * kHistory);
    else
        std::memcpy(history, window + head, sizeof(float) * kHistory);
    peak_ = peak;
}

}  // namespace morvel::dsp
