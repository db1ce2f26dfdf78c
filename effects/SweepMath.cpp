#include "effects/internal/SweepMath.h"

#include <cmath>

#include "framework/core/CpuFeatures.h"

namespace ravelo::sweepMath {

namespace avx2 {  // SweepMathAvx2.cpp, built for AVX2
void exp2InPlace(double* values, std::size_t count) noexcept;
void tanInPlace(double* values, std::size_t count) noexcept;
}  // namespace avx2

namespace {

bool vectorised() noexcept {
    static const bool supported = morvel::cpuFeatures().avx2;
    return supported;
}

}  // namespace

void exp2InPlace(double* values, std::size_t count) noexcept {
    if (vectorised())
        return avx2::exp2InPlace(values, count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = std::exp2(values[i]);
}

void tanInPlace(double* values, std::size_t count) noexcept {
    if (vectorised())
        return avx2::tanInPlace(values, count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = std::tan(values[i]);
}

}  // namespace ravelo::sweepMath
