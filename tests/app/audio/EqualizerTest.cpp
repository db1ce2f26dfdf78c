// The cookbook section and the parametric equaliser, judged by scipy: the response of
// independently written designs (sosfreqz) and filtered noise (sosfilt).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/audio/dsp/ParametricEq.h"
#include "tests/framework/audio/NumericScript.h"
#include "tests/support/TestSupport.h"

namespace {

using ardel::dsp::Biquad;
using ardel::dsp::EqParams;
using ardel::dsp::ParametricEq;
using ardel::test::audio::Numbers;

std::string models() {
    return ardel::test::readFile(ardel::test::testScript("app/audio/dsp_models.py"));
}

std::vector<float> noise(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(random);
    return v;
}

struct Case {
    double rate;
    EqParams p;
};

// Every section alone and together, at several rates, with the clamps in play.
const Case kCases[] = {
    {48000, {0, 0, 1000, 0, 1, 0, 0}},          {48000, {80, 0, 1000, 0, 1, 0, 0}},
    {48000, {5, 0, 1000, 0, 1, 0, 0}},          {48000, {0, 6, 1000, 0, 1, 0, 0}},
    {48000, {0, 0, 2500, -9, 3.5, 0, 0}},       {48000, {0, 0, 1000, 4, 0.01, 0, 0}},
    {48000, {0, 0, 1000, 0, 1, -12, 0}},        {48000, {0, 0, 1000, 0, 1, 0, 12000}},
    {48000, {0, 0, 1000, 0, 1, 0, 30000}},      {44100, {120, -3, 400, 5, 0.7, 2, 15000}},
    {96000, {40, 18, 8000, -18, 10, -18, 500}}, {22050, {0, 0, 1000, 0, 1, 6, 0}},
    {16000, {0, 0, 1000, 0, 1, 6, 0}},          {8000, {1000, 3, 3000, 3, 1, 3, 20000}},
};

// Our designs against the cookbook written out again in the script (coefficients, stored as
// floats), and our response against sosfreqz of the same coefficients.
TEST(Equaliser, DesignsAndResponseMatchScipy) {
    const Numbers frequencies = {20, 50, 100, 250, 1000, 3000, 6000, 10000, 15000, 19000};
    std::vector<Numbers> requests;
    std::vector<Numbers> coefficients, ourFrequencies;
    for (const Case& c : kCases) {
        ParametricEq eq;
        eq.sampleRate = c.rate;
        eq.update(c.p);
        Numbers r = {0,           c.rate,   c.p.lowCut,   c.p.lowGain, c.p.midFrequency,
                     c.p.midGain, c.p.midQ, c.p.highGain, c.p.highCut};
        Numbers f;
        for (double v : frequencies)
            if (v < c.rate / 2)
                f.push_back(v);
        r.push_back(double(f.size()));
        r.insert(r.end(), f.begin(), f.end());
        Numbers ours;
        for (int s = 0; s < ParametricEq::sectionCount; ++s)
            if (ParametricEq::runs(s, c.p)) {
                const Biquad& b = eq.section(s);
                ours.insert(ours.end(), {b.b0, b.b1, b.b2, b.a1, b.a2});
            }
        r.push_back(double(ours.size() / 5));
        r.insert(r.end(), ours.begin(), ours.end());
        requests.push_back(r);
        coefficients.push_back(ours);
        ourFrequencies.push_back(f);
    }
    const auto expected = ardel::test::audio::runNumericScript(models(), requests);
    ASSERT_EQ(expected.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Numbers& f = ourFrequencies[i];
        ASSERT_EQ(expected[i].size(), f.size() + coefficients[i].size()) << "case " << i;
        ParametricEq eq;
        eq.sampleRate = kCases[i].rate;
        for (std::size_t k = 0; k < f.size(); ++k)
            EXPECT_NEAR(eq.responseDb(f[k], kCases[i].p), expected[i][k], 0.001) << "case " << i << " at " << f[k];
        for (std::size_t k = 0; k < coefficients[i].size(); ++k)
            EXPECT_NEAR(coefficients[i][k], expected[i][f.size() + k], 1e-6) << "case " << i << " coefficient " << k;
    }
}

TEST(Equaliser, FilteredNoiseMatchesSosfilt) {
    const std::vector<float> input = noise(3000, 5);
    std::vector<Numbers> requests;
    std::vector<std::vector<float>> ours;
    for (const Case& c : kCases) {
        ParametricEq eq;
        eq.sampleRate = c.rate;
        std::vector<float> left = input, right = input;
        // Two blocks, so that the memories carry over.
        eq.process(left.data(), right.data(), 1000, c.p);
        eq.process(left.data() + 1000, right.data() + 1000, 2000, c.p);
        EXPECT_EQ(left, right);
        ours.push_back(left);
        Numbers r = {1, 0};
        for (int s = 0; s < ParametricEq::sectionCount; ++s)
            if (ParametricEq::runs(s, c.p)) {
                const Biquad& b = eq.section(s);
                r.insert(r.end(), {b.b0, b.b1, b.b2, b.a1, b.a2});
                r[1] += 1;
            }
        r.insert(r.end(), input.begin(), input.end());
        requests.push_back(r);
    }
    const auto expected = ardel::test::audio::runNumericScript(models(), requests);
    ASSERT_EQ(expected.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ASSERT_EQ(expected[i].size(), input.size());
        double largest = 0.0, error = 0.0;
        for (std::size_t k = 0; k < input.size(); ++k) {
            largest = std::max(largest, std::abs(expected[i][k]));
            error = std::max(error, std::abs(double(ours[i][k]) - expected[i][k]));
        }
        EXPECT_LT(error, 1e-5 * largest) << "case " << i;
    }
}

// A clamped design equals the design at the value it is clamped to.
TEST(Equaliser, Clamps) {
    struct Clamp {
        double rate;
        EqParams asked, designed;
    };
    const Clamp clamps[] = {
        {48000, {5, 0, 1000, 0, 1, 0, 0}, {10, 0, 1000, 0, 1, 0, 0}},
        {48000, {0, 0, 1000, 0, 1, 0, 30000}, {0, 0, 1000, 0, 1, 0, 21600}},
        {48000, {0, 0, 1000, 3, 0.01, 0, 0}, {0, 0, 1000, 3, 0.05, 0, 0}},
        {48000, {0, 0, 50000, 3, 1, 0, 0}, {0, 0, 21600, 3, 1, 0, 0}},
        {22050, {0, 0, 1000, 0, 1, 6, 0}, {0, 0, 1000, 0, 1, 6, 0}},
    };
    for (const Clamp& c : clamps) {
        ParametricEq a, b;
        a.sampleRate = b.sampleRate = c.rate;
        a.update(c.asked);
        b.update(c.designed);
        for (int s = 0; s < ParametricEq::sectionCount; ++s) {
            EXPECT_EQ(a.section(s).b0, b.section(s).b0) << c.rate << " section " << s;
            EXPECT_EQ(a.section(s).a1, b.section(s).a1) << c.rate << " section " << s;
        }
    }
    // The high shelf sits at 8000 Hz up to a rate of 17778 Hz, then at 0.45 of the rate.
    for (const auto& [rate, corner] : {std::pair{22050.0, 8000.0}, std::pair{16000.0, 7200.0}}) {
        ParametricEq eq;
        eq.sampleRate = rate;
        eq.update({0, 0, 1000, 0, 1, 6, 0});
        const double w = 2 * M_PI * corner / rate;
        const Biquad expected =
            Biquad::cookbook(Biquad::highShelf, w, std::pow(10.0, 6.0 / 40.0), std::sin(w) / 1.414).roundedToFloat();
        EXPECT_EQ(eq.section(ParametricEq::highShelf).b0, expected.b0) << rate;
        EXPECT_EQ(eq.section(ParametricEq::highShelf).a2, expected.a2) << rate;
    }
}

TEST(Equaliser, SectionsThatDoNotRunLeaveTheSignal) {
    const std::vector<float> input = noise(512, 9);
    const std::pair<double, bool> midGains[] = {{0.0, false}, {0.0005, false}, {-0.0009, false}, {0.002, true}};
    for (const auto& [gain, runs] : midGains) {
        ParametricEq eq;
        std::vector<float> l = input, r = input;
        eq.process(l.data(), r.data(), 512, {0, 0, 1000, gain, 1, 0, 0});
        EXPECT_EQ(l == input, !runs) << gain;
    }
    // An unknown kind is a pass-through.
    for (const int kind : {-1, 5, 17}) {
        const Biquad b = ParametricEq::cookbookSection(kind, 1000, 1, 6, 48000);
        EXPECT_EQ(b.b0, 1.0);
        EXPECT_EQ(b.b1 + b.b2 + b.a1 + b.a2, 0.0);
    }
}

TEST(Equaliser, ParameterChangesRedesignAtTheNextBlock) {
    ParametricEq eq;
    std::vector<float> l(256, 0.25f), r(256, 0.25f);
    eq.process(l.data(), r.data(), 256, {0, 0, 1000, 6, 1, 0, 0});
    const double before = eq.section(ParametricEq::midPeak).b0;
    eq.process(l.data(), r.data(), 256, {0, 0, 1000, -6, 1, 0, 0});
    EXPECT_NE(eq.section(ParametricEq::midPeak).b0, before);
}

}  // namespace
