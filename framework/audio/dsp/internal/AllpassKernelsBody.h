#pragma once
// The allpass kernels' source, compiled twice: by AllpassKernels.cpp as it stands and by
// AllpassKernelsFma.cpp with FMA enabled. Everything here has internal linkage, so the two
// builds never meet.
#include <algorithm>
#include <cmath>

#include "framework/audio/dsp/internal/AllpassKernels.h"

namespace morvel::dsp::detail {
namespace {

// One cascade run sample by sample, its state in locals while a block runs.
class Cascade {
public:
    static constexpr std::size_t kMaxSections = 16;  // the designs have at most 6 a path

    explicit Cascade(AllpassPath& path) noexcept : path_(path), count_(std::min(path.sections, kMaxSections)) {
        for (std::size_t k = 0; k < count_; ++k) {
            a_[k] = path.coefficients[k];
            x_[k] = path.inputs[k];
            y_[k] = path.outputs[k];
        }
    }
    ~Cascade() {
        for (std::size_t k = 0; k < count_; ++k) {
            path_.inputs[k] = x_[k];
            path_.outputs[k] = y_[k];
        }
    }
    float operator()(float v) noexcept {
        for (std::size_t k = 0; k < count_; ++k) {
            const float y = std::fma(a_[k], v - y_[k], x_[k]);
            x_[k] = v;
            y_[k] = y;
            v = y;
        }
        return v;
    }

private:
    AllpassPath& path_;
    const std::size_t count_;
    float a_[kMaxSections], x_[kMaxSections], y_[kMaxSections];
};

// Both cascades with Sections sections each, their state in registers while a block runs.
// The block is run skewed: in step t, section k of each path takes sample t - k, so the
// sections of one step depend only on the step before and overlap, where sample by sample
// each section would wait for the one before it. Every section still sees its samples in
// order with the same operands, so the results are those of running sample by sample.
template <std::size_t Sections>
class SkewedPair {
public:
    SkewedPair(AllpassPath& a, AllpassPath& b) noexcept : paths_{&a, &b} {
        for (int p = 0; p < 2; ++p)
            for (std::size_t k = 0; k < Sections; ++k) {
                a_[p][k] = paths_[p]->coefficients[k];
                x_[p][k] = paths_[p]->inputs[k];
                y_[p][k] = paths_[p]->outputs[k];
            }
    }
    ~SkewedPair() {
        for (int p = 0; p < 2; ++p)
            for (std::size_t k = 0; k < Sections; ++k) {
                paths_[p]->inputs[k] = x_[p][k];
                paths_[p]->outputs[k] = y_[p][k];
            }
    }

    // Step t for sections kHi down to kLo; in(p, t) is path p's input of sample t. True, with
    // both paths' outputs of sample t - (Sections - 1), when the last section ran.
    template <typename In>
    bool step(std::size_t t, std::size_t kLo, std::size_t kHi, const In& in, float& ya, float& yb) noexcept {
        bool finished = false;
        for (std::size_t j = kLo; j <= kHi; ++j) {
            const std::size_t k = kHi - (j - kLo);  // the last first: each takes what the one before gave a step ago
            for (int p = 0; p < 2; ++p) {
                const float v = k == 0 ? in(p, t) : waiting_[p][k];
                const float y = std::fma(a_[p][k], v - y_[p][k], x_[p][k]);
                x_[p][k] = v;
                y_[p][k] = y;
                if (k + 1 < Sections) {
                    waiting_[p][k + 1] = y;
                } else {
                    (p == 0 ? ya : yb) = y;
                    finished = true;
                }
            }
        }
        return finished;
    }

private:
    AllpassPath* paths_[2];
    float a_[2][Sections], x_[2][Sections], y_[2][Sections];
    float waiting_[2][Sections] = {};  // the input each section takes in the next step
};

// n samples through both cascades, skewed: in(p, i) is path p's input of sample i, and
// out(i, a, b) receives both outputs of sample i.
template <std::size_t Sections, typename In, typename Out>
void runSkewed(AllpassPath& a, AllpassPath& b, std::size_t n, const In& in, const Out& out) noexcept {
    constexpr std::size_t last = Sections - 1;
    SkewedPair<Sections> pair(a, b);
    float ya = 0.0f, yb = 0.0f;
    std::size_t t = 0;
    for (; t < last && t < n + last; ++t)  // filling: the last section has nothing yet
        pair.step(t, t >= n ? t - n + 1 : 0, t, in, ya, yb);
    for (; t < n; ++t) {
        pair.step(t, 0, last, in, ya, yb);
        out(t - last, ya, yb);
    }
    for (; t < n + last; ++t)  // draining: the first sections are done
        if (pair.step(t, t - n + 1, last, in, ya, yb))
            out(t - last, ya, yb);
}

// Any other section counts, sample by sample.
template <typename In, typename Out>
void runPlain(AllpassPath& a, AllpassPath& b, std::size_t n, const In& in, const Out& out) noexcept {
    Cascade pathA(a), pathB(b);
    for (std::size_t i = 0; i < n; ++i) {
        const float ya = pathA(in(0, i));
        out(i, ya, pathB(in(1, i)));
    }
}

// The designs' section counts get their own unrolled schedules.
template <typename In, typename Out>
void run(AllpassPath& a, AllpassPath& b, std::size_t n, const In& in, const Out& out) noexcept {
    switch (a.sections == b.sections ? a.sections : 0) {
        case 2:
            runSkewed<2>(a, b, n, in, out);
            break;
        case 3:
            runSkewed<3>(a, b, n, in, out);
            break;
        case 4:
            runSkewed<4>(a, b, n, in, out);
            break;
        case 6:
            runSkewed<6>(a, b, n, in, out);
            break;
        default:
            runPlain(a, b, n, in, out);
            break;
    }
}

void up(AllpassPath& a, AllpassPath& b, const float* in, float* out, std::size_t n) {
    run(
        a, b, n, [in](int, std::size_t i) { return in[i]; },
        [out](std::size_t i, float ya, float yb) {
            out[2 * i] = ya;
            out[2 * i + 1] = yb;
        });
}

void down(AllpassPath& a, AllpassPath& b, const float* in, float* out, std::size_t n) {
    run(
        a, b, n, [in](int p, std::size_t i) { return p == 0 ? in[2 * i + 1] : in[2 * i]; },
        [out](std::size_t i, float ya, float yb) { out[i] = (ya + yb) * 0.5f; });
}

constexpr AllpassKernels kAllpassKernels{up, down};

}  // namespace
}  // namespace morvel::dsp::detail
