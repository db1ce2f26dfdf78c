#include "framework/audio/dsp/SincPolyphase.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "framework/audio/dsp/SincInterpolator.h"
#include "framework/audio/dsp/internal/SincKernels.h"

namespace morvel::dsp {

namespace {

struct Ratio {
    long long p, q;
};

// The ratio p / q equal to x, q up to `most`, by its continued fraction.
std::optional<Ratio> ratioOf(double x, int most) {
    if (!(x > 0.0) || !std::isfinite(x) || x > 1e6)
        return std::nullopt;
    long long p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double rest = x;
    for (int i = 0; i < 64; ++i) {
        const double a = std::floor(rest);
        const long long p2 = (long long)(a)*p1 + p0, q2 = (long long)(a)*q1 + q0;
        if (q2 > most)
            return std::nullopt;
        if (std::abs(double(p2) / double(q2) - x) <= 1e-12 * x)
            return Ratio{p2, q2};
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
        if (rest - a <= 0.0)
            return std::nullopt;
        rest = 1.0 / (rest - a);
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<SincPolyphase> SincPolyphase::make(const SincInterpolator& interpolator, double start) {
    const std::optional<Ratio> ratio = ratioOf(interpolator.step(), kMostPhases);
    if (!ratio || !std::isfinite(start))
        return nullptr;
    auto bank = std::unique_ptr<SincPolyphase>(new SincPolyphase);
    bank->step_ = interpolator.step();
    bank->phases_ = int(ratio->q);
    bank->advance_ = int(ratio->p / ratio->q);
    bank->rowStep_ = int(ratio->p % ratio->q);
    const double rows = (start - std::floor(start)) * double(ratio->q);
    bank->offset_ = std::clamp(rows - std::floor(rows), 0.0, 1.0);
    const detail::SincTable table = interpolator.table();
    bank->halfWidth_ = table.halfWidth;
    bank->width_ = table.width;
    // Each row's coefficients as the interpolator's kernel makes them at that fraction.
    const auto width = std::size_t(table.width);
    bank->rows_.resize(std::size_t(bank->phases_) * width);
    for (int j = 0; j < bank->phases_; ++j) {
        const double fraction = (double(j) + bank->offset_) / double(bank->phases_);
        const double at = fraction * double(table.phases);
        const int phase = std::min(int(at), table.phases - 1);
        const float g = float(at - double(phase));
        const float* row = table.data + 2 * std::ptrdiff_t(phase) * table.width;
        const float* slope = row + table.width;
        float* out = bank->rows_.data() + std::size_t(j) * width;
        for (std::size_t t = 0; t < width; ++t)
            out[t] = std::fma(g, slope[t], row[t]);
    }
    return bank;
}

SincPolyphase::Cursor SincPolyphase::cursor(double start) const noexcept {
    if (!std::isfinite(start))
        return {0, 0, false};
    const double whole = std::floor(start);
    const double rows = (start - whole) * double(phases_) - offset_;
    const double row = std::nearbyint(rows);
    Cursor c{std::ptrdiff_t(whole), int(row), std::abs(rows - row) <= kGridTolerance};
    // Just below a whole sample is row 0 of the next; just above one, the last row of this.
    if (c.row >= phases_)
        c.row -= phases_, ++c.whole;
    else if (c.row < 0)
        c.row += phases_, --c.whole;
    return c;
}

bool SincPolyphase::fits(double start) const noexcept {
    return cursor(start).onGrid;
}

void SincPolyphase::process(const float* left, const float* right, double start, int count, float* outLeft,
                            float* outRight) const noexcept {
    const Cursor c = cursor(start);
    detail::sincKernels().grid(grid(), left, right, c.whole, c.row, count, outLeft, outRight);
}

detail::SincGrid SincPolyphase::grid() const noexcept {
    return {rows_.data(), phases_, advance_, rowStep_, halfWidth_, width_};
}

}  // namespace morvel::dsp
