// glibc's AVX2 vector math (libmvec), four doubles a call. Compiled with -mavx2; reached only
// after the CPU check in SweepMath.cpp.
#include <immintrin.h>

#include <cstddef>
#include <cstring>

extern "C" {
__m256d _ZGVdN4v_exp2(__m256d x);
__m256d _ZGVdN4v_tan(__m256d x);
}

namespace ravelo::sweepMath::avx2 {

namespace {

// The tail too goes through the vector function, padded, so that a value's result does not
// depend on where in the array it falls.
template <typename Vector>
void apply(double* values, std::size_t count, Vector vector) noexcept {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm256_storeu_pd(values + i, vector(_mm256_loadu_pd(values + i)));
    if (i < count) {
        double tail[4] = {0.0, 0.0, 0.0, 0.0};
        std::memcpy(tail, values + i, (count - i) * sizeof(double));
        _mm256_storeu_pd(tail, vector(_mm256_loadu_pd(tail)));
        std::memcpy(values + i, tail, (count - i) * sizeof(double));
    }
}

}  // namespace

void exp2InPlace(double* values, std::size_t count) noexcept {
    apply(values, count, _ZGVdN4v_exp2);
}

void tanInPlace(double* values, std::size_t count) noexcept {
    apply(values, count, _ZGVdN4v_tan);
}

}  // namespace ravelo::sweepMath::avx2
