// The baseline build of the sinc kernels and the dispatch.
#include "framework/audio/dsp/internal/SincKernelsBody.h"
#include "framework/core/CpuFeatures.h"

namespace morvel::dsp::detail {

const SincKernels& avx2SincKernelTable();  // SincKernelsAvx2.cpp, built for AVX2

const SincKernels& portableSincKernels() {
    return kSincKernels;
}

const SincKernels* avx2SincKernels() {
    static const bool supported = cpuFeatures().avx2;
    return supported ? &avx2SincKernelTable() : nullptr;
}

const SincKernels& sincKernels() {
    static const SincKernels& chosen = avx2SincKernels() != nullptr ? *avx2SincKernels() : portableSincKernels();
    return chosen;
}

}  // namespace morvel::dsp::detail
