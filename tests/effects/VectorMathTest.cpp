// The effects' array math against libm: every length around the vector widths, so that the
// padded tails are covered, and a value's result the same wherever in the array it falls.
#include "effects/internal/VectorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

template <typename T>
void expectAgainstLibm(const char* name, void (*inPlace)(T*, std::size_t), const std::function<T(T)>& reference, T from,
                       T step, double tolerance) {
    for (std::size_t count : {1u, 3u, 4u, 5u, 7u, 8u, 9u, 17u, 256u}) {
        std::vector<T> values(count + 1);
        for (std::size_t i = 0; i < count; ++i)
            values[i] = from + step * T(i);
        values[count] = T(-12345);  // beyond the array: must stay as it is
        const std::vector<T> inputs = values;
        inPlace(values.data(), count);
        for (std::size_t i = 0; i < count; ++i) {
            const double expected = double(reference(inputs[i]));
            ASSERT_NEAR(double(values[i]), expected, tolerance * std::max(1.0, std::abs(expected)))
                << name << " of " << inputs[i] << " in " << count;
            // The same value alone gives the same result.
            T alone = inputs[i];
            inPlace(&alone, 1);
            ASSERT_EQ(alone, values[i]) << name << " at " << i << " of " << count;
        }
        EXPECT_EQ(values[count], T(-12345)) << name << " wrote past " << count;
    }
}

TEST(VectorMath, AgreesWithLibmAtEveryLength) {
    using namespace ravelo::vectorMath;
    expectAgainstLibm<double>(
        "exp2", exp2InPlace, [](double v) { return std::exp2(v); }, 4.3, 0.37, 1e-15);
    expectAgainstLibm<double>(
        "tan", tanInPlace, [](double v) { return std::tan(v); }, 0.001, 0.0061, 1e-15);
    expectAgainstLibm<double>(
        "pow10", pow10InPlace, [](double v) { return std::pow(10.0, v); }, -1.2, 0.0043, 1e-15);
    expectAgainstLibm<float>(
        "log10", log10InPlace, [](float v) { return std::log10(v); }, 1e-6f, 0.0039f, 1e-6);
}

}  // namespace
