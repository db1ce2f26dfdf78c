#pragma once
// Chooses and writes the cheapest FLAC subframe for one channel of one block: constant,
// verbatim, fixed predictor or linear predictor, each with its Rice-coded residual. Every
// predictor kept has residuals that fit 32 bits, which is what a decoder may rely on.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/audioformats/flac/internal/FlacBitWriter.h"

namespace morvel::formats::flac {

// The encoder never splits a residual into more than 2^this partitions.
inline constexpr std::uint32_t kMaxEncodedPartitionOrder = 8;
inline constexpr std::uint32_t kMaxEncodedLpcOrder = 32;

namespace rice {

struct Plan {
    std::uint32_t partitionOrder = 0;
    bool rice2 = false;  // some parameter exceeds 14: all are written in 5 bits
    std::array<std::uint8_t, 1u << kMaxEncodedPartitionOrder> parameters{};
    std::uint64_t bits = 0;  // the residual section with its method and order fields
};

// The cheapest partitioning of residuals[order...blockSize) by estimate; every residual must fit
// 32 bits.
Plan plan(const std::int64_t* residuals, std::uint32_t blockSize, std::uint32_t order, std::uint32_t maxPartitionOrder);
void write(BitWriter& writer, const Plan& plan, const std::int64_t* residuals, std::uint32_t blockSize,
           std::uint32_t order);

}  // namespace rice

namespace lpc {

// The Tukey window of the analysis, kept while the block size stays, and the windowed block.
struct Scratch {
    std::vector<double> window;
    std::vector<double> windowed;
};

// autocorrelation[lag] for lags 0 to maxLag of the windowed samples.
void autocorrelation(const std::int64_t* samples, std::uint32_t count, std::uint32_t maxLag, double* out,
                     Scratch& scratch);
// Coefficients of every order up to maxOrder (row o - 1 holds order o's) and each order's
// prediction error; the number of usable orders (0 when the signal has no energy).
std::uint32_t levinsonDurbin(const double* autocorrelation, std::uint32_t maxOrder,
                             double (&coefficients)[kMaxEncodedLpcOrder][kMaxEncodedLpcOrder], double* error);
// Quantised coefficients of `precision` bits; the shift (0 to 15), or -1 when they cannot be
// represented.
int quantize(const double* coefficients, std::uint32_t order, std::uint32_t precision, std::int32_t* out);
std::uint32_t precisionFor(std::uint32_t blockSize);

}  // namespace lpc

// out[0...order) are the warm-up samples, then the fixed predictor's residuals.
void fixedResidual(const std::int64_t* samples, std::uint32_t count, std::uint32_t order, std::int64_t* out);

struct SubframePlan {
    enum Type : std::uint8_t { constant = 0, verbatim = 1, fixed = 2, lpc = 3 };

    Type type = verbatim;
    std::uint32_t order = 0;
    std::uint32_t wastedBits = 0;
    std::uint32_t precision = 0;
    int shift = 0;
    std::array<std::int32_t, kMaxEncodedLpcOrder> coefficients{};
    rice::Plan rice;
    std::uint64_t bits = 0;              // the whole subframe's estimated size
    std::vector<std::int64_t> residual;  // the chosen predictor's
    std::vector<std::int64_t> samples;   // after the wasted-bit shift
};

struct EncoderSettings {
    std::uint32_t blockSize = 4096;
    std::uint32_t maxLpcOrder = 8;
    std::uint32_t maxFixedOrder = 4;
    std::uint32_t maxPartitionOrder = 5;
    bool midSide = true;      // used by the writer
    bool exhaustive = false;  // every LPC order instead of the estimated best
};

class SubframeEncoder {
public:
    explicit SubframeEncoder(const EncoderSettings& settings);

    const EncoderSettings& settings() const noexcept { return settings_; }
    // The cheapest subframe for `blockSize` samples of `bitsPerSample` bits.
    void plan(const std::int64_t* samples, std::uint32_t blockSize, std::uint32_t bitsPerSample, SubframePlan& plan);
    static void write(BitWriter& writer, const SubframePlan& plan, std::uint32_t blockSize,
                      std::uint32_t bitsPerSample);

private:
    // Takes the candidate in scratch_ when it beats the plan's best so far.
    void offer(SubframePlan& plan, std::uint64_t bits, const rice::Plan& rice);
    void planFixed(SubframePlan& plan, std::uint32_t blockSize, std::uint32_t header, std::uint32_t width);
    void planLpc(SubframePlan& plan, std::uint32_t blockSize, std::uint32_t header, std::uint32_t width);

    EncoderSettings settings_;
    lpc::Scratch lpcScratch_;
    std::vector<std::int64_t> scratch_;  // a candidate's residuals
    std::vector<std::int32_t> narrow_;   // the samples as 32-bit values, where they fit
};

}  // namespace morvel::formats::flac
