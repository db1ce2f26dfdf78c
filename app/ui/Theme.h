#pragma once
// The application's drawing kit: its two fonts, its named colours, the backdrop of a flat
// button and the painter of its 71 vector icons. Stateless apart from what it sets on the
// Graphics it is given; callable from any thread that paints.
#include <cstdint>

#include "framework/graphics/colour/Colour.h"
#include "framework/graphics/fonts/Font.h"
#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/raster/Graphics.h"

namespace ardel::theme {

inline constexpr morvel::Colour playhead{0xff2d8ceb};
inline constexpr morvel::Colour accent{0xff2d8ceb};
inline constexpr morvel::Colour valueBlue{0xff4aa3ff};
inline constexpr morvel::Colour audioClip{0xff3a9a72};
inline constexpr morvel::Colour textClip{0xffd96f9f};
inline constexpr morvel::Colour transition{0xff5a6fbf};
inline constexpr morvel::Colour textDim{0xff8a8a8a};
inline constexpr morvel::Colour textBright{0xfff0f0f0};

// The numbers are part of the interface: tables elsewhere pair them with tools and tabs.
enum class Icon : std::int32_t {
    selection,
    rippleEdit,
    rollingEdit,
    rateStretch,
    slide,
    razor,
    slip,
    hand,
    type,
    rectangle,
    ellipse,
    play,
    pause,
    stepBack,
    stepForward,
    goToIn,
    goToOut,
    markIn,
    markOut,
    marker,
    insert,
    overwrite,
    lift,
    extract,
    camera,
    eye,
    eyeOff,
    lock,
    unlock,
    speaker,
    speakerMuted,
    solo,
    snap,
    link,
    wrench,
    folder,
    filmStrip,
    waveform,
    picture,
    text,
    plus,
    trash,
    list,
    grid,
    stopwatch,
    fx,
    reset,
    newItem,
    search,
    loop,
    disclosureOpen,
    disclosureClosed,
    keyframe,
    previous,
    next,
    microphone,
    safeMargins,
    corners,
    sourceMonitor,
    programMonitor,
    effectControls,
    scopes,
    mixer,
    history,
    exportTray,
    captions,
    colourWheel,
    sparkles,
    timeline,
    pen,
    trackSelectForward,
};
inline constexpr int kIconCount = 71;

// The interface font: the default family at `size` pixels, bold or regular.
morvel::Font font(float size, bool bold = false);
// The monospaced font of timecodes and numbers: "Menlo", which the typeface registry resolves
// through its monospaced chain where it is not installed.
morvel::Font monoFont(float size);

// The backdrop of a borderless button: nothing at rest, a rounded fill on hover or press.
void drawFlatButton(morvel::Graphics& g, morvel::Rectangle<float> r, bool over, bool down);

// Draws the icon in the colour, fitted into the square of side min(width, height) centred in
// r. Leaves the colour current on g (the text icons also leave their font); a value out of
// range only sets the colour.
void drawIcon(morvel::Graphics& g, Icon icon, morvel::Rectangle<float> r, morvel::Colour colour);

}  // namespace ardel::theme
