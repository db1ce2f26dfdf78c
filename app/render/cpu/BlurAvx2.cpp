// The box pass compiled for AVX2 (this file is built with -mavx2 and runs only after the CPU
// check). The shared template is instantiated with a tag from this file's unnamed namespace,
// so no copy of it can stand in for the portable one.
#include "app/render/cpu/internal/BoxBlurKernels.h"

namespace ardel::boxblur {

namespace {
struct Avx2 {};
}  // namespace

const Kernels& avx2KernelTable() {
    static const Kernels kernels{"avx2", pass<Avx2>, rowPass<Avx2>};
    return kernels;
}

}  // namespace ardel::boxblur
