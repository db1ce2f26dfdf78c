#pragma once
// One item on a track, with its transitions and the looks of text and shape clips.
// Timeline positions and lengths are frames at the sequence's rate; source positions are seconds.
#include <cstdint>
#include <vector>

#include "app/model/values/EffectStack.h"
#include "framework/core/String.h"

namespace ardel {

enum class ClipKind : std::int32_t { video = 0, audio = 1, text = 2, colour = 3, shape = 4, nest = 5, adjustment = 6 };

enum class AudioRole : std::int32_t { none = 0, dialogue = 1, music = 2, sfx = 3, ambience = 4 };

enum class TimeInterpolation : std::int32_t { frameSampling = 0, frameBlending = 1, opticalFlow = 2 };

enum class ShapeType : std::int32_t { rectangle = 0, roundedRectangle = 1, ellipse = 2 };

// 1 to 11 are video transitions, 12 and 13 audio transitions (names in ModelNames.h).
enum class TransitionType : std::int32_t {
    none = 0,
    crossDissolve = 1,
    dipToBlack = 2,
    dipToWhite = 3,
    wipe = 4,
    push = 5,
    slide = 6,
    crossZoom = 7,
    irisBox = 8,
    filmDissolve = 9,
    irisRound = 10,
    morphCut = 11,
    constantPower = 12,
    constantGain = 13,
};

// A transition on one clip edge. It exists only when its type is not none and its length is
// above 0; a transition on the cut between two touching clips lives on the right clip's `tin`.
struct Transition {
    TransitionType type = TransitionType::none;
    std::int64_t dur = 0;    // frames
    std::int64_t trimL = 0;  // frames the clip before the cut lost to an overlap, hidden after it
    std::int64_t trimR = 0;  // frames the clip after the cut lost, hidden before it

    bool exists() const noexcept { return type != TransitionType::none && dur > 0; }
    void clear() noexcept { *this = Transition{}; }

    friend bool operator==(const Transition&, const Transition&) = default;
};

struct TextStyle {
    morvel::String text = "Title";  // lines separated by newline
    morvel::String font;            // family; empty = the interface's default font
    double size = 96.0;             // font height in sequence pixels
    std::uint32_t colour = 0xffffffff;
    bool bold = true;
    bool italic = false;
    std::int32_t align = 1;  // 0 left, 1 centre, 2 right
    double leading = 1.2;    // line spacing as a multiple of the size
    bool bg = false;
    std::uint32_t bgColour = 0xb0000000;
    double stroke = 0.0;
    std::uint32_t strokeColour = 0xff000000;
    bool shadow = false;
    std::uint32_t shadowColour = 0xb4000000;
    double shadowDistance = 6.0;
    double shadowAngle = 135.0;  // degrees
    double shadowBlur = 8.0;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct ShapeStyle {
    ShapeType type = ShapeType::rectangle;
    double w = 600.0;  // sequence pixels
    double h = 200.0;
    double corner = 32.0;
    bool filled = true;
    std::uint32_t fill = 0xff2d8ceb;
    double stroke = 0.0;
    std::uint32_t strokeColour = 0xffffffff;

    friend bool operator==(const ShapeStyle&, const ShapeStyle&) = default;
};

struct Clip {
    std::int32_t id = 0;
    ClipKind kind = ClipKind::video;
    std::int32_t media = 0;  // media item id; 0 = none
    morvel::String name;
    std::int64_t start = 0;  // first frame on the timeline
    std::int64_t dur = 0;    // covers start <= f < start + dur
    double in = 0.0;         // source seconds shown at the first frame
    double speed = 1.0;
    bool reversed = false;
    double hold = -1.0;  // frozen source time when 0 or more
    TimeInterpolation interpolation = TimeInterpolation::frameSampling;
    double srcLen = 0.0;     // source length in seconds; 0 or less = unlimited
    std::int32_t link = 0;   // clips sharing a non-zero link belong together
    std::int32_t group = 0;  // clips sharing a non-zero group are selected together
    bool enabled = true;
    EffectStack effects;  // in order of application
    Transition tin;       // at the clip's start
    Transition tout;      // at the clip's end
    TextStyle text;
    ShapeStyle shape;
    std::int32_t sequence = 0;          // nest clips: the nested sequence's id
    std::int32_t angle = -1;            // multi-camera nest clips: the camera angle; -1 = none
    std::uint32_t colour = 0xff2060c0;  // colour matte fill
    AudioRole audioType = AudioRole::none;

    std::int64_t end() const noexcept { return start + dur; }

    // The first effect of that type, or null.
    Effect* findEffect(EffectType type);
    const Effect* findEffect(EffectType type) const noexcept;

    // Source seconds shown at a (possibly fractional) sequence frame, with the held frame,
    // speed, reversal and, on video clips, the first Time Remapping effect (ClipTiming.h has a
    // helper for asking many frames of one clip).
    double sourceTimeAt(double frame, double fps) const;

    friend bool operator==(const Clip&, const Clip&) = default;
};

}  // namespace ardel
