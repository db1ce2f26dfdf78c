// The sinc kernels built for FMA, where eight fused multiply-adds are one instruction. Compiled
// with -mavx2 -mfma; reached only after the CPU check in SincKernels.cpp.
#include "framework/audio/dsp/internal/SincKernelsBody.h"

namespace morvel::dsp::detail {

const SincKernels& fmaSincKernelTable() {
    return kSincKernels;
}

}  // namespace morvel::dsp::detail
