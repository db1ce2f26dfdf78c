#pragma once
// Elementary functions over arrays, for values that change every sample: through glibc's vector
// math (four doubles or eight floats a call) where the CPU has AVX2, else one by one through
// libm. Both stay within a few units in the last place, and a value's result does not depend on
// where in the array it falls.
#include <cstddef>

namespace ravelo::vectorMath {

void exp2InPlace(double* values, std::size_t count) noexcept;
void tanInPlace(double* values, std::size_t count) noexcept;
// values[i] = 10^values[i].
void pow10InPlace(double* values, std::size_t count) noexcept;
void log10InPlace(float* values, std::size_t count) noexcept;

}  // namespace ravelo::vectorMath
