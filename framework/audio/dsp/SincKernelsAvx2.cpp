// The sinc kernels built for AVX2. Compiled with -mavx2; reached only after the CPU check in
// SincKernels.cpp.
#include "framework/audio/dsp/internal/SincKernelsBody.h"

namespace morvel::dsp::detail {

const SincKernels& avx2SincKernelTable() {
    return kSincKernels;
}

}  // namespace morvel::dsp::detail
