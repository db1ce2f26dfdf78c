#pragma once
// The four tone curves of "RGB Curves" and the grading panel: a master curve for all channels
// and one each for red, green and blue, their flat float form kept in the effect's data, the
// monotone cubic through a curve's points and the three 256-entry tables both renderers apply.
#include <array>
#include <compare>
#include <span>
#include <vector>

namespace ardel {

struct CurvePoint {
    float x = 0;  // input level, 0 .. 1
    float y = 0;  // output level, 0 .. 1
    friend auto operator<=>(const CurvePoint&, const CurvePoint&) = default;
};

struct CurveSet {
    std::vector<CurvePoint> master, red, green, blue;

    // Every curve the two points (0, 0) and (1, 1).
    static CurveSet identity();
    // The flat form: per curve its point count as a float, then x, y for each point, in the
    // order master, red, green, blue. Short or malformed data gives the identity; points are
    // clamped to 0 .. 1 and sorted by x, then y; floats after the fourth curve are ignored.
    static CurveSet fromData(std::span<const float> data);
    std::vector<float> toData() const;
    // Every point within 0.0001 of the diagonal.
    bool isIdentity() const;

    friend bool operator==(const CurveSet&, const CurveSet&) = default;
};

// The monotone cubic (Fritsch–Carlson) through points sorted by x, at x, in 0 .. 1; flat beyond
// the end points, x itself for no points.
float evalCurve(std::span<const CurvePoint> points, float x);

// Three tables of 256 (red, green, blue): entry i is the master curve of the channel curve of
// i / 255.
using CurveTables = std::array<float, 768>;
CurveTables curveTables(const CurveSet& set);

}  // namespace ardel
