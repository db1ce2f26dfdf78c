// The portable build of the encoder's kernels, with its autocorrelation and folded sums, and
// the dispatch.
#include "framework/audioformats/flac/internal/FlacKernelsBody.h"
#include "framework/audioformats/flac/internal/FlacLpcResidual.h"
#include "framework/core/CpuFeatures.h"

namespace morvel::formats::flac {

const FlacKernels& avx2FlacKernelTable();  // FlacKernelsAvx2.cpp, built for AVX2

namespace {

// Four lags at a time, each with its four sums in a row of `acc`: every x[4t..4t + 3] is loaded
// once for the four, and the sixteen sums are independent chains. Each sum still takes its
// terms in the order of one lag at a time.
void autocorrelation(const double* x, std::uint32_t count, std::uint32_t maxLag, double* out) {
    for (std::uint32_t first = 0; first <= maxLag; first += 4) {
        double acc[4][4] = {};
        const std::uint32_t shared = autocorrelationSteps(count, first + 3);
        for (std::uint32_t t = 0; t < shared; ++t) {
            const double* back = x + 4 * t;
            for (std::uint32_t g = 0; g < 4; ++g)
                for (std::uint32_t j = 0; j < 4; ++j)
                    acc[g][j] += back[first + g + j] * back[j];
        }
        finishLags(x, count, maxLag, first, shared, acc, out);
    }
}

void foldedSums(const std::int64_t* residuals, std::uint32_t partitions, std::uint32_t size, std::uint32_t order,
                std::uint64_t* sums) {
    for (std::uint32_t p = 0; p < partitions; ++p) {
        std::uint64_t sum = 0;
        for (std::uint32_t i = p == 0 ? order : p * size; i < (p + 1) * size; ++i)
            sum += fold(residuals[i]);
        sums[p] = sum;
    }
}

bool lpcResidualWide(const std::int32_t* s, std::uint32_t n, std::uint32_t order, const std::int32_t* coefficients,
                     int shift, std::int64_t* out) {
    return kLpcResidual<std::int32_t>[order - 1](s, n, coefficients, shift, out);
}

constexpr FlacKernels kPortable{autocorrelation, fixedAbsSums, foldedSums, kLpcResidual32, lpcResidualWide};
}  // namespace

const FlacKernels& portableFlacKernels() {
    return kPortable;
}

const FlacKernels* avx2FlacKernels() {
    static const bool supported = cpuFeatures().avx2;
    return supported ? &avx2FlacKernelTable() : nullptr;
}

const FlacKernels& flacKernels() {
    static const FlacKernels& chosen = avx2FlacKernels() != nullptr ? *avx2FlacKernels() : portableFlacKernels();
    return chosen;
}

}  // namespace morvel::formats::flac
