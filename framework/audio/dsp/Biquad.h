#pragma once
// One second-order IIR section in transposed direct form II, with the memories of two
// channels, and its designs. Coefficients are doubles divided by a0, and the recursion runs in
// double precision whatever the samples are: in single precision a low cut's poles near 1 leave
// errors of 1e-4 of the signal. A design that is stored as floats takes roundedToFloat().
//
// The designs take the frequency as ω, radians per sample: every caller clamps its frequencies
// (and Q values) by a rule of its own before it designs.
namespace morvel::dsp {

struct Biquad {
    // The Audio EQ Cookbook forms; any other number designs the identity.
    enum Kind : int { lowPass = 0, highPass = 1, lowShelf = 2, highShelf = 3, peak = 4, notch = 5, bandPass = 6 };

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1[2] = {0.0, 0.0};  // left, right
    double s2[2] = {0.0, 0.0};

    // The cookbook form of a kind at ω, with A = 10^(gain / 40) and the α given (sin ω / 2Q for
    // most uses; the band-pass has 0 dB at its centre).
    static Biquad cookbook(int kind, double w, double A, double alpha) noexcept;
    // The bilinear first-order high- or low-pass.
    static Biquad firstOrder(bool highPass, double w) noexcept;
    // Vicanek's matched low-passes, without the bilinear cramping near Nyquist; the second-order
    // one falls back to the cookbook form where its design is not finite.
    static Biquad matchedLowPass(double w, double q) noexcept;
    static Biquad matchedFirstOrderLowPass(double w) noexcept;
    // Orfanidis's peaking filter with the analogue gain at Nyquist; the identity for a gain
    // within 0.0001 dB of 0, the cookbook form where it degenerates.
    static Biquad matchedBell(double w, double gainDb, double q) noexcept;
    // The K-weighting of ITU-R BS.1770 for a rate, by the bilinear transform of its analogue
    // prototypes with the corners held below 0.45 of the rate: the pre-filter's high shelf and
    // the RLB high-pass.
    static Biquad kWeightingShelf(double sampleRate) noexcept;
    static Biquad kWeightingHighPass(double sampleRate) noexcept;

    // The same section with its coefficients rounded to single precision.
    Biquad roundedToFloat() const noexcept;
    void copyCoefficients(const Biquad& other) noexcept {
        b0 = other.b0, b1 = other.b1, b2 = other.b2, a1 = other.a1, a2 = other.a2;
    }
    // |H(e^jω)| at ω = 2π frequency / sampleRate, and 20 log10 of it (at least -240 dB).
    double magnitude(double frequency, double sampleRate) const noexcept;
    double responseDb(double frequency, double sampleRate) const noexcept;

    void reset() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0; }

    // The next output of one channel.
    double process(double x, int channel) noexcept {
        const double y = b0 * x + s1[channel];
        s1[channel] = b1 * x - a1 * y + s2[channel];
        s2[channel] = b2 * x - a2 * y;
        return y;
    }
    // Both channels in place, in one pass (two independent recursions).
    void process(float* left, float* right, int frames) noexcept;
    // One channel in place.
    void process(float* samples, int frames, int channel) noexcept;
};

}  // namespace morvel::dsp
