#pragma once
// The argument readers every tool handler and resource reader of the Ardel tool layer shares,
// and the text forms of tracks, colours and choices.
//
// Arguments are hostile. The readers never fail on a missing, null or mistyped argument: they
// take the caller's default. Only argFrame, parseTrack, parseColour and parseShape fail, by
// throwing ToolError with the message the agent sees. Non-finite numbers never get through:
// numberOf gives nothing for them, and every conversion to an integer is checked.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/mcp/protocol/Errors.h"
#include "app/model/values/Clip.h"
#include "app/model/values/Sequence.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace ardel::mcp {

// A finite number: an integer or double value, or a string that strtod reads whole (leading
// blanks allowed, nothing trailing). Nothing for every other kind and for inf and NaN.
std::optional<double> numberOf(const morvel::Var& value);
// The value's text form, to quote an argument in a message.
morvel::String str(const morvel::Var& value);

// Absent (missing or null): the default. A string is true only as exactly "true" or "1";
// every other kind by its truth.
bool argBool(const morvel::Var& args, std::string_view name, bool fallback);
// numberOf rounded half away from zero and saturated to 32 bits; otherwise the default.
int argInt(const morvel::Var& args, std::string_view name, int fallback);
// numberOf unchanged; otherwise the default.
double argNum(const morvel::Var& args, std::string_view name, double fallback);
// The value's text form (an array or object gives the empty text); absent: the default.
morvel::String argStr(const morvel::Var& args, std::string_view name, const morvel::String& fallback);
// A sequence position: a number rounded half away from zero, or a timecode at the rate;
// absent: the default. Throws ToolError "Invalid frame / timecode: <text>" for anything else,
// non-finite numbers and positions beyond kMaxFileFrame included.
std::int64_t argFrame(const morvel::Var& args, std::string_view name, double fps, std::int64_t fallback);

// Clip ids, in the argument's order with its repeats: each element of an array (or the one
// value) rounded half away from zero; an element that is no number, or beyond 32 bits, is 0.
// Absent: none.
std::vector<std::int32_t> argIds(const morvel::Var& args, std::string_view name);

// "V2", "a1": a kind letter and a positive decimal number that fits in 32 bits (trailing text
// after the digits is ignored). Throws ToolError for anything else.
TrackRef parseTrack(std::string_view text);
// "V1" for the first video track, "A1" for the first audio track.
morvel::String trackName(TrackRef track);
// "#AARRGGBB", upper-case hexadecimal.
morvel::String colourText(std::uint32_t argb);
// The names of a "|"-separated choices text, empty pieces kept; none for an empty text.
std::vector<morvel::String> splitChoices(std::string_view choices);

// Whether the argument is there: its key exists and its value is not null.
bool hasArg(const morvel::Var& args, std::string_view name);
// Names equal once each is cut to its ASCII letters and digits, lower-cased: "Gaussian Blur"
// matches gaussian-blur and GAUSSIANBLUR.
bool sameName(std::string_view a, std::string_view b);
// A 32-bit ARGB colour: a JSON number's low 32 bits, or "#RRGGBB" (opaque) / "#AARRGGBB", the
// "#" also "0x" or absent. Throws ToolError "Invalid colour ..." for another length or a
// non-finite or huge number, and a plain exception (a general tool failure) when the digits
// do not begin with a hexadecimal one.
std::uint32_t parseColour(const morvel::Var& value);
// "rectangle"/"rect", "rounded_rectangle"/"rounded", "ellipse"/"circle", exactly; throws
// ToolError "Invalid shape type ..." for any other text.
ShapeType parseShape(std::string_view text);

}  // namespace ardel::mcp
