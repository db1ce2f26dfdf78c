#pragma once
// Movies, a sound, a picture and a text file made once per process with ffmpeg and sox, and
// durations read back by ffprobe.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/editor/Editor.h"
#include "framework/core/String.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::editor {

class MediaFixtures {
public:
    // hd24.mp4 (1280 x 720, 24 fps, 1 s), fhd25.mov (1920 x 1080, 25 fps, 1 s), ten.mp4 and
    // four.mp4 (64 x 48, 25 fps, 10 s and 4 s), each a test picture with a 440 Hz tone;
    // tone.wav (2 s of sound only), still.png (320 x 240) and notes.txt.
    static const MediaFixtures& get();
    std::filesystem::path file(const std::string& name) const { return dir_.path() / name; }
    bool ok = true;  // false when ffmpeg or sox is missing

private:
    MediaFixtures();
    TempDir dir_;
};

// The container's duration as ffprobe reads it.
double ffprobeSeconds(const std::filesystem::path& file);

// A headless editor on an empty 25 fps sequence; skipped without ffmpeg or sox.
class MediaEditorTest : public ::testing::Test {
protected:
    void SetUp() override;
    static std::filesystem::path fixture(const std::string& name) { return MediaFixtures::get().file(name); }

    std::unique_ptr<Editor> editor;
};

inline morvel::String text(const std::filesystem::path& path) {
    return morvel::String(path.string());
}

}  // namespace ardel::test::editor
