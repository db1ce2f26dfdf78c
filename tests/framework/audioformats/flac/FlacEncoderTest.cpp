// The subframe encoder: what it plans for telling blocks, that every plan it writes decodes to
// the block, the Rice partition planner's limits, and the LPC pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "framework/audioformats/flac/internal/FlacFrameDecoder.h"
#include "framework/audioformats/flac/internal/FlacSubframeEncoder.h"
#include "framework/audioformats/flac/internal/FlacWriter.h"

namespace {

namespace codec = morvel::formats::flac;
using morvel::formats::BitWriter;
using Plan = codec::SubframePlan;
using Samples = std::vector<std::int64_t>;

// The settings are the writer's own for that quality, so a block is planned here under the limits
// the writer lays down for the level.
codec::EncoderSettings level(int quality) {
    return morvel::FlacWriter::settingsFor(quality);
}

// Each call makes a fresh encoder, so no state passes from one block to the next. The encoder is
// gone when the plan is used: a plan has to hold by itself whatever writing it needs.
Plan planOf(const Samples& s, std::uint32_t bits, codec::EncoderSettings settings = level(5)) {
    codec::SubframeEncoder encoder(settings);
    Plan plan;
    encoder.plan(s.data(), std::uint32_t(s.size()), bits, plan);
    return plan;
}

// Writes the plan and decodes it again.
Samples roundTrip(const Plan& plan, std::uint32_t blockSize, std::uint32_t bits) {
    BitWriter w;
    // The samples are not handed over again, so what is decoded below can come from nothing but
    // the plan.
    codec::SubframeEncoder::write(w, plan, blockSize, bits);
    w.alignToByte();
    w.write(0, 32);  // room for the reader's look-ahead
    codec::BitReader reader(w.bytes(), w.byteCount());
    Samples out(blockSize);
    // EXPECT and not ASSERT, as ASSERT cannot stand in a function that returns a value. After a
    // failed decode the caller still compares what is in out.
    EXPECT_TRUE(codec::decodeSubframe(reader, blockSize, bits, out.data()));
    return out;
}

// Kinds other than "steps" are formed as v in -1..1 and then scaled to the bit depth; "steps"
// writes its integers directly over the scaled value. An unknown kind gives silence. The seed
// matters to "noise" and "steps" alone.
Samples signal(const std::string& kind, size_t n, std::uint32_t bits, std::uint32_t seed) {
    std::mt19937_64 random(seed);
    // The largest positive value: 32767 for 16 bits, 7 for 4 bits.
    const double full = std::ldexp(1.0, int(bits) - 1) - 1;
    Samples s(n);
    for (size_t i = 0; i < n; ++i) {
        double v = 0;
        if (kind == "sine")
            v = 0.8 * std::sin(double(i) * 0.05) + 0.1 * std::sin(double(i) * 0.31);
        else if (kind == "noise")
            v = double(random() % 2000001) / 1e6 - 1.0;
        else if (kind == "square")
            v = (i / 37) % 2 == 0 ? 0.9 : -0.9;
        else if (kind == "ramp")
            v = -1.0 + 2.0 * double(i) / double(n);
        else if (kind == "extremes")
            v = i % 2 == 0 ? -1.0 : 1.0;
        s[i] = std::llround(std::clamp(v, -1.0, 1.0) * full);
        // Scaling takes -1.0 just to -32767 at 16 bits. The true minimum, -32768, has no positive
        // counterpart and has to be put in by hand.
        if (kind == "extremes" && i % 2 == 0)
            s[i] = -(std::int64_t(1) << (bits - 1));
        // Multiples of 8 from -256 to 248, so the three low bits of each sample are zero.
        if (kind == "steps")
            s[i] = (std::int64_t(random() % 64) - 32) * 8;
        // Needed for "steps" at small depths: at 4 bits its values are cut to -8..7, and a 7 among
        // them leaves no low bit that is zero throughout.
        s[i] = std::clamp(s[i], -(std::int64_t(1) << (bits - 1)), (std::int64_t(1) << (bits - 1)) - 1);
    }
    return s;
}

// The grid crosses levels, depths and block sizes on purpose: 33 bits is the width of a side
// channel of 32-bit stereo, and blocks of 1, 2 and 5 samples are shorter than many predictor
// orders need for their warm-up.
TEST(FlacSubframeEncoder, EveryPlanDecodesToTheBlock) {
    const char* kinds[] = {"sine", "noise", "square", "ramp", "extremes", "steps"};
    int seed = 0;
    for (int quality : {0, 2, 3, 5, 8})
        for (std::uint32_t bits : {4u, 8u, 16u, 24u, 32u, 33u})
            for (std::uint32_t n : {1u, 2u, 5u, 192u, 1000u, 4096u})
                for (const char* kind : kinds) {
                    const Samples s = signal(kind, n, bits, std::uint32_t(++seed));
                    const Plan plan = planOf(s, bits, level(quality));
                    ASSERT_EQ(roundTrip(plan, n, bits), s)
                        << kind << " " << bits << " bits, " << n << " samples, quality " << quality << ", type "
                        << int(plan.type) << " order " << plan.order;
                    // A verbatim subframe costs an 8-bit header and the raw samples, for example 8
                    // + 192 * 16 = 3080 bits, and is open to every block, so it bounds the plan.
                    ASSERT_LE(plan.bits, 8 + std::uint64_t(n) * bits) << "never worse than verbatim";
                }
}

TEST(FlacSubframeEncoder, TellingBlocks) {
    const Plan zeros = planOf(Samples(4096, 0), 16);
    EXPECT_EQ(zeros.type, Plan::constant);
    // Silence has no lowest set bit to count zeros up to; it must come out as no wasted bits and
    // not as the full width.
    EXPECT_EQ(zeros.wastedBits, 0u);
    // The subframe header and a single 16-bit sample, whatever the block size.
    EXPECT_EQ(zeros.bits, 8u + 16u);
    EXPECT_EQ(planOf(Samples{-3}, 16).type, Plan::constant);

    Samples eights = signal("steps", 4096, 16, 1);
    const Plan multiples = planOf(eights, 16);
    // Exactly 3: the values are multiples of 8, and among 4096 of them some are odd multiples.
    EXPECT_EQ(multiples.wastedBits, 3u);
    EXPECT_EQ(roundTrip(multiples, 4096, 16), eights);
    // Of 4 bits, at most 3 can be wasted.
    const Plan narrow = planOf(Samples{0, -8, -8, 0}, 4);
    EXPECT_EQ(narrow.wastedBits, 3u);
    EXPECT_EQ(roundTrip(narrow, 4, 4), (Samples{0, -8, -8, 0}));
    // In 4 bits -8 is 1000. Shifting out the three zeros leaves -1 in the one remaining bit, so a
    // constant block can have wasted bits too.
    const Plan eightOnly = planOf(Samples(10, -8), 4);
    EXPECT_EQ(eightOnly.type, Plan::constant);
    EXPECT_EQ(eightOnly.wastedBits, 3u);
}

TEST(FlacSubframeEncoder, AResidualBeyond32BitsLeavesVerbatim) {
    // A 33-bit side channel swinging between its extremes: every fixed order's residual passes
    // 32 bits; without LPC only verbatim is left.
    Samples side(1024);
    // These are the limits of 33 bits. Order 0 already leaves 2^32 in size, and the first
    // difference reaches 2^33 - 1.
    for (size_t i = 0; i < side.size(); ++i)
        side[i] = i % 2 == 0 ? (std::int64_t(1) << 32) - 1 : -(std::int64_t(1) << 32);
    auto settings = level(5);
    // LPC has to be off: neighbouring samples add up to -1, so a single coefficient of -1 would
    // predict this block almost perfectly.
    settings.maxLpcOrder = 0;
    const Plan plan = planOf(side, 33, settings);
    EXPECT_EQ(plan.type, Plan::verbatim);
    EXPECT_EQ(roundTrip(plan, 1024, 33), side);
}

TEST(FlacSubframeEncoder, ExhaustiveNeverLosesToTheEstimate) {
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        Samples s = signal(seed % 2 == 0 ? "sine" : "noise", 4096, 16, seed);
        // The filter runs in place, so s[i - 1] and s[i - 2] are its own earlier outputs. The
        // feedback factors 1.5 and -0.7 make it ring, yet it dies away, and the clamp keeps the
        // sum within 16 bits.
        for (size_t i = 0; i < s.size(); ++i)  // a resonant colour over the noise
            s[i] = i >= 2 ? std::clamp<std::int64_t>(s[i] / 4 + (3 * s[i - 1]) / 2 - (7 * s[i - 2]) / 10, -32768, 32767)
                          : s[i];
        EXPECT_LE(planOf(s, 16, level(8)).bits, planOf(s, 16, level(7)).bits) << seed;
    }
}

// Residuals of the given magnitudes.
Samples residuals(std::uint32_t n, const std::function<std::int64_t(std::uint32_t)>& magnitude) {
    std::mt19937_64 random(2);
    Samples r(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::int64_t m = magnitude(i);
        // Evenly spread over -m to m - 1: a magnitude of 4 gives -4..3. Zero is handled apart
        // because a remainder by 0 is undefined.
        r[i] = m == 0 ? 0 : std::int64_t(random() % std::uint64_t(2 * m)) - m;
    }
    return r;
}

TEST(FlacRicePlan, PartitionsAndParameters) {
    // An odd block allows only one partition.
    EXPECT_EQ(codec::rice::plan(residuals(4095, [](auto i) { return i < 2000 ? 4 : 30000; }).data(), 4095, 2, 6)
                  .partitionOrder,
              0u);
    // Loudness changing every 64 samples: 4096 samples with order 12 use all 64 partitions.
    const Samples varying = residuals(4096, [](std::uint32_t i) { return (i / 64) % 2 == 0 ? 3 : 20000; });
    // Each partition has 4096 / 64 = 64 samples, and the first still holds 64 - 12 = 52 residuals
    // after the warm-up.
    EXPECT_EQ(codec::rice::plan(varying.data(), 4096, 12, 6).partitionOrder, 6u);
    const Samples slower = residuals(4096, [](std::uint32_t i) { return (i / 512) % 2 == 0 ? 3 : 20000; });
    // The loudness changes every 512 samples, which is 4096 / 8, so order 3 separates loud from
    // quiet exactly; it is also the highest order allowed here.
    EXPECT_EQ(codec::rice::plan(slower.data(), 4096, 12, 3).partitionOrder, 3u);
    // 64 partitions of 64 samples would leave the first fewer than the order: at most 32 then.
    EXPECT_LE(codec::rice::plan(varying.data(), 4096, 64, 6).partitionOrder, 5u);

    // A parameter of 15 makes every parameter of that order 5 bits wide.
    const Samples loud = residuals(4096, [](std::uint32_t i) { return i < 2048 ? 2 : 60000; });
    const auto plan = codec::rice::plan(loud.data(), 4096, 0, 1);
    ASSERT_EQ(plan.partitionOrder, 1u);
    // Values spread up to 60000 average about 60000 once folded, close to 2^16, which calls for a
    // parameter of about 15. With 4-bit parameters the value 15 is the escape code, so 14 is the
    // highest usable one.
    EXPECT_GE(plan.parameters[1], 15);
    EXPECT_TRUE(plan.rice2);
    BitWriter w;
    codec::rice::write(w, plan, loud.data(), 4096, 0);
    w.write(0, 32);
    codec::BitReader reader(w.bytes(), w.byteCount());
    Samples back(4096);
    ASSERT_TRUE(codec::decodeResidual(reader, 4096, 0, back.data()));
    EXPECT_EQ(back, loud);
    // The coding method is the first two bits of the residual, ahead of the partition order.
    EXPECT_EQ(w.bytes()[0] >> 6, 1) << "method 1: 5-bit parameters";
}

TEST(FlacLpc, PiecesOfTheAnalysis) {
    // A pure tone is predicted by two coefficients: 2 cos(w) and -1.
    Samples tone(4096);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::llround(20000 * std::sin(0.1 * double(i)));
    codec::lpc::Scratch scratch;
    double autoc[3];
    codec::lpc::autocorrelation(tone.data(), 4096, 2, autoc, scratch);
    // Row k holds the coefficients of order k + 1, so the two-coefficient predictor is in row 1.
    double coefficients[32][32], error[32];
    ASSERT_EQ(codec::lpc::levinsonDurbin(autoc, 2, coefficients, error), 2u);
    EXPECT_NEAR(coefficients[1][0], 2 * std::cos(0.1), 1e-3);
    EXPECT_NEAR(coefficients[1][1], -1.0, 1e-3);
    EXPECT_LT(error[1], error[0]);
    // With no energy at lag 0 there is nothing to divide by; the order reached is then 0.
    const double silence[3] = {0, 0, 0};
    EXPECT_EQ(codec::lpc::levinsonDurbin(silence, 2, coefficients, error), 0u);

    std::int32_t q[4];
    const double small[2] = {1.5, -0.75};
    EXPECT_EQ(codec::lpc::quantize(small, 2, 12, q), 10);  // 1.5 = 0.75 * 2^1: 12 - 1 - 1 bits of room
    // 1.5 * 2^10 = 1536 and -0.75 * 2^10 = -768. One more bit of shift would make 3072, past the
    // 2047 that 12 signed bits hold.
    EXPECT_EQ(q[0], 1536);
    EXPECT_EQ(q[1], -768);
    // 4.0 = 0.5 * 2^3 leaves 3 - 1 - 3 = -1 bits of shift: 3 signed bits reach from -4 to 3, so
    // the value has no place in them.
    const double large[1] = {4.0};
    EXPECT_EQ(codec::lpc::quantize(large, 1, 3, q), -1);
    const double tiny[1] = {1e-9};
    EXPECT_EQ(codec::lpc::quantize(tiny, 1, 12, q), 15) << "the shift stops at 15";
    // All-zero coefficients have no largest magnitude to derive a shift from, and the answer is 0.
    const double zero[2] = {0, 0};
    EXPECT_EQ(codec::lpc::quantize(zero, 2, 12, q), 0);

    // 192 and 4608 stand beside the next larger size to show that a limit belongs to the lower
    // precision.
    const std::pair<std::uint32_t, std::uint32_t> precisions[] = {{192, 7},   {193, 8},   {576, 9},   {1152, 10},
                                                                  {2304, 11}, {4608, 12}, {4609, 13}, {65536, 13}};
    for (const auto& [blockSize, precision] : precisions)
        EXPECT_EQ(codec::lpc::precisionFor(blockSize), precision) << blockSize;
}

}  // namespace
