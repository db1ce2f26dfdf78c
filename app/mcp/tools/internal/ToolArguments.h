#pragma once
// The helpers every tool handler and resource reader of the Ardel tool layer shares: the
// argument readers, the clip and track lookups, the text forms of tracks, colours and choices,
// the JSON views of the project and the frame renderer.
//
// Arguments are hostile. The readers never fail on a missing, null or mistyped argument: they
// take the caller's default. Only argFrame, needClip and parseTrack fail, by throwing
// ToolError with the message the agent sees. Non-finite numbers never get through: numberOf
// gives nothing for them, and every conversion to an integer is checked.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/mcp/protocol/Errors.h"
#include "app/model/values/Clip.h"
#include "app/model/values/Effect.h"
#include "app/model/values/MediaInfo.h"
#include "app/model/values/Sequence.h"
#include "framework/core/JSONStream.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"
#include "framework/graphics/image/Image.h"

namespace ardel {
class Editor;
}

namespace ardel::mcp {

// Frame rendering: the width is clamped to this range and the image fits within
// kMaxRenderWidth × kMaxRenderHeight whatever the sequence's shape.
inline constexpr int kMinRenderWidth = 64;
inline constexpr int kMaxRenderWidth = 3840;
inline constexpr int kMaxRenderHeight = 3840;
inline constexpr int kMinRenderHeight = 2;
inline constexpr int kDefaultRenderWidth = 960;
// The frame sizes a client may ask an export for: the export job allocates frames this big.
inline constexpr int kMinFrameSide = 16;
inline constexpr int kMaxFrameSide = 8192;

// --- arguments ---------------------------------------------------------------------------------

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

// The clip of that id in the active sequence; throws ToolError when it has none.
const Clip& needClip(const Editor& editor, std::int32_t clipId);
// "V2", "a1": a kind letter and a positive decimal number that fits in 32 bits (trailing text
// after the digits is ignored). Throws ToolError for anything else.
TrackRef parseTrack(std::string_view text);
// "V1" for the first video track, "A1" for the first audio track.
morvel::String trackName(TrackRef track);
// "#AARRGGBB", upper-case hexadecimal.
morvel::String colourText(std::uint32_t argb);
// The names of a "|"-separated choices text, empty pieces kept; none for an empty text.
std::vector<morvel::String> splitChoices(std::string_view choices);

// --- project, media, sequence, track and clip tools --------------------------------------------

// What the editing tools let a client's numbers reach: the sequence sizes of the settings
// schemas (kMinFrameSide to kMaxFrameSide) and their rates (a rate of 0 would divide every
// frame number by nothing), the track levels (the mix applies 10^(dB/20)), and how far past
// its last track of a kind add_clip may name a track (each added track is a step holding a
// copy of the project).
inline constexpr double kMaxSequenceFps = 240.0;
inline constexpr double kMinTrackVolumeDb = -96.0;
inline constexpr double kMaxTrackVolumeDb = 12.0;
inline constexpr double kMaxTrackPan = 100.0;
inline constexpr int kMaxTracksAddedByClip = 32;

// The ids, and with includeLinked every clip of the active sequence linked to one of them;
// ascending, each once.
std::vector<std::int32_t> withLinks(const Editor& editor, const std::vector<std::int32_t>& ids, bool includeLinked);

// --- effect, mask, transform, transition, title and shape tools ------------------------------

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
// With duration_frames present: one "Duration" step giving the clip that many frames (150
// when it is no number), at least 1 and at most up to the next clip on its track.
void applyDuration(Editor& editor, std::int32_t clipId, const morvel::Var& args);
// The index of one of the clip's effects: a number rounded to the nearest index, else the
// first effect whose definition has the same name. Throws ToolError when none is.
int resolveEffect(const Clip& clip, const morvel::Var& value);
// "rectangle"/"rect", "rounded_rectangle"/"rounded", "ellipse"/"circle", exactly; throws
// ToolError "Invalid shape type ..." for any other text.
ShapeType parseShape(std::string_view text);

// --- views -------------------------------------------------------------------------------------

morvel::Var projectVar(Editor& editor);
morvel::Var mediaVar(const MediaInfo& media);
// {"media": [mediaVar of every item in id order]}.
morvel::Var mediaListVar(Editor& editor);
// With a text stream, also writes the view's compact JSON to it as the view is made (the same
// text JSON::toString gives of the value, in a fraction of the time a second walk would take).
morvel::Var timelineVar(const Editor& editor, bool includeEffects, morvel::JSONStream* text = nullptr);
morvel::Var clipVar(const Sequence& sequence, const Clip& clip, bool includeEffects);
morvel::Var effectVar(const Effect& effect, int position);
// The audio type word of a role: "dialogue", "music", "sfx", "ambience" or "none".
std::string_view roleKey(AudioRole role);
// Every effect definition and transition type, for list_effects.
morvel::Var effectCatalogueVar();

// --- frames ------------------------------------------------------------------------------------

// The pixel size of a render of a sequence of that size at the requested width.
struct RenderSize {
    int width = 0;
    int height = 0;
};
RenderSize renderSize(int requestedWidth, int sequenceWidth, int sequenceHeight);
// The active sequence at that frame, opaque, at renderSize of the requested width.
morvel::Image renderFrame(Editor& editor, std::int64_t frame, int requestedWidth);
// Whether a format text selects JPEG ("jpg" or "jpeg", exactly); every other text gives PNG.
bool isJpegFormat(std::string_view format);
// The encoded file; throws ToolError "No encoder for <format>" or "Could not encode the frame".
std::vector<std::uint8_t> encodeImage(const morvel::Image& image, std::string_view format);

}  // namespace ardel::mcp
