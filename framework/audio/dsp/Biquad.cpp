#include "framework/audio/dsp/Biquad.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace morvel::dsp {

namespace {

constexpr double kPi = std::numbers::pi;

// The K-weighting's analogue prototypes (BS.1770 gives them as coefficients at 48 kHz).
constexpr double kShelfFrequency = 1681.974450955533;
constexpr double kShelfQ = 0.7071752369554196;
constexpr double kShelfGainDb = 3.999843853973347;
constexpr double kShelfBandExponent = 0.4996667741545416;
constexpr double kHighPassFrequency = 38.13547087602444;
constexpr double kHighPassQ = 0.5003270373238773;
constexpr double kHighestCorner = 0.45;  // of the rate

Biquad normalised(double n0, double n1, double n2, double d0, double d1, double d2) noexcept {
    Biquad s;
    s.b0 = n0 / d0;
    s.b1 = n1 / d0;
    s.b2 = n2 / d0;
    s.a1 = d1 / d0;
    s.a2 = d2 / d0;
    return s;
}

bool finite(const Biquad& s, bool withB2) noexcept {
    return std::isfinite(s.b0 + s.b1 + (withB2 ? s.b2 : 0.0) + s.a1 + s.a2);
}

// The bilinear transform's denominator of a second-order analogue prototype.
struct Prototype {
    double K, a0, a1, a2;
};

Prototype prototype(double frequency, double q, double rate) noexcept {
    const double K = std::tan(kPi * std::min(frequency, kHighestCorner * rate) / rate);
    const double a0 = 1.0 + K / q + K * K;
    return {K, a0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / q + K * K) / a0};
}

}  // namespace

Biquad Biquad::cookbook(int kind, double w, double A, double alpha) noexcept {
    const double c = std::cos(w);
    const double root = 2.0 * std::sqrt(A) * alpha;
    switch (kind) {
        case lowPass:
            return normalised((1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        case highPass:
            return normalised((1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        case lowShelf:
            return normalised(A * ((A + 1.0) - (A - 1.0) * c + root), 2.0 * A * ((A - 1.0) - (A + 1.0) * c),
                              A * ((A + 1.0) - (A - 1.0) * c - root), (A + 1.0) + (A - 1.0) * c + root,
                              -2.0 * ((A - 1.0) + (A + 1.0) * c), (A + 1.0) + (A - 1.0) * c - root);
        case highShelf:
            return normalised(A * ((A + 1.0) + (A - 1.0) * c + root), -2.0 * A * ((A - 1.0) + (A + 1.0) * c),
                              A * ((A + 1.0) + (A - 1.0) * c - root), (A + 1.0) - (A - 1.0) * c + root,
                              2.0 * ((A - 1.0) - (A + 1.0) * c), (A + 1.0) - (A - 1.0) * c - root);
        case peak:
            return normalised(1.0 + alpha * A, -2.0 * c, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * c, 1.0 - alpha / A);
        case notch:
            return normalised(1.0, -2.0 * c, 1.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        case bandPass:
            return normalised(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
        default:
            return Biquad();
    }
}

Biquad Biquad::firstOrder(bool highPass, double w) noexcept {
    const double K = std::tan(w / 2.0);
    Biquad s;
    s.a1 = (K - 1) / (K + 1);
    if (highPass) {
        s.b0 = 1 / (K + 1);
        s.b1 = -s.b0;
    } else {
        s.b0 = K / (K + 1);
        s.b1 = s.b0;
    }
    return s;
}

Biquad Biquad::matchedFirstOrderLowPass(double w) noexcept {
    const double p = std::exp(-w);
    const double k = 1 / std::sqrt(1 + (kPi / w) * (kPi / w));
    Biquad s;
    s.b0 = ((1 - p) + k * (1 + p)) / 2;
    s.b1 = ((1 - p) - k * (1 + p)) / 2;
    s.a1 = -p;
    return s;
}

Biquad Biquad::matchedLowPass(double w, double q) noexcept {
    const double zeta = 1 / (2 * q);
    const double r = std::exp(-zeta * w);
    Biquad s;
    s.a1 = zeta <= 1 ? -2 * r * std::cos(std::sqrt(1 - zeta * zeta) * w)
                     : -2 * r * std::cosh(std::sqrt(zeta * zeta - 1) * w);
    s.a2 = r * r;
    const double sinHalf = std::sin(w / 2);
    const double phi1 = sinHalf * sinHalf;
    const double phi0 = 1 - phi1;
    const double phi2 = 4 * phi0 * phi1;
    const double A0 = (1 + s.a1 + s.a2) * (1 + s.a1 + s.a2);
    const double A1 = (1 - s.a1 + s.a2) * (1 - s.a1 + s.a2);
    const double A2 = -4 * s.a2;
    const double R1 = q * q * (A0 * phi0 + A1 * phi1 + A2 * phi2);
    const double B1 = std::max((R1 - A0 * phi0) / phi1, 0.0);
    s.b0 = (std::sqrt(A0) + std::sqrt(B1)) / 2;
    s.b1 = std::sqrt(A0) - s.b0;
    if (!finite(s, false))
        return cookbook(lowPass, w, 1.0, std::sin(w) / (2.0 * q));
    return s;
}

Biquad Biquad::matchedBell(double w, double gainDb, double q) noexcept {
    if (std::abs(gainDb) < 0.0001)
        return Biquad();
    const auto fallback = [&] { return cookbook(peak, w, std::pow(10.0, gainDb / 40.0), std::sin(w) / (2.0 * q)); };
    const double G = std::pow(10.0, gainDb / 20.0);
    const double dw = std::min(w / q, 3.078760800517997);
    const double pi2 = kPi * kPi;
    const double d = (w * w - pi2) * (w * w - pi2);
    const double G1 = std::sqrt((d + G * pi2 * dw * dw) / (d + pi2 * dw * dw / G));
    const double GG = G * G;
    const double G11 = G1 * G1;
    if (std::abs(GG - 1) < 1e-12 || std::abs(GG - G) < 1e-12 || std::abs(G - G11) < 1e-12)
        return fallback();
    const double tanHalf = std::tan(w / 2);
    const double W2 = tanHalf * tanHalf * std::sqrt(std::abs(GG - G11) / std::abs(GG - 1));
    const double dW = (1 + std::sqrt(std::abs(G - 1) / std::abs(G - G11)) * W2) * std::tan(dw / 2);
    const double C =
        dW * dW * std::abs(G - G11) - 2 * W2 * (std::abs(G - G1) - std::sqrt(std::abs(G - 1) * std::abs(G - G11)));
    const double D = 2 * W2 * (std::abs(GG - G1) - std::sqrt(std::abs(GG - 1) * std::abs(GG - G11)));
    const double A = std::sqrt(std::max((C + D) / std::abs(GG - G), 0.0));
    const double B = std::sqrt(std::max((GG * C + G * D) / std::abs(GG - G), 0.0));
    const double N = 1 + W2 + A;
    Biquad s;
    s.b0 = (G1 + W2 + B) / N;
    s.b1 = -2 * (G1 - W2) / N;
    s.b2 = (G1 + W2 - B) / N;
    s.a1 = -2 * (1 - W2) / N;
    s.a2 = (1 + W2 - A) / N;
    if (!finite(s, true))
        return fallback();
    return s;
}

Biquad Biquad::kWeightingShelf(double sampleRate) noexcept {
    const Prototype p = prototype(kShelfFrequency, kShelfQ, sampleRate);
    const double Vh = std::pow(10.0, kShelfGainDb / 20.0);
    const double Vb = std::pow(Vh, kShelfBandExponent);
    const double K = p.K;
    Biquad s;
    s.b0 = (Vh + Vb * K / kShelfQ + K * K) / p.a0;
    s.b1 = 2.0 * (K * K - Vh) / p.a0;
    s.b2 = (Vh - Vb * K / kShelfQ + K * K) / p.a0;
    s.a1 = p.a1;
    s.a2 = p.a2;
    return s;
}

Biquad Biquad::kWeightingHighPass(double sampleRate) noexcept {
    const Prototype p = prototype(kHighPassFrequency, kHighPassQ, sampleRate);
    Biquad s;
    s.b0 = 1.0;
    s.b1 = -2.0;
    s.b2 = 1.0;
    s.a1 = p.a1;
    s.a2 = p.a2;
    return s;
}

Biquad Biquad::roundedToFloat() const noexcept {
    Biquad s = *this;
    s.b0 = double(float(b0));
    s.b1 = double(float(b1));
    s.b2 = double(float(b2));
    s.a1 = double(float(a1));
    s.a2 = double(float(a2));
    return s;
}

double Biquad::magnitude(double frequency, double sampleRate) const noexcept {
    const double w = 2.0 * kPi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = z1 * z1;
    return std::abs(b0 + b1 * z1 + b2 * z2) / std::abs(1.0 + a1 * z1 + a2 * z2);
}

double Biquad::responseDb(double frequency, double sampleRate) const noexcept {
    return 20.0 * std::log10(std::max(magnitude(frequency, sampleRate), 1e-12));
}

void Biquad::process(float* left, float* right, int frames) noexcept {
    const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    double l1 = s1[0], l2 = s2[0], r1 = s1[1], r2 = s2[1];
    for (int i = 0; i < frames; ++i) {
        const double xl = left[i], xr = right[i];
        const double yl = c0 * xl + l1;
        const double yr = c0 * xr + r1;
        l1 = c1 * xl - d1 * yl + l2;
        r1 = c1 * xr - d1 * yr + r2;
        l2 = c2 * xl - d2 * yl;
        r2 = c2 * xr - d2 * yr;
        left[i] = float(yl);
        right[i] = float(yr);
    }
    s1[0] = l1, s2[0] = l2, s1[1] = r1, s2[1] = r2;
}

void Biquad::process(float* samples, int frames, int channel) noexcept {
    const double c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    double m1 = s1[channel], m2 = s2[channel];
    for (int i = 0; i < frames; ++i) {
        const double x = samples[i];
        const double y = c0 * x + m1;
        m1 = c1 * x - d1 * y + m2;
        m2 = c2 * x - d2 * y;
        samples[i] = float(y);
    }
    s1[channel] = m1, s2[channel] = m2;
}

}  // namespace morvel::dsp
