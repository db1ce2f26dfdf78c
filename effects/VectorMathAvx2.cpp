// glibc's AVX2 vector math (libmvec). Compiled with -mavx2; reached only after the CPU check in
// VectorMath.cpp.
#include <immintrin.h>

#include <cstddef>
#include <cstring>

extern "C" {
__m256d _ZGVdN4v_exp2(__m256d x);
__m256d _ZGVdN4v_tan(__m256d x);
__m256d _ZGVdN4v_exp10(__m256d x);
__m256 _ZGVdN8v_log10f(__m256 x);
}

namespace ravelo::vectorMath::avx2 {

namespace {

// A vector of doubles or floats, its loads and stores.
struct Doubles {
    using Scalar = double;
    using Vector = __m256d;
    static constexpr std::size_t kLanes = 4;
    static Vector load(const double* p) noexcept { return _mm256_loadu_pd(p); }
    static void store(double* p, Vector v) noexcept { _mm256_storeu_pd(p, v); }
};
struct Floats {
    using Scalar = float;
    using Vector = __m256;
    static constexpr std::size_t kLanes = 8;
    static Vector load(const float* p) noexcept { return _mm256_loadu_ps(p); }
    static void store(float* p, Vector v) noexcept { _mm256_storeu_ps(p, v); }
};

// The tail too goes through the vector function, padded (with ones, inside every domain), so
// that a value's result does not depend on where in the array it falls.
template <typename Kind, typename Function>
void apply(typename Kind::Scalar* values, std::size_t count, Function function) noexcept {
    using Scalar = typename Kind::Scalar;
    std::size_t i = 0;
    for (; i + Kind::kLanes <= count; i += Kind::kLanes)
        Kind::store(values + i, function(Kind::load(values + i)));
    if (i < count) {
        Scalar tail[Kind::kLanes];
        for (Scalar& v : tail)
            v = Scalar(1);
        std::memcpy(tail, values + i, (count - i) * sizeof(Scalar));
        Kind::store(tail, function(Kind::load(tail)));
        std::memcpy(values + i, tail, (count - i) * sizeof(Scalar));
    }
}

}  // namespace

void exp2InPlace(double* values, std::size_t count) noexcept {
    apply<Doubles>(values, count, _ZGVdN4v_exp2);
}

void tanInPlace(double* values, std::size_t count) noexcept {
    apply<Doubles>(values, count, _ZGVdN4v_tan);
}

void pow10InPlace(double* values, std::size_t count) noexcept {
    apply<Doubles>(values, count, _ZGVdN4v_exp10);
}

void log10InPlace(float* values, std::size_t count) noexcept {
    apply<Floats>(values, count, _ZGVdN8v_log10f);
}

}  // namespace ravelo::vectorMath::avx2
