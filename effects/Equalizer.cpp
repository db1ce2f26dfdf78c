#include "effects/Equalizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "effects/Effects.h"
#include "effects/internal/StereoChannels.h"
#include "framework/core/Saturating.h"

namespace ravelo {

using morvel::String;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kSubBlock = 32;
constexpr int kSlopes[] = {6, 12, 18, 24, 36, 48, 72, 96};

// The design frequency: 10 Hz at least, 0.49 of the rate at most.
double designFrequency(double frequency, double sampleRate) noexcept {
    return frequency < 10.0 ? 10.0 : std::min(frequency, 0.49 * sampleRate);
}

double omega(double frequency, double sampleRate) noexcept {
    return 2.0 * kPi * designFrequency(frequency, sampleRate) / sampleRate;
}

double clampQ(double q) noexcept {
    return std::clamp(q, 0.05, 30.0);
}

// Keeps the slot's value for a NaN, else clamps.
float clampOrKeep(float value, float lo, float hi, float kept) noexcept {
    return std::isnan(value) ? kept : std::clamp(value, lo, hi);
}

}  // namespace

// ---- Sections ----

Equalizer::Biquad Equalizer::section(BandType type, double frequency, double gainDb, double q,
                                     double sampleRate) noexcept {
    const double w0 = omega(frequency, sampleRate);
    const double A = std::pow(10.0, gainDb / 40.0);
    const double alpha = std::sin(w0) / (2.0 * clampQ(q));
    switch (type) {
        case lowCut:
            return Biquad::cookbook(Biquad::highPass, w0, A, alpha);
        case lowShelf:
            return Biquad::cookbook(Biquad::lowShelf, w0, A, alpha);
        case bell:
            return Biquad::cookbook(Biquad::peak, w0, A, alpha);
        case notch:
            return Biquad::cookbook(Biquad::notch, w0, A, alpha);
        case highShelf:
            return Biquad::cookbook(Biquad::highShelf, w0, A, alpha);
        case highCut:
            return Biquad::cookbook(Biquad::lowPass, w0, A, alpha);
        case Equalizer::bandPass:
            return Biquad::cookbook(Biquad::bandPass, w0, A, alpha);
        case tiltShelf:
            return Biquad::cookbook(Biquad::highShelf, w0, std::pow(10.0, gainDb / 80.0), std::sin(w0));
    }
    return Biquad();
}

Equalizer::Biquad Equalizer::firstOrderSection(bool highPass, double frequency, double sampleRate) noexcept {
    return Biquad::firstOrder(highPass, omega(frequency, sampleRate));
}

Equalizer::Biquad Equalizer::matchedFirstOrderLowPass(double frequency, double sampleRate) noexcept {
    return Biquad::matchedFirstOrderLowPass(omega(frequency, sampleRate));
}

Equalizer::Biquad Equalizer::matchedLowPass(double frequency, double q, double sampleRate) noexcept {
    return Biquad::matchedLowPass(omega(frequency, sampleRate), clampQ(q));
}

Equalizer::Biquad Equalizer::matchedBell(double frequency, double gainDb, double q, double sampleRate) noexcept {
    return Biquad::matchedBell(omega(frequency, sampleRate), gainDb, clampQ(q));
}

// ---- Designs of a band ----

int Equalizer::snapSlope(int slope) noexcept {
    int best = 24;
    for (int candidate : kSlopes)
        if (std::llabs(std::int64_t(candidate) - slope) < std::llabs(std::int64_t(best) - slope))
            best = candidate;
    return best;
}

int Equalizer::design(const BandSettings& settings, double gainDb, double fs, Biquad* out) noexcept {
    const double f = settings.frequency;
    const double q = settings.q;
    switch (settings.type) {
        case bell:
            out[0] = matchedBell(f, gainDb, q, fs);
            return 1;
        case lowShelf:
        case notch:
        case highShelf:
        case bandPass:
            out[0] = section(settings.type, f, gainDb, q, fs);
            return 1;
        case tiltShelf: {
            const double w0 = omega(f, fs);
            out[0] = Biquad::cookbook(Biquad::lowShelf, w0, std::pow(10.0, -gainDb / 80.0), std::sin(w0));
            out[1] = Biquad::cookbook(Biquad::highShelf, w0, std::pow(10.0, gainDb / 80.0), std::sin(w0));
            return 2;
        }
        case lowCut:
        case highCut:
            break;
        default:
            out[0] = Biquad();
            return 1;
    }
    const bool low = settings.type == lowCut;
    const int order = snapSlope(settings.slope) / 6;
    int count = 0;
    if (order % 2 == 1) {
        out[count++] = low ? firstOrderSection(true, f, fs) : matchedFirstOrderLowPass(f, fs);
        if (order == 1)
            return count;
    }
    if (order == 2) {
        out[count++] = low ? section(lowCut, f, 0.0, q, fs) : matchedLowPass(f, q, fs);
        return count;
    }
    for (int k = 1; k <= order / 2; ++k) {
        const double qk = order % 2 == 1 ? 1.0 / (2.0 * std::cos(k * kPi / order))
                                         : 1.0 / (2.0 * std::cos((2 * k - 1) * kPi / (2.0 * order)));
        out[count++] = low ? section(lowCut, f, 0.0, qk, fs) : matchedLowPass(f, qk, fs);
    }
    return count;
}

// ---- Band slots ----

Equalizer::BandSettings Equalizer::getDefaultBand(int index) noexcept {
    struct Row {
        bool enabled;
        BandType type;
        float frequency;
        float q;
    };
    // clang-format off
    static constexpr Row kRows[] = {
        {false, lowCut,    30.0f,    0.71f},
        {true,  lowShelf,  80.0f,    0.71f},
        {true,  bell,      200.0f,   1.0f},
        {true,  bell,      500.0f,   1.0f},
        {true,  bell,      1500.0f,  1.0f},
        {true,  bell,      4000.0f,  1.0f},
        {true,  highShelf, 10000.0f, 0.71f},
        {false, highCut,   18000.0f, 0.71f},
        {true,  bell,      1000.0f,  0.71f},
    };
    // clang-format on
    const Row& row = kRows[index >= 0 && index < 8 ? index : 8];
    BandSettings band;
    band.enabled = row.enabled;
    band.type = row.type;
    band.frequency = row.frequency;
    band.q = row.q;
    return band;
}

String Equalizer::getTypeName(BandType type) {
    static const char* const kNames[] = {"Low Cut",    "Low Shelf", "Bell",      "Notch",
                                         "High Shelf", "High Cut",  "Band Pass", "Tilt Shelf"};
    return type >= 0 && type < 8 ? String(kNames[type]) : String();
}

String Equalizer::getPlacementName(Placement placement) {
    static const char* const kNames[] = {"Stereo", "Left", "Right", "Mid", "Side"};
    return placement >= 0 && placement < 5 ? String(kNames[placement]) : String();
}

Equalizer::Equalizer()
    : morvel::AudioProcessor(morvel::BusesProperties()
                                 .withInput("In", morvel::AudioChannelSet::stereo(), true)
                                 .withOutput("Out", morvel::AudioChannelSet::stereo(), true)) {
    // Every slot holds its default band but is not used.
    for (int i = 0; i < kNumBands; ++i) {
        setBand(i, getDefaultBand(i));
        bands_[std::size_t(i)].used = false;
    }
}

void Equalizer::setBand(int index, const BandSettings& band) noexcept {
    if (index < 0 || index >= kNumBands)
        return;
    AtomicBand& slot = bands_[std::size_t(index)];
    slot.frequency = clampOrKeep(band.frequency, 10.0f, 22000.0f, slot.frequency);
    slot.gainDb = clampOrKeep(band.gainDb, -30.0f, 30.0f, slot.gainDb);
    slot.q = clampOrKeep(band.q, 0.025f, 40.0f, slot.q);
    slot.slope = snapSlope(band.slope);
    slot.placement = std::clamp(int(band.placement), 0, 4);
    slot.threshold = clampOrKeep(band.threshold, -80.0f, 0.0f, slot.threshold);
    slot.range = clampOrKeep(band.range, -30.0f, 30.0f, slot.range);
    slot.dynamic = band.dynamic;
    slot.type = std::clamp(int(band.type), 0, 7);
    slot.enabled = band.enabled;
    slot.used = true;
}

Equalizer::BandSettings Equalizer::getBand(int index) const noexcept {
    if (index < 0 || index >= kNumBands)
        return getDefaultBand(-1);
    const AtomicBand& slot = bands_[std::size_t(index)];
    BandSettings band;
    band.enabled = slot.enabled;
    band.type = BandType(slot.type.load());
    band.frequency = slot.frequency;
    band.gainDb = slot.gainDb;
    band.q = slot.q;
    band.slope = slot.slope;
    band.placement = Placement(slot.placement.load());
    band.dynamic = slot.dynamic;
    band.threshold = slot.threshold;
    band.range = slot.range;
    band.used = slot.used;
    return band;
}

int Equalizer::addBand(const BandSettings& band) noexcept {
    for (int i = 0; i < kNumBands; ++i) {
        if (!bands_[std::size_t(i)].used) {
            setBand(i, band);
            return i;
        }
    }
    return -1;
}

void Equalizer::removeBand(int index) noexcept {
    if (index >= 0 && index < kNumBands)
        bands_[std::size_t(index)].used = false;
}

int Equalizer::getNumUsedBands() const noexcept {
    return int(std::count_if(bands_.begin(), bands_.end(), [](const AtomicBand& b) { return b.used.load(); }));
}

float Equalizer::getDynamicGainDb(int band) const noexcept {
    if (band < 0 || band >= kNumBands)
        return 0.0f;
    return dynamicGainDb_[std::size_t(band)].load(std::memory_order_relaxed);
}

float Equalizer::getResponseDb(float frequency, double sampleRate, int band, bool includeDynamic) const noexcept {
    double product = 1.0;
    Biquad sections[kMaxSections];
    for (int i = band < 0 ? 0 : band; i < (band < 0 ? kNumBands : std::min(band + 1, kNumBands)); ++i) {
        const AtomicBand& slot = bands_[std::size_t(i)];
        if (!slot.enabled || !slot.used)
            continue;
        const BandSettings settings = getBand(i);
        double gain = settings.gainDb;
        if (includeDynamic && settings.dynamic)
            gain += getDynamicGainDb(i);
        const int count = design(settings, gain, sampleRate, sections);
        for (int s = 0; s < count; ++s)
            product *= sections[s].magnitude(frequency, sampleRate);
    }
    if (!(product > 0.0))
        return -120.0f;
    return float(std::max(20.0 * std::log10(product), -120.0));
}

// ---- Processing ----

void Equalizer::clearBandState(BandState& state) noexcept {
    for (Biquad& section : state.sections)
        section.reset();
    state.detector.reset();
    state.envelope = 0.0;
    state.designed = false;
}

void Equalizer::prepareToPlay(double sampleRate, int) {
    currentRate_ = sampleRate > 0.0 ? sampleRate : 44100.0;
    inputTap_.setSampleRate(currentRate_);
    outputTap_.setSampleRate(currentRate_);
    for (BandState& state : states_)
        clearBandState(state);
}

void Equalizer::processBlock(morvel::AudioBuffer<float>& buffer, morvel::MidiBuffer&) {
    if (buffer.getNumSamples() < 1 || buffer.getNumChannels() == 0)
        return;
    const auto [left, right, stereoBuffer, samples] = writableChannels(buffer);
    const int n = int(samples);
    inputTap_.push(left, right, n);

    const double fs = currentRate_;
    glide_ = 1.0 - std::exp(-32.0 / (0.03 * fs));
    attack_ = std::exp(-1.0 / (0.005 * fs));
    release_ = std::exp(-1.0 / (0.12 * fs));
    StereoRun run;
    for (int start = 0; start < n; start += kSubBlock) {
        const int count = std::min(kSubBlock, n - start);
        for (int b = 0; b < kNumBands; ++b)
            processBand(b, states_[std::size_t(b)], left + start, right + start, stereoBuffer, count, run);
        run.filter(left + start, right + start, count);
    }
    outputTap_.push(left, right, n);
}

void Equalizer::StereoRun::filter(float* left, float* right, int frames) noexcept {
    if (count == 0)
        return;
    // Each section sees the samples in order, as section by section over the block would.
    for (int i = 0; i < frames; ++i) {
        float l = left[i], r = right[i];
        for (int s = 0; s < count; ++s) {
            l = float(sections[s]->process(l, 0));
            r = float(sections[s]->process(r, 1));
        }
        left[i] = l;
        right[i] = r;
    }
    count = 0;
}

void Equalizer::processBand(int index, BandState& state, float* left, float* right, bool stereoBuffer, int count,
                            StereoRun& run) noexcept {
    // A band that stays off has nothing to do: it is set up afresh when it comes on.
    const AtomicBand& slot = bands_[std::size_t(index)];
    if (!state.active && !(slot.enabled && slot.used)) {
        dynamicGainDb_[std::size_t(index)].store(0.0f, std::memory_order_relaxed);
        return;
    }
    const BandSettings target = getBand(index);
    const bool active = target.enabled && target.used;
    auto& dynamicGain = dynamicGainDb_[std::size_t(index)];

    bool changed = false;
    if (active != state.active || target.type != state.type || target.slope != state.slope ||
        target.placement != state.placement || !state.designed) {
        state.active = active;
        state.type = target.type;
        state.slope = target.slope;
        state.placement = target.placement;
        state.frequency = target.frequency;
        state.gainDb = target.gainDb;
        state.q = target.q;
        clearBandState(state);
        changed = true;
    }
    if (!active) {
        dynamicGain.store(0.0f, std::memory_order_relaxed);
        return;
    }

    // Frequency and Q glide on a log scale, the gain linearly; each lands on its target.
    const auto glideLog = [&](double& current, double goal) {
        if (current == goal)
            return;
        current = std::exp(std::log(current) + (std::log(goal) - std::log(current)) * glide_);
        if (std::abs(goal - current) <= std::max(std::abs(goal), 1.0) * 1e-6)
            current = goal;
        changed = true;
    };
    glideLog(state.frequency, target.frequency);
    glideLog(state.q, target.q);
    if (state.gainDb != target.gainDb) {
        state.gainDb += (target.gainDb - state.gainDb) * glide_;
        if (std::abs(target.gainDb - state.gainDb) <= std::max(std::abs(double(target.gainDb)), 1.0) * 1e-6)
            state.gainDb = target.gainDb;
        changed = true;
    }

    double totalGain = state.gainDb;
    const bool dynamic = target.dynamic && (target.type == lowShelf || target.type == bell ||
                                            target.type == highShelf || target.type == tiltShelf);
    if (dynamic) {
        // The detector hears the bands before this one.
        run.filter(left, right, count);
        if (changed)
            state.detector.copyCoefficients(
                section(bandPass, state.frequency, 0.0, std::min(std::max(state.q, 0.3), 30.0), currentRate_));
        double e = state.envelope;
        for (int i = 0; i < count; ++i) {
            float x;
            switch (target.placement) {
                case Equalizer::left:
                    x = left[i];
                    break;
                case Equalizer::right:
                    x = right[i];
                    break;
                case Equalizer::side:
                    x = (left[i] - right[i]) * 0.5f;
                    break;
                default:
                    x = (left[i] + right[i]) * 0.5f;
                    break;
            }
            const double d = std::abs(state.detector.process(x, 0));
            e += (d - e) * (1.0 - (e < d ? attack_ : release_));
        }
        state.envelope = e;
        const double level = 20.0 * std::log10(std::max(e * 1.41421356, 1e-9));
        const double over = std::max(level - double(target.threshold), 0.0);
        const double range = target.range;
        const double gain = range < 0.0 ? -std::min(over, -range) : std::min(over, range);
        dynamicGain.store(float(gain), std::memory_order_relaxed);
        totalGain += gain;
    } else {
        dynamicGain.store(0.0f, std::memory_order_relaxed);
    }

    if (changed || std::abs(totalGain - state.designedGainDb) > 0.05) {
        BandSettings settings = target;
        settings.frequency = float(state.frequency);
        settings.q = float(state.q);
        Biquad designs[kMaxSections];
        state.numSections = design(settings, totalGain, currentRate_, designs);
        for (int s = 0; s < state.numSections; ++s)
            state.sections[s].copyCoefficients(designs[s]);
        state.designedGainDb = totalGain;
        state.designed = true;
    }

    const auto runChannel = [&](float* samples, int channel) {
        for (int s = 0; s < state.numSections; ++s) {
            Biquad& section = state.sections[s];
            for (int i = 0; i < count; ++i)
                samples[i] = float(section.process(samples[i], channel));
        }
    };
    if (target.placement == Equalizer::stereo && stereoBuffer) {
        for (int s = 0; s < state.numSections; ++s)
            run.sections[run.count++] = &state.sections[s];
        return;
    }
    run.filter(left, right, count);
    switch (target.placement) {
        case Equalizer::stereo:  // a one-channel buffer
        case Equalizer::left:
            runChannel(left, 0);
            break;
        case Equalizer::right:
            runChannel(right, stereoBuffer ? 1 : 0);
            break;
        case Equalizer::mid:
        case Equalizer::side:
            for (int i = 0; i < count; ++i) {
                const float midValue = (left[i] + right[i]) * 0.5f;
                const float sideValue = (left[i] - right[i]) * 0.5f;
                double y = target.placement == Equalizer::mid ? midValue : sideValue;
                for (int s = 0; s < state.numSections; ++s)
                    y = state.sections[s].process(y, 0);
                const float m = target.placement == Equalizer::mid ? float(y) : midValue;
                const float sv = target.placement == Equalizer::side ? float(y) : sideValue;
                left[i] = m + sv;
                if (stereoBuffer)
                    right[i] = m - sv;
            }
            break;
    }
}

// ---- Saved state ----

namespace {

constexpr const char* kEqTag = "RaveloEQ";

String exactly(float value) {
    return String::fromNumber(double(value), -1);
}

}  // namespace

void Equalizer::getStateInformation(std::vector<std::uint8_t>& dest) {
    morvel::XmlElement root(kEqTag);
    root.setAttribute("version", "2");
    for (int i = 0; i < kNumBands; ++i) {
        const BandSettings band = getBand(i);
        if (!band.used)
            continue;
        morvel::XmlElement* child = root.createNewChildElement("Band");
        child->setAttribute("index", String::fromNumber(i));
        child->setAttribute("enabled", String::fromNumber(int(band.enabled)));
        child->setAttribute("type", String::fromNumber(int(band.type)));
        child->setAttribute("frequency", exactly(band.frequency));
        child->setAttribute("gainDb", exactly(band.gainDb));
        child->setAttribute("q", exactly(band.q));
        child->setAttribute("slope", String::fromNumber(band.slope));
        child->setAttribute("placement", String::fromNumber(int(band.placement)));
        child->setAttribute("dynamic", String::fromNumber(int(band.dynamic)));
        child->setAttribute("threshold", exactly(band.threshold));
        child->setAttribute("range", exactly(band.range));
    }
    deviceState::copyXmlToBinary(root, dest);
}

void Equalizer::setStateInformation(const std::uint8_t* data, std::size_t size) {
    const auto root = deviceState::getXmlFromBinary(data, size);
    if (!root || root->tagName != kEqTag)
        return;
    for (AtomicBand& slot : bands_)
        slot.used = false;
    root->forEachChildElement(
        [this](const morvel::XmlElement& child) {
            const int index = child.getIntAttribute("index", -1);
            if (index < 0 || index >= kNumBands)
                return;
            const auto number = [&](const char* name, double fallback) {
                return morvel::toFloatSaturating(child.getDoubleAttribute(name, fallback));
            };
            BandSettings band;
            band.enabled = child.getBoolAttribute("enabled", true);
            band.type = BandType(std::clamp(child.getIntAttribute("type", 2), 0, 7));
            band.frequency = number("frequency", 1000.0);
            band.gainDb = number("gainDb", 0.0);
            band.q = number("q", 0.71);
            band.slope = child.getIntAttribute("slope", 24);
            band.placement = Placement(std::clamp(child.getIntAttribute("placement", 0), 0, 4));
            band.dynamic = child.getBoolAttribute("dynamic", false);
            band.threshold = number("threshold", -24.0);
            band.range = number("range", -6.0);
            setBand(index, band);
        },
        "Band");
}

bool Equalizer::hasEditor() const {
    return internalDevices::hasEditorFactory();
}

std::unique_ptr<morvel::AudioProcessorEditor> Equalizer::createEditor() {
    return internalDevices::createEditor(*this);
}

// ---- Sample taps ----

void SampleTap::push(const float* left, const float* right, int count) noexcept {
    if (count < 1)
        return;
    const std::uint64_t written = written_.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        ring_[(written + std::uint64_t(i)) % kSize].store((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
    written_.store(written + std::uint64_t(count), std::memory_order_release);
}

void SampleTap::copyLatest(float* dest, int count) const noexcept {
    if (count < 1)
        return;
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    const int n = std::min(count, kSize);
    for (int i = 0; i < n; ++i)
        dest[i] =
            ring_[(written + kSize - std::uint64_t(n) + std::uint64_t(i)) % kSize].load(std::memory_order_relaxed);
}

}  // namespace ravelo
