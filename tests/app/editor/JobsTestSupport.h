#pragma once
// Footage made with ffmpeg for the background jobs (once per process), placing it on the
// timeline, and running the editor's timer until its jobs are collected.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/Editor.h"

namespace ardel::test::editor {

// The movie `name`, made on first use with ffmpeg from the lavfi graph arguments; empty when
// ffmpeg failed.
std::filesystem::path footage(const std::string& name, const std::vector<std::string>& ffmpegArgs);

// A 25 fps movie of testsrc2 at that size and length.
std::filesystem::path testMovie(int width, int height, double seconds);

// Imports the file and places it as a video clip of `frames` frames (its linked sound clip on
// A1 when `withSound`) at `start` on V1; the media id, 0 on failure.
std::int32_t placeMovie(Editor& editor, const std::filesystem::path& file, std::int32_t clipId, std::int64_t start,
                        std::int64_t frames, bool withSound = false);

// Ticks the timer until no job is left; false when that took longer than the limit.
bool runJobs(Editor& editor, double limitSeconds = 300.0);

// Whether ffmpeg and ffprobe are there.
bool haveFfmpeg();

}  // namespace ardel::test::editor
