#pragma once
// What the sound and recording tests share: files made with sox, imported into an editor's
// pool and decoded; clips of them; loudness read by ffmpeg's ebur128 filter.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "tests/framework/system/LoopPump.h"

namespace ardel::test::editor {

// Runs sox with the arguments (an output file among them); false when it failed.
bool sox(const std::vector<std::string>& args);
// Imports the file and pumps the message loop until its sound is decoded; 0 on failure.
std::int32_t importDecoded(Editor& editor, const std::filesystem::path& file);
// Pumps the message loop until the condition holds (or the patience runs out).
using ardel::test::pumpUntil;
// An audio clip (with its Volume) showing the media from its start, `dur` frames long, on an
// existing audio track, put there without a step; its id.
std::int32_t placeSound(Editor& editor, int track, std::int32_t media, std::int64_t start, std::int64_t dur,
                        AudioRole role = AudioRole::none);
// ffmpeg's integrated loudness (LUFS) of the file; NaN when it printed none.
double ffmpegLoudness(const std::filesystem::path& file);

}  // namespace ardel::test::editor
