#pragma once
// The bound on frame numbers taken from outside files (project files, caption files, Final
// Cut Pro 7 XML), and the checked number conversions of their readers and writers.
//
// A position or length beyond kMaxFileFrame is no frame a real project has (2^53 frames are
// 285,000 years at 1000 fps); holding file values within it keeps them exact as doubles and
// leaves every later sum of a few of them (start + length + offset) far from overflow.
#include <cstdint>
#include <optional>

namespace ardel {

inline constexpr std::int64_t kMaxFileFrame = std::int64_t(1) << 53;
// A clip's length beyond this is held to it: the longest a media file may claim (the media
// pool refuses longer ones as damage), which no clip needs to pass.
inline constexpr std::int64_t kMaxFileDuration = std::int64_t(1) << 35;
// The largest frame side and rate a file may give a sequence: the side of the largest still
// the program makes, and a rate far above any camera's. A media record's values beyond them,
// or a length past kMaxFileDuration frames at that rate, read as unknown.
inline constexpr std::int64_t kMaxFileSide = 16384;
inline constexpr double kMaxFileRate = 1000.0;

namespace detail {

// The value held within [-kMaxFileFrame, kMaxFileFrame].
std::int64_t clampFileFrame(std::int64_t frame) noexcept;

// The value rounded to the nearest integer, halves away from zero, when that is a finite
// number within [-kMaxFileFrame, kMaxFileFrame]; nothing otherwise.
std::optional<std::int64_t> roundToFileFrame(double value) noexcept;

}  // namespace detail
}  // namespace ardel
