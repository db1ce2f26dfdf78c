#include <algorithm>
#include <bit>
#include <limits>

#include "framework/audioformats/flac/internal/FlacKernels.h"
#include "framework/audioformats/flac/internal/FlacSubframeEncoder.h"

namespace morvel::formats::flac::rice {

namespace {

struct Choice {
    std::uint32_t parameter;
    std::uint64_t bits;
};

// floor(log2(d / v)) for d >= 2v: the largest f with v·2^f <= d, without a division (one a
// partition is the planner's main cost otherwise). The bit widths give f or f + 1.
std::uint32_t log2OfMean(std::uint64_t v, std::uint64_t d) {
    const auto f = std::uint32_t(std::bit_width(d) - std::bit_width(v));
    return (v << f) > d ? f - 1 : f;
}

// The cheapest parameter near log2 of the mean for v residuals whose folded sum is d.
Choice bestParameter(std::uint64_t v, std::uint64_t d) {
    const std::uint32_t f = d < 2 * v ? 0 : std::min<std::uint32_t>(log2OfMean(v, d), 30);
    const std::uint32_t lo = std::max<std::uint32_t>(f, 1) - 1, hi = std::min<std::uint32_t>(f, 29) + 1;
    Choice best{0, std::numeric_limits<std::uint64_t>::max()};
    for (std::uint32_t k = lo; k <= hi; ++k) {
        const std::uint64_t bits = k == 0 ? v + d : v * (k + 1) + v / 2 + (d >> k);
        if (bits < best.bits)
            best = {k, bits};
    }
    return best;
}

}  // namespace

Plan plan(const std::int64_t* residuals, std::uint32_t blockSize, std::uint32_t order,
          std::uint32_t maxPartitionOrder) {
    maxPartitionOrder = std::min(maxPartitionOrder, kMaxEncodedPartitionOrder);
    std::uint32_t top = 0;
    while (top < maxPartitionOrder && blockSize % (2u << top) == 0 && blockSize / (2u << top) > order)
        ++top;

    std::uint64_t sums[1u << kMaxEncodedPartitionOrder];
    const std::uint32_t topSize = blockSize >> top;
    flacKernels().foldedSums(residuals, 1u << top, topSize, order, sums);

    Plan best;
    best.bits = std::numeric_limits<std::uint64_t>::max();
    Plan candidate;
    for (std::uint32_t o = top;; --o) {
        const std::uint32_t partitions = 1u << o, size = blockSize >> o;
        if (o < top)
            for (std::uint32_t p = 0; p < partitions; ++p)
                sums[p] = sums[2 * p] + sums[2 * p + 1];
        std::uint64_t bits = 6;
        std::uint32_t largest = 0;
        for (std::uint32_t p = 0; p < partitions; ++p) {
            const Choice choice = bestParameter(size - (p == 0 ? order : 0), sums[p]);
            candidate.parameters[p] = std::uint8_t(choice.parameter);
            largest = std::max(largest, choice.parameter);
            bits += choice.bits;
        }
        bits += std::uint64_t(largest > 14 ? 5 : 4) * partitions;
        if (bits < best.bits) {
            candidate.partitionOrder = o;
            candidate.rice2 = largest > 14;
            candidate.bits = bits;
            best = candidate;
        }
        if (o == 0)
            break;
    }
    return best;
}

void write(BitWriter& writer, const Plan& plan, const std::int64_t* residuals, std::uint32_t blockSize,
           std::uint32_t order) {
    writer.write(plan.rice2 ? 1 : 0, 2);
    writer.write(plan.partitionOrder, 4);
    const unsigned parameterBits = plan.rice2 ? 5 : 4;
    const std::uint32_t size = blockSize >> plan.partitionOrder;
    std::uint32_t i = order;
    for (std::uint32_t p = 0; p < (1u << plan.partitionOrder); ++p) {
        const unsigned k = plan.parameters[p];
        const std::uint32_t end = (p + 1) * size;
        // Room for the parameter and one write of up to 32 bits per residual; a longer code
        // leaves the run for the writer, which grows as it needs.
        BitWriter::Run run = writer.beginRun(std::uint64_t(end - i + 1) * 32);
        run.write(k, parameterBits);
        const std::uint32_t low = (1u << k) - 1;
        for (; i < end; ++i) {
            const std::uint32_t u = fold(residuals[i]), quotient = u >> k;
            if (std::uint64_t(quotient) + 1 + k <= 32) {
                // Zeros, the stop bit and the remainder in one write.
                run.write((1u << k) | (u & low), unsigned(quotient) + 1 + k);
            } else {
                writer.endRun(run);
                writer.writeUnary(quotient);
                writer.write(u & low, k);
                run = writer.beginRun(std::uint64_t(end - i) * 32);
            }
        }
        writer.endRun(run);
    }
}

}  // namespace morvel::formats::flac::rice
