/*
 * Finds the cheapest coding for one channel's block and writes it as a subframe. plan() strips low
 * zero bits shared by the samples and settles a constant block at once; otherwise it starts from
 * the verbatim cost and lets planFixed() and then planLpc() replace the plan when they need
 * strictly fewer bits. Both build residuals in scratch_ and swap that buffer into the plan when
 * they win, so the plan holds the residual that belongs to its order. write() takes its choices
 * from the plan alone and must get the block size and bit width that plan() was given.
 */
#include "framework/audioformats/flac/internal/FlacSubframeEncoder.h"

#include "framework/audioformats/flac/internal/FlacKernels.h"
#include "framework/audioformats/flac/internal/FlacLpcResidual.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

namespace morvel::formats::flac {

namespace {

// True when every sum of `order` products of a sample of `width` bits and a coefficient of
// `precision` bits, and each residual, stays inside 32 bits.
constexpr bool fitsIn32(std::uint32_t width, std::uint32_t precision, std::uint32_t order) {
    // A product is at most 2^(width + precision - 2) in magnitude, and summing `order` of them
    // adds ceil(log2(order)) bits. The limit of 30 leaves room to subtract the sum from a sample.
    // Width 16, precision 12 and order 8 give 16 + 12 - 2 + 3 = 29, which fits; precision 14 gives
    // 31, which does not. The order must be at least 1.
    return width + precision - 2 + std::uint32_t(std::bit_width(order - 1)) <= 30;
}

// Bits per residual expected from a prediction error, as for a Laplacian source.
double expectedBits(double errorPerSample) {
    // Written as a negation so that NaN also gives 0.
    if (!(errorPerSample > 0))
        return 0;
    // An error of 100 gives about 3.6 bits; below about 0.7 the logarithm turns negative and the
    // result is held at 0.
    return std::max(0.0, 0.5 * std::log2(2 * std::numbers::pi * std::numbers::e * errorPerSample / 12));
}

}  // namespace

// Each order takes one more difference of the samples, hence the binomial weights. The first
// `order` outputs are the samples themselves: 1, 4, 9, 16 at order 2 becomes 1, 4, 2, 2. A count
// below the order copies what there is and the loops do not run. Orders above 3 all take the
// fourth difference.
void fixedResidual(const std::int64_t* s, std::uint32_t count, std::uint32_t order, std::int64_t* out) {
    std::copy(s, s + std::min(order, count), out);
    switch (order) {
        case 0:
            std::copy(s, s + count, out);
            break;
        case 1:
            for (std::uint32_t i = 1; i < count; ++i)
                out[i] = s[i] - s[i - 1];
            break;
        case 2:
            for (std::uint32_t i = 2; i < count; ++i)
                out[i] = s[i] - 2 * s[i - 1] + s[i - 2];
            break;
        case 3:
            for (std::uint32_t i = 3; i < count; ++i)
                out[i] = s[i] - 3 * s[i - 1] + 3 * s[i - 2] - s[i - 3];
            break;
        default:
            for (std::uint32_t i = 4; i < count; ++i)
                out[i] = s[i] - 4 * s[i - 1] + 6 * s[i - 2] - 4 * s[i - 3] + s[i - 4];
            break;
    }
}

SubframeEncoder::SubframeEncoder(const EncoderSettings& settings) : settings_(settings) {
    scratch_.resize(settings.blockSize);
    lpcScratch_.windowed.reserve(settings.blockSize);
}

void SubframeEncoder::plan(const std::int64_t* samples, std::uint32_t blockSize, std::uint32_t bitsPerSample,
                           SubframePlan& plan) {
    // A private copy, because the shift below works in place and write() later reads the shifted
    // samples from the plan.
    plan.samples.assign(samples, samples + blockSize);
    // The residual buffer may be swapped with scratch_, so both must hold a whole block whichever
    // one ends up here.
    if (plan.residual.size() < blockSize)
        plan.residual.resize(blockSize);
    if (scratch_.size() < blockSize)
        scratch_.resize(blockSize);
    std::int64_t* s = plan.samples.data();

    // A low bit that is 0 in the OR is 0 in all the samples, so its trailing zeros are the shift
    // they share: 4, 12 and -8 give 2.
    std::uint64_t bits = 0;
    for (std::uint32_t i = 0; i < blockSize; ++i)
        bits |= std::uint64_t(s[i]);
    std::uint32_t wasted = 0;
    // Silence has no lowest set bit and is left to the constant case. The cap keeps at least one
    // bit of width.
    if (bits != 0 && bitsPerSample > 1) {
        wasted = std::min<std::uint32_t>(std::uint32_t(std::countr_zero(bits)), bitsPerSample - 1);
        for (std::uint32_t i = 0; i < blockSize && wasted != 0; ++i)
            s[i] >>= wasted;
    }
    plan.wastedBits = wasted;
    plan.order = 0;
    // 8 bits for padding, type and the wasted-bits flag, plus the unary count, which takes exactly
    // `wasted` bits.
    const std::uint32_t header = 8 + wasted, width = bitsPerSample - wasted;

    // Reads s[0], so the block must hold at least one sample.
    if (std::all_of(s, s + blockSize, [first = s[0]](std::int64_t v) { return v == first; })) {
        plan.type = SubframePlan::constant;
        plan.bits = header + width;
        return;
    }
    plan.type = SubframePlan::verbatim;
    plan.bits = header + std::uint64_t(blockSize) * width;
    planFixed(plan, blockSize, header, width);
    // Prediction needs an order of 1 or more and a sample left after the warm-up; a maxLpcOrder of
    // 0 turns it off.
    if (std::min(settings_.maxLpcOrder, blockSize - 1) >= 1)
        planLpc(plan, blockSize, header, width);
}

void SubframeEncoder::planFixed(SubframePlan& plan, std::uint32_t blockSize, std::uint32_t header,
                                std::uint32_t width) {
    const std::int64_t* s = plan.samples.data();
    const std::uint32_t maxOrder = std::min(settings_.maxFixedOrder, blockSize - 1);
    std::uint64_t sums[5];
    flacKernels().fixedAbsSums(s, blockSize, sums);
    std::uint32_t order = 0;
    // The sum of absolute residuals stands in for the coded size, so only one order is Rice
    // planned. Ties keep the lower order, which has fewer warm-up samples.
    for (std::uint32_t o = 1; o <= maxOrder; ++o)
        if (sums[o] < sums[order])
            order = o;
    fixedResidual(s, blockSize, order, scratch_.data());
    // One residual beyond 32 bits rules out this coding and leaves the plan as it was. The warm-up
    // samples are skipped, as they are stored raw.
    std::uint64_t outside = 0;
    for (std::uint32_t i = order; i < blockSize; ++i)
        outside |= outside32(scratch_[i]);
    if (outside != 0)
        return;
    const rice::Plan coding = rice::plan(scratch_.data(), blockSize, order, settings_.maxPartitionOrder);
    const std::uint64_t bits = header + std::uint64_t(width) * order + coding.bits;
    if (bits < plan.bits) {
        plan.type = SubframePlan::fixed;
        plan.order = order;
        plan.rice = coding;
        plan.bits = bits;
        // Hands the residual over without copying; scratch_ gets the plan's old buffer, whose
        // contents no longer matter.
        plan.residual.swap(scratch_);
    }
}

void SubframeEncoder::planLpc(SubframePlan& plan, std::uint32_t blockSize, std::uint32_t header, std::uint32_t width) {
    const std::int64_t* s = plan.samples.data();
    const std::uint32_t maxOrder = std::min({settings_.maxLpcOrder, blockSize - 1, kMaxEncodedLpcOrder});
    double autoc[kMaxEncodedLpcOrder + 1];
    lpc::autocorrelation(s, blockSize, maxOrder, autoc, lpcScratch_);
    double coefficients[kMaxEncodedLpcOrder][kMaxEncodedLpcOrder];
    double error[kMaxEncodedLpcOrder];
    // Coefficients for order j sit in row j - 1, and its prediction error in error[j - 1]; only
    // the first `usable` rows may be read.
    const std::uint32_t usable = lpc::levinsonDurbin(autoc, maxOrder, coefficients, error);
    if (usable == 0)
        return;
    const std::uint32_t precision = lpc::precisionFor(blockSize);

    // Exhaustive mode codes each usable order. Otherwise the range shrinks to the order with the
    // lowest estimate: expected residual bits plus a warm-up sample and a coefficient per order.
    std::uint32_t first = 1, last = usable;
    if (!settings_.exhaustive) {
        double best = std::numeric_limits<double>::infinity();
        for (std::uint32_t j = 1; j <= usable; ++j) {
            const double cost =
                expectedBits(error[j - 1] / blockSize) * double(blockSize - j) + double(width + precision) * double(j);
            if (cost < best) {
                best = cost;
                first = last = j;
            }
        }
    }
    // The samples as 32-bit values whenever they fit: the residuals are then computed in 32-bit
    // arithmetic where that is exact, in 64-bit sums of 32-bit products otherwise.
    const bool narrow = fitsIn32(width, precision, last), wide = !narrow && width <= 32;
    // The test used `last`, the largest order to be tried, so one decision holds for the whole
    // loop. Samples wider than 32 bits stay in 64-bit form.
    if (narrow || wide) {
        narrow_.resize(blockSize);
        std::copy(s, s + blockSize, narrow_.begin());
    }
    const FlacKernels& kernels = flacKernels();
    for (std::uint32_t order = first; order <= last; ++order) {
        std::int32_t quantized[kMaxEncodedLpcOrder];
        const int shift = lpc::quantize(coefficients[order - 1], order, precision, quantized);
        if (shift < 0)
            continue;
        // The 32-bit kernel needs no check because fitsIn32 has already bounded its sums. The
        // other two report failure, and that order is then passed over.
        if (narrow)
            kernels.lpcResidual32[order - 1](narrow_.data(), blockSize, quantized, shift, scratch_.data());
        else if (wide ? !kernels.lpcResidualWide(narrow_.data(), blockSize, order, quantized, shift, scratch_.data())
                      : !kLpcResidual<std::int64_t>[order - 1](s, blockSize, quantized, shift, scratch_.data()))
            continue;
        const rice::Plan coding = rice::plan(scratch_.data(), blockSize, order, settings_.maxPartitionOrder);
        // The 9 is the 4-bit precision and the 5-bit shift that write() puts before the
        // coefficients.
        const std::uint64_t bits = header + 9 + std::uint64_t(order) * (width + precision) + coding.bits;
        if (bits < plan.bits) {
            plan.type = SubframePlan::lpc;
            plan.order = order;
            plan.precision = precision;
            plan.shift = shift;
            std::copy(quantized, quantized + order, plan.coefficients.begin());
            plan.rice = coding;
            plan.bits = bits;
            // The next order overwrites scratch_, so the winner's residual has to leave it now.
            plan.residual.swap(scratch_);
        }
    }
}

void SubframeEncoder::write(BitWriter& writer, const SubframePlan& plan, std::uint32_t blockSize,
                            std::uint32_t bitsPerSample) {
    // The order is part of the type: fixed order 2 gives 10, and LPC order 8 gives 39.
    const std::uint32_t type = plan.type == SubframePlan::constant   ? 0
                               : plan.type == SubframePlan::verbatim ? 1
                               : plan.type == SubframePlan::fixed    ? 8 + plan.order
                                                                     : 31 + plan.order;
    writer.write(type, 7);  // after the zero padding bit
    if (plan.wastedBits == 0) {
        writer.write(0, 1);
    } else {
        writer.write(1, 1);
        // One less than the count in zeros, then the stop bit: 3 wasted bits come out as 001.
        writer.writeUnary(plan.wastedBits - 1);
    }
    const unsigned width = bitsPerSample - plan.wastedBits;
    const std::int64_t* s = plan.samples.data();
    // Raw samples to store: the single value of a constant block, the whole verbatim block, or the
    // warm-up from which a decoder starts predicting.
    const std::uint32_t samples = plan.type == SubframePlan::constant   ? 1
                                  : plan.type == SubframePlan::verbatim ? blockSize
                                                                        : plan.order;
    for (std::uint32_t i = 0; i < samples; ++i)
        writer.write64(std::uint64_t(s[i]), width);
    if (plan.type == SubframePlan::lpc) {
        writer.write(plan.precision - 1, 4);
        writer.write(std::uint32_t(plan.shift), 5);
        for (std::uint32_t j = 0; j < plan.order; ++j)
            writer.write(std::uint32_t(plan.coefficients[j]), plan.precision);
    }
    // The warm-up at the front of the residual buffer is skipped, since the Rice coder starts at
    // index `order`.
    if (plan.type == SubframePlan::fixed || plan.type == SubframePlan::lpc)
        rice::write(writer, plan.rice, plan.residual.data(), blockSize, plan.order);
}

}  // namespace morvel::formats::flac
