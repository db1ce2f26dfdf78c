// The equaliser: its filter designs against scipy.signal.freqz, a settled band against
// scipy.signal.sosfilt, the response curve, what setBand keeps, the band slots, placements
// and dynamic bands.
#include "effects/Equalizer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/effects/EffectsTestSupport.h"
#include "tests/framework/audio/NumericScript.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test::effects;
using ardel::test::audio::Numbers;
using Eq = ravelo::Equalizer;

std::string script(const char* name) {
    return ardel::test::readFile(ardel::test::testScript(std::string("effects/") + name));
}

enum Kind {
    bandDesign,
    cookbook,
    matchedLowPass,
    matchedBell,
    firstOrderHigh,
    firstOrderLow,
    matchedFirstOrder,
    bandPass
};

struct Design {
    Kind kind;
    Eq::BandType type;
    double frequency, gainDb, q;
    int slope;
    double rate;
};

// Our design's |H| at the frequencies, sections multiplied.
Numbers ourMagnitudes(const Design& d, const Numbers& frequencies) {
    Eq::Biquad sections[Eq::kMaxSections];
    int count = 1;
    switch (d.kind) {
        case bandDesign: {
            Eq::BandSettings settings;
            settings.type = d.type;
            settings.frequency = float(d.frequency);
            settings.q = float(d.q);
            settings.slope = d.slope;
            count = Eq::design(settings, d.gainDb, d.rate, sections);
            break;
        }
        case cookbook:
            sections[0] = Eq::section(d.type, d.frequency, d.gainDb, d.q, d.rate);
            break;
        case matchedLowPass:
            sections[0] = Eq::matchedLowPass(d.frequency, d.q, d.rate);
            break;
        case matchedBell:
            sections[0] = Eq::matchedBell(d.frequency, d.gainDb, d.q, d.rate);
            break;
        case firstOrderHigh:
        case firstOrderLow:
            sections[0] = Eq::firstOrderSection(d.kind == firstOrderHigh, d.frequency, d.rate);
            break;
        case matchedFirstOrder:
            sections[0] = Eq::matchedFirstOrderLowPass(d.frequency, d.rate);
            break;
        case bandPass:
            sections[0] = Eq::section(Eq::bandPass, d.frequency, 0.0, d.q, d.rate);
            break;
    }
    Numbers magnitudes;
    for (double f : frequencies) {
        double product = 1.0;
        for (int s = 0; s < count; ++s)
            product *= sections[s].magnitude(f, d.rate);
        magnitudes.push_back(product);
    }
    return magnitudes;
}

TEST(EqualizerDesign, MatchesScipyFreqz) {
    std::vector<Design> designs;
    for (double rate : {44100.0, 96000.0})
        for (double f : {5.0, 40.0, 1000.0, 9000.0, 21000.0, 30000.0})
            for (double q : {0.025, 0.71, 4.0, 40.0}) {
                for (int t = 0; t < 8; ++t) {
                    designs.push_back({cookbook, Eq::BandType(t), f, 7.5, q, 24, rate});
                    if (t == Eq::bell || t == Eq::lowShelf || t == Eq::tiltShelf)
                        designs.push_back({bandDesign, Eq::BandType(t), f, -11.0, q, 24, rate});
                }
                designs.push_back({matchedLowPass, Eq::highCut, f, 0.0, q, 12, rate});
                designs.push_back({matchedBell, Eq::bell, f, 9.0, q, 0, rate});
                designs.push_back({matchedBell, Eq::bell, f, -24.0, q, 0, rate});
                designs.push_back({bandPass, Eq::bandPass, f, 0.0, q, 0, rate});
            }
    for (double f : {20.0, 700.0, 15000.0, 22000.0}) {
        designs.push_back({firstOrderHigh, Eq::lowCut, f, 0.0, 1.0, 6, 48000.0});
        designs.push_back({firstOrderLow, Eq::highCut, f, 0.0, 1.0, 6, 48000.0});
        designs.push_back({matchedFirstOrder, Eq::highCut, f, 0.0, 1.0, 6, 48000.0});
        for (int slope : {6, 12, 18, 24, 36, 48, 72, 96}) {
            designs.push_back({bandDesign, Eq::lowCut, f, 0.0, 2.0, slope, 48000.0});
            designs.push_back({bandDesign, Eq::highCut, f, 0.0, 2.0, slope, 48000.0});
        }
        designs.push_back({bandDesign, Eq::notch, f, 0.0, 8.0, 24, 48000.0});
        designs.push_back({bandDesign, Eq::highShelf, f, 4.0, 0.5, 24, 48000.0});
        designs.push_back({bandDesign, Eq::bandPass, f, 0.0, 0.3, 24, 48000.0});
    }
    const Numbers frequencies = {10.0, 31.5, 100.0, 440.0, 997.0, 3150.0, 8000.0, 12500.0, 19000.0};
    std::vector<Numbers> requests;
    for (auto& d : designs) {
        if (d.kind == bandDesign) {  // the band's fields are floats
            d.frequency = float(d.frequency);
            d.q = float(d.q);
        }
        Numbers r = {double(d.kind), double(d.type), d.frequency, d.gainDb, d.q, double(d.slope), d.rate};
        r.insert(r.end(), frequencies.begin(), frequencies.end());
        requests.push_back(r);
    }
    const auto expected = ardel::test::audio::runNumericScript(script("eq_designs.py"), requests);
    ASSERT_EQ(expected.size(), designs.size());
    for (std::size_t i = 0; i < designs.size(); ++i) {
        const auto& d = designs[i];
        const Numbers ours = ourMagnitudes(d, frequencies);
        ASSERT_EQ(expected[i].size(), ours.size());
        // Relative 1e-9; deep in a stop band (below -100 dB), where evaluating either form
        // cancels, absolutely.
        for (std::size_t k = 0; k < ours.size(); ++k)
            EXPECT_NEAR(ours[k], expected[i][k], expected[i][k] > 1e-5 ? 1e-9 * expected[i][k] : 1e-8)
                << "kind " << d.kind << " type " << d.type << " at " << d.frequency << " Hz, q " << d.q << ", slope "
                << d.slope << ", rate " << d.rate << ", measured at " << frequencies[k] << " Hz";
    }
}

TEST(EqualizerDesign, SectionCountsAndSpecialCases) {
    Eq::BandSettings cut = Eq::getDefaultBand(7);
    const std::pair<int, int> slopes[] = {{6, 1}, {12, 1}, {18, 2}, {24, 2}, {36, 3}, {48, 4}, {72, 6}, {96, 8}};
    Eq::Biquad sections[Eq::kMaxSections];
    for (const auto& [slope, count] : slopes) {
        cut.slope = slope;
        EXPECT_EQ(Eq::design(cut, 0.0, 48000.0, sections), count) << slope;
    }
    // At 12 dB/octave the one section's resonance follows the band's q.
    cut.slope = 12;
    cut.frequency = 1000.0f;
    cut.q = 8.0f;
    Eq::design(cut, 0.0, 48000.0, sections);
    EXPECT_GT(20.0 * std::log10(sections[0].magnitude(1000.0, 48000.0)), 17.0);
    // A 0 dB bell is the identity; a tilt is a low shelf of minus half and a high shelf of
    // half the gain.
    const auto identity = Eq::matchedBell(1000.0, 0.00005, 1.0, 48000.0);
    EXPECT_EQ(identity.b0, 1.0);
    EXPECT_EQ(identity.a1, 0.0);
    Eq::BandSettings tilt = Eq::getDefaultBand(-1);
    tilt.type = Eq::tiltShelf;
    tilt.frequency = 1000.0f;
    ASSERT_EQ(Eq::design(tilt, 6.0, 48000.0, sections), 2);
    EXPECT_NEAR(20.0 * std::log10(sections[0].magnitude(10.0, 48000.0)), -3.0, 0.01);
    EXPECT_NEAR(20.0 * std::log10(sections[1].magnitude(20000.0, 48000.0)), 3.0, 0.05);
    // An unknown type is the identity.
    const auto unknown = Eq::section(Eq::BandType(12), 1000.0, 6.0, 1.0, 48000.0);
    EXPECT_EQ(unknown.b0, 1.0);
    EXPECT_EQ(unknown.b1, 0.0);
}

TEST(EqualizerBands, SetBandClampsAndSnaps) {
    struct Case {
        const char* what;
        Eq::BandSettings in;
        Eq::BandSettings expected;
    };
    const auto band = [](int type, float f, float gain, float q, int slope, int placement, float threshold,
                         float range) {
        Eq::BandSettings b;
        b.type = Eq::BandType(type);
        b.frequency = f;
        b.gainDb = gain;
        b.q = q;
        b.slope = slope;
        b.placement = Eq::Placement(placement);
        b.threshold = threshold;
        b.range = range;
        return b;
    };
    // clang-format off
    const Case cases[] = {
        {"in range",       band(2, 1000, 3, 1, 24, 0, -24, -6),      band(2, 1000, 3, 1, 24, 0, -24, -6)},
        {"low ends",       band(-3, 5, -40, 0.01f, 1, -2, -100, -99), band(0, 10, -30, 0.025f, 6, 0, -80, -30)},
        {"high ends",      band(9, 30000, 40, 80, 500, 7, 3, 99),     band(7, 22000, 30, 40, 96, 4, 0, 30)},
        {"slope 9",        band(2, 1000, 0, 1, 9, 0, -24, -6),        band(2, 1000, 0, 1, 6, 0, -24, -6)},
        {"slope 15",       band(2, 1000, 0, 1, 15, 0, -24, -6),       band(2, 1000, 0, 1, 12, 0, -24, -6)},
        {"slope 21",       band(2, 1000, 0, 1, 21, 0, -24, -6),       band(2, 1000, 0, 1, 24, 0, -24, -6)},
        {"slope 30",       band(2, 1000, 0, 1, 30, 0, -24, -6),       band(2, 1000, 0, 1, 24, 0, -24, -6)},
        {"slope 42",       band(2, 1000, 0, 1, 42, 0, -24, -6),       band(2, 1000, 0, 1, 36, 0, -24, -6)},
        {"slope 60",       band(2, 1000, 0, 1, 60, 0, -24, -6),       band(2, 1000, 0, 1, 48, 0, -24, -6)},
        {"slope 84",       band(2, 1000, 0, 1, 84, 0, -24, -6),       band(2, 1000, 0, 1, 72, 0, -24, -6)},
        {"slope 200",      band(2, 1000, 0, 1, 200, 0, -24, -6),      band(2, 1000, 0, 1, 96, 0, -24, -6)},
        {"slope -2^31",    band(2, 1000, 0, 1, INT32_MIN, 0, -24, -6), band(2, 1000, 0, 1, 6, 0, -24, -6)},
    };
    // clang-format on
    for (const auto& c : cases) {
        Eq eq;
        eq.setBand(4, c.in);
        const auto got = eq.getBand(4);
        EXPECT_EQ(int(got.type), int(c.expected.type)) << c.what;
        EXPECT_EQ(got.frequency, c.expected.frequency) << c.what;
        EXPECT_EQ(got.gainDb, c.expected.gainDb) << c.what;
        EXPECT_EQ(got.q, c.expected.q) << c.what;
        EXPECT_EQ(got.slope, c.expected.slope) << c.what;
        EXPECT_EQ(int(got.placement), int(c.expected.placement)) << c.what;
        EXPECT_EQ(got.threshold, c.expected.threshold) << c.what;
        EXPECT_EQ(got.range, c.expected.range) << c.what;
        EXPECT_TRUE(got.used) << c.what;
    }
    // A NaN keeps what the slot held.
    Eq eq;
    auto nan = Eq::getDefaultBand(2);
    nan.frequency = NAN;
    nan.gainDb = NAN;
    eq.setBand(2, nan);
    EXPECT_EQ(eq.getBand(2).frequency, 200.0f);
    EXPECT_EQ(eq.getBand(2).gainDb, 0.0f);
}

TEST(EqualizerBands, SlotsNamesAndDefaults) {
    Eq eq;
    EXPECT_EQ(eq.getNumUsedBands(), 0);
    EXPECT_EQ(eq.getBand(0).frequency, 30.0f);
    EXPECT_FALSE(eq.getBand(0).used);
    EXPECT_EQ(eq.getBand(-1).frequency, 1000.0f);
    EXPECT_EQ(eq.getBand(24).q, 0.71f);
    EXPECT_EQ(Eq::getDefaultBand(6).type, Eq::highShelf);
    EXPECT_FALSE(Eq::getDefaultBand(7).enabled);
    EXPECT_EQ(Eq::getDefaultBand(100).type, Eq::bell);
    for (int i = 0; i < Eq::kNumBands; ++i)
        EXPECT_EQ(eq.addBand(Eq::getDefaultBand(i)), i);
    EXPECT_EQ(eq.addBand(Eq::getDefaultBand(0)), -1);
    EXPECT_EQ(eq.getNumUsedBands(), 24);
    eq.removeBand(5);
    eq.removeBand(30);
    EXPECT_EQ(eq.getNumUsedBands(), 23);
    EXPECT_EQ(eq.addBand(Eq::getDefaultBand(0)), 5);
    eq.setBand(24, Eq::getDefaultBand(0));
    EXPECT_EQ(eq.getNumUsedBands(), 24);

    const char* types[] = {"Low Cut",  "Low Shelf", "Bell",       "Notch", "High Shelf",
                           "High Cut", "Band Pass", "Tilt Shelf", ""};
    for (int t = 0; t < 9; ++t)
        EXPECT_EQ(Eq::getTypeName(Eq::BandType(t)), types[t]);
    const char* placements[] = {"Stereo", "Left", "Right", "Mid", "Side", ""};
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(Eq::getPlacementName(Eq::Placement(p)), placements[p]);
    EXPECT_EQ(Eq::getPlacementName(Eq::Placement(-1)), "");
    EXPECT_EQ(eq.getName(), "EQ");
    EXPECT_EQ(eq.getBusProperties(true)[0].busName, "In");
    EXPECT_EQ(eq.getBusProperties(false)[0].busName, "Out");
}

TEST(EqualizerResponse, SumsTheUsedBands) {
    Eq eq;
    EXPECT_EQ(eq.getResponseDb(1000.0f, 48000.0, -1, false), 0.0f);
    auto bell = Eq::getDefaultBand(-1);
    bell.gainDb = 6.0f;
    bell.q = 2.0f;
    eq.setBand(0, bell);
    auto shelf = Eq::getDefaultBand(1);
    shelf.gainDb = -4.0f;
    eq.setBand(1, shelf);
    auto off = Eq::getDefaultBand(-1);
    off.enabled = false;
    off.gainDb = 12.0f;
    eq.setBand(2, off);
    EXPECT_NEAR(eq.getResponseDb(1000.0f, 48000.0, 0, false), 6.0f, 1e-4);
    EXPECT_NEAR(eq.getResponseDb(20.0f, 48000.0, 1, false), -4.0f, 0.05);
    EXPECT_EQ(eq.getResponseDb(1000.0f, 48000.0, 2, false), 0.0f);
    Eq::Biquad s[Eq::kMaxSections];
    Eq::design(eq.getBand(0), 6.0, 48000.0, s);
    double product = s[0].magnitude(300.0, 48000.0);
    Eq::design(eq.getBand(1), -4.0, 48000.0, s);
    product *= s[0].magnitude(300.0, 48000.0);
    EXPECT_NEAR(eq.getResponseDb(300.0f, 48000.0, -1, false), 20.0 * std::log10(product), 1e-4);

    // Deep in a steep cut's stop band the product underflows: -120.
    Eq cut;
    auto lowCut = Eq::getDefaultBand(0);
    lowCut.enabled = true;
    lowCut.frequency = 20000.0f;
    lowCut.slope = 96;
    cut.setBand(0, lowCut);
    EXPECT_EQ(cut.getResponseDb(10.0f, 48000.0, -1, false), -120.0f);
}

// A band set before the first block starts at its target, so it filters like its sections.
TEST(EqualizerProcess, ASettledBandMatchesSosfilt) {
    const double rate = 48000.0;
    const Signal input = noise(4096, 7);
    struct Case {
        Eq::BandType type;
        float frequency, gainDb, q;
        int slope;
        Eq::Placement placement;
    };
    const Case cases[] = {{Eq::bell, 1000.0f, 6.0f, 2.0f, 24, Eq::stereo},
                          {Eq::highCut, 3000.0f, 0.0f, 0.71f, 48, Eq::stereo},
                          {Eq::lowCut, 200.0f, 0.0f, 0.71f, 18, Eq::left},
                          {Eq::tiltShelf, 800.0f, -5.0f, 1.0f, 24, Eq::mid},
                          {Eq::lowShelf, 150.0f, 9.0f, 0.71f, 24, Eq::right}};
    std::vector<Numbers> requests;
    for (const auto& c : cases) {
        Numbers r = {100.0, double(c.type), c.frequency, c.gainDb, c.q, double(c.slope), rate};
        r.insert(r.end(), input.begin(), input.end());
        requests.push_back(r);
    }
    const auto expected = ardel::test::audio::runNumericScript(script("eq_designs.py"), requests);
    ASSERT_EQ(expected.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Eq eq;
        Eq::BandSettings band;
        band.type = c.type;
        band.frequency = c.frequency;
        band.gainDb = c.gainDb;
        band.q = c.q;
        band.slope = c.slope;
        band.placement = c.placement;
        eq.setBand(9, band);
        prepare(eq, rate, 512);
        // Left and right equal, so mid is the signal and side is silence.
        auto [left, right] = processed(eq, input, input, 500);
        const Signal& filtered = c.placement == Eq::right ? right : left;
        const Signal& untouched = c.placement == Eq::right ? left : right;
        double largest = 0.0;
        for (std::size_t k = 0; k < input.size(); ++k)
            largest = std::max(largest, std::abs(double(filtered[k]) - expected[i][k]));
        EXPECT_LT(largest, 2e-6) << "case " << i;
        if (c.placement == Eq::left || c.placement == Eq::right) {
            EXPECT_EQ(untouched, input) << "case " << i;
        }
        if (c.placement == Eq::stereo || c.placement == Eq::mid) {
            EXPECT_EQ(left, right) << "case " << i;
        }
    }
}

TEST(EqualizerProcess, UnchangedWithoutBandsAndMonoPlacements) {
    const Signal input = noise(3000, 3);
    Eq eq;
    prepare(eq, 44100.0, 512);
    auto [left, right] = processed(eq, input, input, 512);
    EXPECT_EQ(left, input);
    EXPECT_EQ(right, input);

    // In a mono buffer a Right band filters the only channel, a Side band leaves it alone, and
    // a Stereo band filters it once.
    const auto mono = [&](Eq::Placement placement) {
        Eq one;
        auto band = Eq::getDefaultBand(-1);
        band.gainDb = 9.0f;
        band.placement = placement;
        one.setBand(0, band);
        prepare(one, 44100.0, 512);
        Signal s = input;
        process(one, {&s}, 512);
        return s;
    };
    EXPECT_EQ(mono(Eq::side), input);
    EXPECT_NE(mono(Eq::right), input);
    EXPECT_EQ(mono(Eq::stereo), mono(Eq::left));
    EXPECT_EQ(mono(Eq::stereo), mono(Eq::mid));
    Eq stereoBand;
    auto band = Eq::getDefaultBand(-1);
    band.gainDb = 9.0f;
    stereoBand.setBand(0, band);
    prepare(stereoBand, 44100.0, 512);
    auto [l, r] = processed(stereoBand, input, input, 512);
    EXPECT_EQ(mono(Eq::stereo), l);

    // The taps hold the mono sum before and after.
    float before[16], after[16];
    stereoBand.getInputTap().copyLatest(before, 16);
    stereoBand.getOutputTap().copyLatest(after, 16);
    EXPECT_EQ(before[15], input.back());
    EXPECT_EQ(after[15], l.back());
    EXPECT_EQ(stereoBand.getInputTap().getNumWritten(), input.size());
    EXPECT_EQ(stereoBand.getInputTap().getSampleRate(), 44100.0);
}

TEST(EqualizerProcess, ARateOfZeroIsTakenAs44100) {
    const auto run = [](double rate) {
        Eq eq;
        for (int i = 0; i < 8; ++i)
            eq.setBand(i, Eq::getDefaultBand(i));
        auto dynamic = Eq::getDefaultBand(-1);
        dynamic.dynamic = true;
        dynamic.gainDb = 4.0f;
        eq.setBand(9, dynamic);
        prepare(eq, rate, 512);
        EXPECT_EQ(eq.getInputTap().getSampleRate(), 44100.0);
        return processed(eq, noise(4096, 5), noise(4096, 6), 512);
    };
    const auto zero = run(0.0);
    for (float v : zero.first)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(zero, run(44100.0));
    EXPECT_EQ(run(-48000.0), zero);
}

TEST(EqualizerProcess, GlidesToANewGainWithoutJumping) {
    const double rate = 48000.0;
    Eq eq;
    auto band = Eq::getDefaultBand(-1);
    eq.setBand(0, band);
    prepare(eq, rate, 512);
    Signal tone = sine(4800, 1000.0, rate, 0.25f);
    Signal copy = tone;
    process(eq, {&tone, &copy}, 480);
    band.gainDb = 12.0f;
    eq.setBand(0, band);
    Signal after = sine(48000, 1000.0, rate, 0.25f, 2.0 * std::numbers::pi * 1000.0 * 4800 / rate);
    Signal afterRight = after;
    process(eq, {&after, &afterRight}, 480);
    const auto peak = [&](std::size_t from, std::size_t to) {
        float p = 0.0f;
        for (std::size_t i = from; i < to; ++i)
            p = std::max(p, std::abs(after[i]));
        return 20.0 * std::log10(p / 0.25);
    };
    EXPECT_LT(peak(0, 48), 3.0);                  // the first millisecond is still near 0 dB
    EXPECT_NEAR(peak(24000, 48000), 12.0, 0.05);  // long after the 30 ms glide
}

TEST(EqualizerProcess, DynamicBellFollowsItsBandLevel) {
    const double rate = 48000.0;
    const Signal tone = sine(48000, 1000.0, rate, 0.1f);
    const auto run = [&](Eq::BandType type, float threshold, float range) {
        auto eq = std::make_unique<Eq>();
        auto band = Eq::getDefaultBand(-1);
        band.type = type;
        band.gainDb = 2.0f;
        band.q = 1.0f;
        band.dynamic = true;
        band.threshold = threshold;
        band.range = range;
        eq->setBand(0, band);
        prepare(*eq, rate, 512);
        processed(*eq, tone, tone, 512);
        return eq;
    };
    // The band level of the tone, measured with a threshold below it and a range that does
    // not limit: the dynamic gain is then the level minus the threshold.
    const float level = run(Eq::bell, -40.0f, 30.0f)->getDynamicGainDb(0) - 40.0f;
    ASSERT_GT(level, -30.0f);
    ASSERT_LT(level, -10.0f);
    const float threshold = level - 10.0f;  // the band level 10 dB over the threshold
    const auto cut = run(Eq::bell, threshold, -6.0f);
    EXPECT_FLOAT_EQ(cut->getDynamicGainDb(0), -6.0f);
    EXPECT_NEAR(cut->getResponseDb(1000.0f, rate, 0, true), 2.0f - 6.0f, 1e-3);
    EXPECT_NEAR(cut->getResponseDb(1000.0f, rate, 0, false), 2.0f, 1e-3);
    EXPECT_FLOAT_EQ(run(Eq::bell, threshold, 4.0f)->getDynamicGainDb(0), 4.0f);
    EXPECT_NEAR(run(Eq::bell, threshold, -12.0f)->getDynamicGainDb(0), -10.0f, 0.01f);
    EXPECT_EQ(run(Eq::bell, -1.0f, -6.0f)->getDynamicGainDb(0), 0.0f);
    for (auto type : {Eq::notch, Eq::bandPass, Eq::lowCut, Eq::highCut})
        EXPECT_EQ(run(type, -80.0f, -6.0f)->getDynamicGainDb(0), 0.0f) << type;
    for (auto type : {Eq::lowShelf, Eq::highShelf, Eq::tiltShelf})
        EXPECT_NE(run(type, -80.0f, -6.0f)->getDynamicGainDb(0), 0.0f) << type;
}

}  // namespace
