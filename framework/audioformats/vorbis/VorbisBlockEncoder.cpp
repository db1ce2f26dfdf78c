// One block of the encoder's history to one audio packet: window, transform, mask, floor fit
// and quantisation, residue against the decoder's own floor curve, coupling, packet.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "framework/audioformats/vorbis/VorbisEncoder.h"
#include "framework/audioformats/vorbis/VorbisWindow.h"

namespace morvel::formats::vorbis {

namespace {
// The floor target of a line: the mask's amplitude (or a fraction of the line's own, so that
// loud lines keep a floor near their level) in inverse-dB table units of about 0.547 dB, 255
// being full scale.
constexpr double kLineFloorFraction = 0.0003387533943168819;
constexpr double kSilentAmplitude = 1.1e-7;
constexpr double kSilentTarget = 0.51377973630062;
constexpr double kDbPerStep = 0.5468749787419723;
// Posts of the two stereo channels this close take the lower value.
constexpr int kStereoPostMerge = 2;

float floorTarget(float coefficient, float mask) {
    const double v = std::max(std::sqrt(8.0 * double(mask)), kLineFloorFraction * std::fabs(double(coefficient)));
    if (v < kSilentAmplitude)
        return float(kSilentTarget);
    return float(255 + 20 * std::log10(std::min(v, 1.0)) / kDbPerStep);
}

}  // namespace

int Encoder::quantiseResidue(float value, float curve) {
    const float ratio = value / curve;
    const float rounded =
        std::round(std::clamp(ratio, -float(EncoderResidue::kMaxValue), float(EncoderResidue::kMaxValue)));
    return std::isnan(rounded) ? 0 : int(rounded);
}

void Encoder::couple(int& a, int& b) {
    const int m = std::abs(b) < std::abs(a) ? a : b;
    b = m > 0 ? a - b : b - a;
    a = m;
}

std::optional<int> Encoder::pointValue(float left, float leftCurve, float right, float rightCurve, double reach) {
    const double l = double(leftCurve), r = double(rightCurve);
    if (!(l > 0 && r > 0))
        return std::nullopt;
    const double limit = EncoderResidue::kMaxValue;
    const double value = std::clamp((double(left) * l + double(right) * r) / (l * l + r * r), -limit, limit);
    const int shared = int(value + (value < 0 ? -0.5 : 0.5));  // halves away from zero, as quantiseResidue
    // |shared - left / l| > reach, without dividing.
    if (std::fabs(shared * l - left) > reach * l || std::fabs(shared * r - right) > reach * r)
        return std::nullopt;
    return shared;
}

void Encoder::shareValues(const BlockConfig& config) {
    int* left = residues_[0].data();
    int* right = residues_[1].data();
    const float *leftSpectrum = spectra_[0].data(), *rightSpectrum = spectra_[1].data();
    const float *leftCurve = curves_[0].data(), *rightCurve = curves_[1].data();
    for (int k = config.pointLine; k < config.bandwidth; ++k) {
        // Equal values (most often both 0) already couple to an angle of 0.
        if (left[k] == right[k])
            continue;
        if (const auto shared = pointValue(leftSpectrum[k], leftCurve[k], rightSpectrum[k], rightCurve[k], pointReach_))
            left[k] = right[k] = *shared;
    }
}

float Encoder::sample(int channel, std::int64_t index) const {
    if (index < historyStart_ || index >= totalSamples_)
        return 0.0f;
    return history_[std::size_t(channel)][std::size_t(index - historyStart_)];
}

void Encoder::buildWindow(int size, bool previousLong, bool nextLong, bool isLong, float* out) const {
    std::fill(out, out + size, 1.0f);
    applyWindow(shortSlope_.data(), shortBlock_, isLong ? longSlope_.data() : shortSlope_.data(), size, previousLong,
                nextLong, isLong, out);
}

void Encoder::encodeBlock(std::int64_t centre, bool isLong, bool previousLong, bool nextLong, EncodedPacket& packet) {
    BlockConfig& cfg = isLong ? longConfig_ : shortConfig_;
    const int n = cfg.blockSize, half = n / 2;
    const int bandwidth = cfg.bandwidth;
    buildWindow(n, previousLong, nextLong, isLong, window_.data());

    for (int c = 0; c < channels_; ++c) {
        const auto ch = std::size_t(c);
        const std::int64_t start = centre - half;
        for (int j = 0; j < n; ++j)
            frame_[std::size_t(j)] = sample(c, start + j) * window_[std::size_t(j)];
        float* spectrum = spectra_[ch].data();
        cfg.mdct.forward(frame_.data(), spectrum);
        cfg.psycho.analyse(spectrum, masks_[ch].data());
        for (int k = 0; k < half; ++k)
            target_[std::size_t(k)] = floorTarget(spectrum[k], masks_[ch][std::size_t(k)]);
        std::fill(target_.begin() + bandwidth, target_.begin() + half, target_[std::size_t(bandwidth - 1)]);
        cfg.floor.fit(target_.data(), posts_[ch].data());
    }

    const std::size_t postCount = cfg.floor.xList().size();
    if (channels_ == 2)
        for (std::size_t i = 0; i < postCount; ++i) {
            int& a = posts_[0][i];
            int& b = posts_[1][i];
            if (std::abs(a - b) <= kStereoPostMerge)
                a = b = std::min(a, b);
        }

    bool anyInUse = false;
    for (int c = 0; c < channels_; ++c) {
        const auto ch = std::size_t(c);
        float* curve = curves_[ch].data();
        cfg.floor.quantise(posts_[ch].data(), coded_[ch].data(), curve);
        const float* spectrum = spectra_[ch].data();
        int* residue = residues_[ch].data();
        for (int k = 0; k < bandwidth; ++k)
            residue[k] = quantiseResidue(spectrum[k], curve[k]);
        std::fill(residue + bandwidth, residue + half, 0);
    }
    if (channels_ == 2)
        shareValues(cfg);
    for (int c = 0; c < channels_; ++c) {
        const int* residue = residues_[std::size_t(c)].data();
        const bool used = std::any_of(residue, residue + bandwidth, [](int v) { return v != 0; });
        inUse_[std::size_t(c)] = used;
        anyInUse |= used;
    }

    if (channels_ == 2) {
        int* magnitude = residues_[0].data();
        int* angle = residues_[1].data();
        for (int k = 0; k < half; ++k)
            couple(magnitude[k], angle[k]);
    }
    for (int c = 0; c < channels_; ++c) {
        const int* residue = residues_[std::size_t(c)].data();
        for (int k = 0; k < half; ++k)
            interleaved_[std::size_t(k * channels_ + c)] = residue[k];
    }

    bits_.bytes().clear();
    bits_.write(0, 1);
    bits_.write(isLong ? 1 : 0, 1);
    if (isLong) {
        bits_.write(previousLong ? 1 : 0, 1);
        bits_.write(nextLong ? 1 : 0, 1);
    }
    const std::uint64_t floorStart = bits_.bitCount();
    for (int c = 0; c < channels_; ++c) {
        if (inUse_[std::size_t(c)])
            cfg.floor.write(bits_, coded_[std::size_t(c)].data(), books_);
        else
            bits_.write(0, 1);
    }
    const std::uint64_t residueStart = bits_.bitCount();
    if (anyInUse)
        cfg.residue.write(bits_, interleaved_.data(), books_);
    floorBits_ += residueStart - floorStart;
    residueBits_ += bits_.bitCount() - residueStart;
    bits_.close();
    packet.data.assign(bits_.bytes().begin(), bits_.bytes().end());
}

}  // namespace morvel::formats::vorbis
