#pragma once
// The instruction-set extensions this CPU and its operating system support, read once. Every
// vector path asks here before it picks its kernels; the portable path is always built.
// Kernels for an extension live in files named after it (FooSse41.cpp, FooAvx2.cpp,
// FooFma.cpp, FooPclmul.cpp, FooF16c.cpp), which the build compiles with that extension enabled.

#include <string>

namespace morvel {

struct CpuFeatures {
    bool sse2 = false;
    bool sse41 = false;
    bool sse42 = false;
    bool avx = false;
    bool avx2 = false;
    bool fma = false;     // fused multiply-add (FMA3)
    bool pclmul = false;  // carry-less multiplication
    bool bmi2 = false;
    bool f16c = false;  // half-precision conversions (with AVX usable)
};

// The features of the CPU the process runs on; all false on other architectures.
const CpuFeatures& cpuFeatures() noexcept;

// The CPU's own names for itself ("GenuineIntel", "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"),
// read once; empty on other architectures and where the CPU does not give them.
struct CpuIdentity {
    std::string vendor;
    std::string brand;  // without the padding spaces
};
const CpuIdentity& cpuIdentity();

}  // namespace morvel
