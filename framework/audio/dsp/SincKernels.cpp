// The portable build of the sinc kernels (std::fma from the C library) and the dispatch.
#include "framework/audio/dsp/internal/SincKernelsBody.h"
#include "framework/core/CpuFeatures.h"

namespace morvel::dsp::detail {

const SincKernels& fmaSincKernelTable();  // SincKernelsFma.cpp, built for FMA

const SincKernels& portableSincKernels() {
    return kSincKernels;
}

const SincKernels* fmaSincKernels() {
    static const bool supported = cpuFeatures().fma && cpuFeatures().avx2;
    return supported ? &fmaSincKernelTable() : nullptr;
}

const SincKernels& sincKernels() {
    static const SincKernels& chosen = fmaSincKernels() != nullptr ? *fmaSincKernels() : portableSincKernels();
    return chosen;
}

}  // namespace morvel::dsp::detail
