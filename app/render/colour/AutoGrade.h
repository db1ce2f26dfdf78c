#pragma once
// Proposes basic-correction values for "Dadaduz Ozare" from a sample of a clip's pixels: a
// white balance that makes the least saturated mid-tones neutral, and a tone setting that
// spreads the luminance towards fixed targets without clipping more than the picture already
// does. Every trial grade is judged on the samples through the effect's own tone model.
#include <array>
#include <cstdint>
#include <vector>

namespace ardel {

struct AutoGradeOptions {
    bool tone = false;
    bool whiteBalance = false;
};

// Values in the units of the effect's parameters of the same names.
struct AutoGrade {
    double exposure = 0;  // stops
    double contrast = 0;
    double highlights = 0;
    double shadows = 0;
    double whites = 0;
    double blacks = 0;
    double temperature = 0;
    double tint = 0;
    double saturation = 100;  // percent; 100 leaves it
    bool valid = false;       // enough samples to judge
};

using RgbSample = std::array<std::uint8_t, 3>;

AutoGrade solveAutoGrade(const std::vector<RgbSample>& samples, AutoGradeOptions options);

}  // namespace ardel
