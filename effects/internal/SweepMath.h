#pragma once
// exp2 and tan over arrays of doubles, for coefficients that sweep every sample: four lanes at a
// time through glibc's vector math where the CPU has AVX2, else one by one through libm. Both
// stay within a few units in the last place of double, far below the float results they feed.
#include <cstddef>

namespace ravelo::sweepMath {

void exp2InPlace(double* values, std::size_t count) noexcept;
void tanInPlace(double* values, std::size_t count) noexcept;

}  // namespace ravelo::sweepMath
