#pragma once
// The timeline benchmarks' sound: a 2-minute stereo tone as media 1, decoded, so that every audio
// clip of the editor benchmarks' fixture (which names media 1) draws its waveform.
#include <string>

#include "app/editor/Editor.h"
#include "bench/support/RunCommand.h"

namespace ardel::bench {

inline void decodeSound(Editor& editor) {
    const std::string wav = "/tmp/ardel-timeline-bench.wav";
    benchpeer::runCommand(
        {"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", "120", "sine", "440", "tremolo", "7", "60"},
        benchpeer::Output::discarded);
    morvel::String error;
    const std::int32_t id = editor.mediaPool.importFile(wav, error, 1);
    editor.mediaPool.waitForAudio(id, nullptr);
}

}  // namespace ardel::bench
