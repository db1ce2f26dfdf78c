#pragma once
// The text the Markers menu shows for a measurement of the whole sequence.
#include "app/audio/dsp/LoudnessMeter.h"
#include "framework/core/String.h"

namespace ardel::menus {

// Three lines with one decimal each, or the silent text at -70 LUFS and below.
morvel::String loudnessReport(const dsp::Loudness& loudness);

}  // namespace ardel::menus
