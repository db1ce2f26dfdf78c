/*
 * Sums the input to mono, delays it and cuts its lows, then splits it: a tapped buffer makes the
 * early reflections, while allpass diffusers feed sixteen recirculating delay lines. prepareToPlay
 * has to run first, because it sizes the buffers whose sizes updateLines then reads. processBlock
 * calls updateLines again at the start of a block to follow the parameters, and the line delays
 * glide to the new targets sample by sample. Within a sample all lines are read before any is
 * written, since the matrix mixes every line into every other.
 */
#include "effects/Reverb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/internal/Interpolation.h"
#include "effects/internal/StereoChannels.h"
#include "effects/internal/ValueText.h"
#include "framework/audio/dsp/Biquad.h"

namespace ravelo {

using morvel::String;

namespace {

constexpr double kPi = std::numbers::pi;

// clang-format off
constexpr double kLineMs[16] = {22.7, 25.9, 29.3, 32.1, 35.9, 39.7, 43.1, 47.9,
                                52.3, 56.9, 61.7, 66.1, 71.3, 77.9, 84.1, 91.3};
constexpr double kLoopApMs[16] = {1.3, 2.9, 1.7, 3.7, 2.3, 4.1, 1.9, 5.3, 2.7, 4.7, 3.1, 5.9, 2.1, 4.3, 3.3, 5.1};
constexpr float kInputSigns[16] = {1, -1, -1, 1, 1, 1, -1, -1, 1, -1, 1, -1, -1, 1, 1, 1};
// The left and right signs differ on ten of the sixteen lines, so the two sides sum the same lines
// into different signals.
constexpr float kLeftSigns[16] = {1, -1, 1, 1, -1, 1, -1, -1, 1, 1, -1, 1, -1, 1, 1, -1};
constexpr float kRightSigns[16] = {1, 1, -1, 1, 1, -1, -1, 1, -1, 1, 1, -1, -1, -1, 1, 1};

// sizeScale multiplies line and loop allpass lengths. earlyMs is the span of the early taps at a
// size factor of 1, and does not depend on sizeScale. loopGain is the loop allpass gain at full
// diffusion, and bloom switches in the three extra diffusers.
struct Mode {
    float sizeScale;
    float earlyLevel;
    float earlyMs;
    float loopGain;
    float lateLevel;
    bool bloom;
};
// Indexed by the mode parameter, so the rows must keep the order of its choice strings. A
// sizeScale above 1.55 would need a larger kLargestScale, and an earlyMs above 110 a longer early
// buffer.
constexpr Mode kModes[7] = {
    {0.42f, 0.85f, 22.0f,  0.55f, 0.75f, false},  // Room
    {0.65f, 0.6f,  38.0f,  0.6f,  0.9f,  false},  // Chamber
    {1.0f,  0.32f, 65.0f,  0.6f,  1.0f,  false},  // Hall
    {0.55f, 0.0f,  1.0f,   0.72f, 1.0f,  false},  // Plate
    {1.55f, 0.25f, 110.0f, 0.65f, 1.0f,  false},  // Cathedral
    {0.38f, 1.0f,  28.0f,  0.45f, 0.4f,  false},  // Ambience
    {1.1f,  0.0f,  1.0f,   0.7f,  1.0f,  true},   // Bloom
};

// fraction places the tap within the early span, where 1 is its far end; the gain's sign is the
// reflection's polarity.
struct Tap {
    float fraction;
    float gain;
};
constexpr Tap kLeftTaps[12] = {
    {1.0f, -0.11080315f}, {0.88f, 0.14427991f}, {0.77f, -0.18378292f}, {0.67f, 0.2290076f},
    {0.58f, 0.27915168f}, {0.49f, -0.34027538f}, {0.41f, 0.40575734f}, {0.34f, -0.47331223f},
    {0.26f, 0.56439555f}, {0.19f, 0.6583622f}, {0.13f, -0.7512626f}, {0.07f, 0.857272f}};
constexpr Tap kRightTaps[12] = {
    {0.97f, 0.11080315f}, {0.91f, -0.14427991f}, {0.82f, 0.18378292f}, {0.71f, 0.2290076f},
    {0.61f, -0.27915168f}, {0.53f, -0.34027538f}, {0.45f, 0.40575734f}, {0.37f, 0.47331223f},
    {0.29f, -0.56439555f}, {0.22f, 0.6583622f}, {0.11f, 0.7512626f}, {0.05f, -0.857272f}};
// clang-format on

constexpr double kDiffuserSeconds[4] = {0.0047, 0.0036, 0.0127, 0.0093};
// 1.6 times kBloomSeconds, the lengths at the largest size: 0.023 x 1.6 = 0.0368.
constexpr double kBloomBufferSeconds[3] = {0.0368, 0.0592, 0.0944};
constexpr double kBloomSeconds[3] = {0.023, 0.037, 0.059};
constexpr float kBloomGain = 0.72f;

// The largest mode scale times the largest size factor, for which every line is sized.
constexpr double kLargestScale = 1.55 * 1.6;
// The modulated read swings up to twice the deepest modulation, 2 x 0.0025 s.
constexpr double kModulationRoomSeconds = 0.005;

// These match the order of the character parameter's choice strings.
constexpr int kVintage = 0;
constexpr int kClassic = 1;
constexpr int kClean = 2;

String times(float value, int) {
    return valueText::fixed(value, 2, "x");
}

// Schroeder allpass over its whole buffer up to length.
float allpass(ReverbDevice::Allpass& a, float x, float gain) noexcept {
    const float z = a.buffer[std::size_t(a.pos)];
    // With gain g the output is -g x + (1 - g²) z, which has a flat magnitude response while |g| <
    // 1. An impulse of 1 at g = 0.5 gives -0.5 at once, then 0.75 and 0.375 at one and two
    // lengths.
    const float w = x + gain * z;
    a.buffer[std::size_t(a.pos)] = w;
    if (++a.pos >= a.length)
        a.pos = 0;
    return z - gain * w;
}

// In place: y becomes H16 y.
void walshHadamard(float* y) noexcept {
    // Four passes of sums and differences at spans 1, 2, 4 and 8. Nothing is normalised, so the
    // vector's norm grows by 4 and the caller has to scale by 0.25.
    for (int span = 1; span < 16; span <<= 1)
        for (int start = 0; start < 16; start += span << 1)
            for (int i = start; i < start + span; ++i) {
                const float a = y[i];
                const float b = y[i + span];
                y[i] = a + b;
                y[i + span] = a - b;
            }
}

// Maps size 0, 0.5 and 1 to 0.35, 0.975 and 1.6.
float sizeFactor(float size) noexcept {
    return size * 1.25f + 0.35f;
}

}  // namespace

ReverbDevice::ReverbDevice() {
    using params::makeFloat;
    preDelay_ = add(makeFloat("preDelay", "Pre-Delay", {0.0f, 200.0f, 0.0f, 1.0f}, 10.0f, params::ms));
    size_ = add(makeFloat("size", "Size", {0.0f, 1.0f, 0.0f, 1.0f}, 0.5f, params::percent));
    decay_ = add(makeFloat("decay", "Decay", {0.2f, 20.0f, 0.0f, 0.32197878f}, 2.0f, params::seconds));
    damping_ = add(makeFloat("damping", "High Cut", {1000.0f, 20000.0f, 0.0f, 0.44485423f}, 6000.0f, params::hz));
    lowCut_ = add(makeFloat("lowCut", "Low Cut", {20.0f, 1000.0f, 0.0f, 0.40903395f}, 120.0f, params::hz));
    width_ = add(makeFloat("width", "Width", {0.0f, 1.0f, 0.0f, 1.0f}, 1.0f, params::percent));
    mix_ = add(makeFloat("mix", "Dry/Wet", {0.0f, 1.0f, 0.0f, 1.0f}, 0.3f, params::percent));
    mode_ = add(
        params::makeChoice("mode", "Mode", {"Room", "Chamber", "Hall", "Plate", "Cathedral", "Ambience", "Bloom"}, 2));
    character_ = add(params::makeChoice("character", "Character", {"Vintage", "Classic", "Clean"}, 2));
    diffusion_ = add(makeFloat("diffusion", "Diffusion", {0.0f, 1.0f, 0.0f, 1.0f}, 0.75f, params::percent));
    modDepth_ = add(makeFloat("modDepth", "Mod Depth", {0.0f, 1.0f, 0.0f, 1.0f}, 0.35f, params::percent));
    modRate_ = add(makeFloat("modRate", "Mod Rate", {0.05f, 5.0f, 0.0f, 0.36731407f}, 0.6f, params::hz));
    bassDecay_ = add(makeFloat("bassDecay", "Bass Decay", {0.5f, 3.0f, 0.0f, 0.5445137f}, 1.2f, times));
    early_ = add(makeFloat("early", "Early", {0.0f, 1.0f, 0.0f, 1.0f}, 0.5f, params::percent));
}

std::vector<morvel::AudioProcessorParameter*> ReverbDevice::getPanelParameters() {
    // This order is the panel's, not the constructor's; the fourteen entries fill two rows of
    // getPanelColumns' seven.
    return {mode_,      character_, preDelay_, size_,    decay_,  bassDecay_, mix_,
            diffusion_, early_,     modDepth_, modRate_, lowCut_, damping_,   width_};
}

double ReverbDevice::getTailLengthSeconds() const {
    // A bass decay below 1 does not shorten the tail, because the middle band still rings for the
    // full decay. At the defaults this is 2 x 1.2 x 1.2 + 0.01 + 0.3 = 3.19 s.
    return double(plain(decay_)) * std::max(double(plain(bassDecay_)), 1.0) * 1.2 + double(plain(preDelay_)) / 1000.0 +
           0.3;
}

// A 32-bit xorshift scaled to -1..1. A state of zero would stay zero for good, so the seed must
// not be zero.
float ReverbDevice::nextNoise() noexcept {
    noise_ ^= noise_ << 13;
    noise_ ^= noise_ >> 17;
    noise_ ^= noise_ << 5;
    return float(double(noise_) * 0x1p-31 - 1.0);
}

void ReverbDevice::prepareToPlay(double sampleRate, int) {
    storeRate(sampleRate);
    const double sr = getCurrentRate();
    // Restarting the generator gives the same modulation after each prepare.
    noise_ = kNoiseSeed;
    for (int j = 0; j < kNumLines; ++j) {
        Line& line = lines_[std::size_t(j)];
        line.buffer.assign(
            std::size_t(std::floor(kLineMs[j] * 0.001 * kLargestScale * sr + kModulationRoomSeconds * sr)) + 8, 0.0f);
        line.writePos = 0;
        line.apBuffer.assign(std::size_t(std::floor(sr * kLoopApMs[j] * 0.001 * kLargestScale)) + 2, 0.0f);
        line.apPos = 0;
        line.lowState = line.highState = 0.0f;
        line.phase = j / 16.0;
        line.modulation.restart();
        line.rate = 0.6 + 0.05 * ((7 * j) % 16);
        line.randFrom = nextNoise();
        line.randTo = nextNoise();
    }
    for (std::size_t k = 0; k < diffusers_.size(); ++k) {
        Allpass& a = diffusers_[k];
        a.buffer.assign(std::size_t(std::floor(sr * kDiffuserSeconds[k])) + 1, 0.0f);
        a.length = std::int32_t(a.buffer.size());
        a.pos = 0;
    }
    for (std::size_t k = 0; k < bloomDiffusers_.size(); ++k) {
        Allpass& a = bloomDiffusers_[k];
        a.buffer.assign(std::size_t(std::floor(sr * kBloomBufferSeconds[k])) + 2, 0.0f);
        // A placeholder: processBlock sets the length from the size before it runs these
        // allpasses.
        a.length = 1;
        a.pos = 0;
    }
    // 0.21 s leaves room above the longest pre-delay of 200 ms. The early buffer's 0.176 s is the
    // longest span, 110 ms, times the largest size factor, 1.6.
    preDelayBuffer_.assign(std::size_t(std::floor(sr * 0.21)) + 2, 0.0f);
    earlyBuffer_.assign(std::size_t(std::floor(sr * 0.176)) + 4, 0.0f);
    preDelayPos_ = earlyPos_ = 0;
    lowCutState_ = 0.0f;
    outputLeft_.z1 = outputLeft_.z2 = outputRight_.z1 = outputRight_.z2 = 0.0f;
    // Matches no character, so the next block designs the output filter for the new rate.
    designedCharacter_ = -1;
    updateLines(true);
}

void ReverbDevice::updateLines(bool reset) noexcept {
    const double sr = getCurrentRate();
    const double g = double(sizeFactor(plain(size_))) * double(kModes[std::clamp(index(mode_), 0, 6)].sizeScale);
    const double decay = plain(decay_);
    const double bassDecay = plain(bassDecay_);
    for (int j = 0; j < kNumLines; ++j) {
        Line& line = lines_[std::size_t(j)];
        if (line.buffer.empty())
            return;
        const double l = sr * g * kLineMs[j] * 0.001;
        // Keeps the full modulation swing and the interpolation's neighbours inside the buffer.
        const double longest = double(line.buffer.size()) - kModulationRoomSeconds * sr - 4.0;
        line.targetDelay = l < 8.0 ? 8.0 : std::min(l, longest);
        if (reset)
            line.delay = line.targetDelay;
        line.apLength = std::clamp(std::int32_t(sr * g * kLoopApMs[j] * 0.001), std::int32_t(1),
                                   std::int32_t(line.apBuffer.size()) - 1);
        const double w = -3.0 * (line.targetDelay + line.apLength);
        line.lowGain = float(std::min(std::pow(10.0, w / (decay * bassDecay * sr)), 0.998));
        line.midGain = float(std::min(std::pow(10.0, w / (decay * sr)), 0.998));
        line.highGain = float(std::min(std::pow(10.0, w / (0.25 * decay * sr)), 0.998));
    }
}

float ReverbDevice::readLine(const Line& line, double delay) const noexcept {
    return interpolation::readCatmullRom(line.buffer.data(), int(line.buffer.size()), line.writePos, delay);
}

void ReverbDevice::designCharacter(int character) noexcept {
    designedCharacter_ = character;
    const double sr = getCurrentRate();
    const double f = character == kVintage ? 7000.0 : character == kClassic ? 11000.0 : 0.0;
    for (OutputFilter* filter : {&outputLeft_, &outputRight_}) {
        // Clean has no cutoff, and one close to Nyquist is dropped too: at 24 kHz the limit is
        // 10800 Hz, so Classic's 11000 Hz passes unfiltered. The filter's state is kept, and with
        // these coefficients it drains within two samples.
        if (f <= 0.0 || f >= 0.45 * sr) {
            filter->b0 = 1.0f;
            filter->b1 = filter->b2 = filter->a1 = filter->a2 = 0.0f;
            continue;
        }
        const double w0 = 2.0 * kPi * f / sr;
        // The last argument is the cookbook's alpha, sin(w0) / 2Q, with Q = 0.6.
        const auto design = morvel::dsp::Biquad::cookbook(morvel::dsp::Biquad::lowPass, w0, 1.0, std::sin(w0) / 1.2);
        filter->b0 = float(design.b0);
        filter->b1 = float(design.b1);
        filter->b2 = float(design.b2);
        filter->a1 = float(design.a1);
        filter->a2 = float(design.a2);
    }
}

void ReverbDevice::processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer&) {
    if (buffer.getNumChannels() == 0 || preDelayBuffer_.empty())
        return;
    const auto [left, right, stereo, n] = writableChannels(buffer);

    updateLines(false);
    const Mode& mode = kModes[std::clamp(index(mode_), 0, 6)];
    const int character = index(character_);
    if (character != designedCharacter_)
        designCharacter(character);

    const double sr = getCurrentRate();
    const float size = plain(size_);
    const float lowCutCoef = float(1.0 - std::exp(-2.0 * kPi * plain(lowCut_) / sr));
    const float bassCoef = float(1.0 - std::exp(-2.0 * kPi * 220.0 / sr));
    const float trebleCoef = float(1.0 - std::exp(-2.0 * kPi * plain(damping_) / sr));
    const double glideCoef = 1.0 - std::exp(-1.0 / (0.08 * sr));
    const float mix = plain(mix_);
    // Equal-power mix: the squares of the two gains sum to 1. A mix of 0.3 gives about 0.891 dry
    // and 0.454 wet.
    const float dryGain = float(std::cos(mix * kPi / 2.0));
    const float wetGain = float(std::sin(mix * kPi / 2.0));
    const int preDelaySize = int(preDelayBuffer_.size());
    const int P = int(std::clamp(plain(preDelay_) * 0.001 * sr, 0.0, double(preDelaySize - 1)));
    const float diffusion = plain(diffusion_);
    const float diffGain = 0.75f * diffusion;
    // At zero diffusion the input diffusers become plain delays, while the loop allpasses keep 40
    // % of their gain.
    const float loopAp = mode.loopGain * (0.4f + 0.6f * diffusion);
    const float earlyGain = mode.earlyLevel * plain(early_) * 0.9f;
    const float lateGain = 2.0f * mode.lateLevel;
    const double modSamples = plain(modDepth_) * 0.0025 * sr * (character == kClean ? 0.5 : 1.0);
    const double phaseStep = plain(modRate_) / sr * (character == kVintage ? 0.6 : 1.0);
    const float width = plain(width_);

    const int earlySize = int(earlyBuffer_.size());
    const double span = std::min(double(mode.earlyMs) * 0.001 * double(sizeFactor(size)) * sr, double(earlySize - 2));
    int leftTaps[12], rightTaps[12];
    for (int t = 0; t < 12; ++t) {
        // At least one sample back, even for the 1 ms spans of Plate and Bloom.
        leftTaps[t] = std::max(int(span * kLeftTaps[t].fraction), 1);
        rightTaps[t] = std::max(int(span * kRightTaps[t].fraction), 1);
    }

    // Each line's phasor at π phase turns by π times its step a sample.
    double turnCos[kNumLines], turnSin[kNumLines];
    for (int j = 0; j < kNumLines; ++j) {
        turnCos[j] = std::cos(kPi * (phaseStep * lines_[std::size_t(j)].rate));
        turnSin[j] = std::sin(kPi * (phaseStep * lines_[std::size_t(j)].rate));
    }

    for (std::size_t s = 0; s < n; ++s) {
        const float inL = left[s];
        const float inR = right[s];

        // Pre-delay, low cut, early reflections.
        preDelayBuffer_[std::size_t(preDelayPos_)] = (inL + inR) * 0.5f;
        // A pre-delay of 0 reads the slot just written.
        int readPos = preDelayPos_ - P;
        if (readPos < 0)
            readPos += preDelaySize;
        float u = preDelayBuffer_[std::size_t(readPos)];
        if (++preDelayPos_ >= preDelaySize)
            preDelayPos_ = 0;
        lowCutState_ += lowCutCoef * (u - lowCutState_);
        // Subtracting the one-pole low-pass leaves the high-pass.
        u = u - lowCutState_;
        earlyBuffer_[std::size_t(earlyPos_)] = u;
        float earlyL = 0.0f, earlyR = 0.0f;
        // Only the tap sums are skipped at zero gain. The buffer is still written, so raising the
        // level again finds current history.
        if (earlyGain > 0.0f) {
            for (int t = 0; t < 12; ++t) {
                int l = earlyPos_ - leftTaps[t];
                int r = earlyPos_ - rightTaps[t];
                l += l < 0 ? earlySize : 0;
                r += r < 0 ? earlySize : 0;
                earlyL += kLeftTaps[t].gain * earlyBuffer_[std::size_t(l)];
                earlyR += kRightTaps[t].gain * earlyBuffer_[std::size_t(r)];
            }
        }
        if (++earlyPos_ >= earlySize)
            earlyPos_ = 0;

        // Diffusion into the network.
        float v = u;
        for (Allpass& a : diffusers_)
            v = allpass(a, v, diffGain);
        if (mode.bloom) {
            const float factor = sizeFactor(plain(size_));
            for (std::size_t k = 0; k < bloomDiffusers_.size(); ++k) {
                Allpass& a = bloomDiffusers_[k];
                a.length = std::clamp(int(double(factor) * kBloomSeconds[k] * sr), 1, int(a.buffer.size()) - 1);
                // A smaller size can leave the position beyond the new length, and allpass reads
                // before it wraps.
                if (a.pos >= a.length)
                    a.pos = 0;
                v = allpass(a, v, kBloomGain);
            }
        }

        // The lines.
        float y[16];
        for (int j = 0; j < kNumLines; ++j) {
            Line& line = lines_[std::size_t(j)];
            line.delay += glideCoef * (line.targetDelay - line.delay);
            // Setting the phasor from the exact phase now and then clears the rounding error that
            // the repeated turns build up.
            if (line.modulation.due())
                line.modulation.set(kPi * line.phase);
            line.phase += phaseStep * line.rate;
            line.modulation.turn(turnCos[j], turnSin[j]);
            if (line.phase >= 1.0) {
                // A cycle further round: π further for the phasor.
                line.phase -= 1.0;
                line.modulation.negate();
                // The old target becomes the new start just as the cosine weight falls from 1 to
                // 0, so the random curve has no jump.
                line.randFrom = line.randTo;
                line.randTo = nextNoise();
            }
            // Classic uses 2 sin cos, a sine at 2π phase, which the negation at the wrap leaves
            // unchanged. The others ease between two random values. Both stay within -1..1, so the
            // offset below runs from 0 to twice modSamples and never shortens the delay.
            const double mv = character == kClassic ? 2.0 * line.modulation.sin() * line.modulation.cos()
                                                    : double(line.randFrom) + double(line.randTo - line.randFrom) *
                                                                                  (0.5 - 0.5 * line.modulation.cos());
            const float r = readLine(line, line.delay + modSamples * (mv + 1.0));
            const float z = line.apBuffer[std::size_t(line.apPos)];
            const float w = r - loopAp * z;
            line.apBuffer[std::size_t(line.apPos)] = w;
            const float a = z + loopAp * w;
            // Tests >= because updateLines may have cut apLength to below the current position.
            if (++line.apPos >= line.apLength)
                line.apPos = 0;
            line.lowState += bassCoef * (a - line.lowState);
            line.highState += trebleCoef * (a - line.highState);
            // The three bands add up to the allpass output again when their gains are equal, so
            // only the gain differences colour the decay.
            y[j] = line.highGain * (a - line.highState) + line.lowGain * line.lowState +
                   line.midGain * (line.highState - line.lowState);
        }
        float h[16];
        // The output sums below need the unmixed y, so the matrix works on a copy.
        std::copy(y, y + 16, h);
        walshHadamard(h);
        float sumL = 0.0f, sumR = 0.0f;
        for (int j = 0; j < kNumLines; ++j) {
            Line& line = lines_[std::size_t(j)];
            // 0.25 makes the matrix orthogonal: mixing neither adds nor removes energy, and the
            // decay rests on the band gains alone.
            line.buffer[std::size_t(line.writePos)] = 0.25f * h[j] + 0.5f * kInputSigns[j] * v;
            if (++line.writePos >= std::int32_t(line.buffer.size()))
                line.writePos = 0;
            sumL += kLeftSigns[j] * y[j];
            sumR += kRightSigns[j] * y[j];
        }

        const float wetL = outputLeft_.process(0.25f * lateGain * sumL + earlyGain * earlyL);
        const float wetR = outputRight_.process(0.25f * lateGain * sumR + earlyGain * earlyR);
        const float mid = (wetL + wetR) / 2.0f;
        // Width 1 gives back wetL and wetR unchanged, and width 0 sends their mean to both sides.
        // The dry signal is not narrowed.
        const float side = width * (wetL - wetR) / 2.0f;
        left[s] = inL * dryGain + (mid + side) * wetGain;
        if (stereo)
            right[s] = inR * dryGain + (mid - side) * wetGain;
    }
}

}  // namespace ravelo
