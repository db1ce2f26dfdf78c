#include "effects/internal/VectorMath.h"

#include <cmath>

#include "framework/core/CpuFeatures.h"

namespace ravelo::vectorMath {

namespace avx2 {  // VectorMathAvx2.cpp, built for AVX2
void exp2InPlace(double* values, std::size_t count) noexcept;
void tanInPlace(double* values, std::size_t count) noexcept;
void pow10InPlace(double* values, std::size_t count) noexcept;
void log10InPlace(float* values, std::size_t count) noexcept;
}  // namespace avx2

namespace {

bool vectorised() noexcept {
    static const bool supported = morvel::cpuFeatures().avx2;
    return supported;
}

template <typename T, typename F>
void each(T* values, std::size_t count, F f) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        values[i] = f(values[i]);
}

}  // namespace

void exp2InPlace(double* values, std::size_t count) noexcept {
    if (vectorised())
        return avx2::exp2InPlace(values, count);
    each(values, count, [](double v) { return std::exp2(v); });
}

void tanInPlace(double* values, std::size_t count) noexcept {
    if (vectorised())
        return avx2::tanInPlace(values, count);
    each(values, count, [](double v) { return std::tan(v); });
}

void pow10InPlace(double* values, std::size_t count) noexcept {
    if (vectorised())
        return avx2::pow10InPlace(values, count);
    each(values, count, [](double v) { return std::pow(10.0, v); });
}

void log10InPlace(float* values, std::size_t count) noexcept {
    if (vectorised())
        return avx2::log10InPlace(values, count);
    each(values, count, [](float v) { return std::log10(v); });
}

}  // namespace ravelo::vectorMath
