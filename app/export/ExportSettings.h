#pragma once
// One export request and the named presets that fill it: the nine built-in ones and the
// user's own, kept as a JSON array in "Export Presets.json" (or $ARDEL_PRESETS_FILE).
#include <cstdint>
#include <string_view>
#include <vector>

#include "framework/core/String.h"
#include "framework/system/File.h"

namespace ardel {

struct ExportSettings {
    enum Format : int {
        h264Mp4 = 0,
        h264Mov = 1,
        hevcMp4 = 2,
        proRes422 = 3,
        proRes4444 = 4,
        hevc10BitHdr = 5,
        audioWav = 6,
        animatedGif = 7,
        pngSequence = 8
    };
    enum Captions : int { burntIn = 0, sidecar = 1, noCaptions = 2 };  // sidecar: a ".srt" beside the output

    morvel::String path;  // the output file; for a PNG sequence the folder and stem of its files
    int format = h264Mp4;
    double gifFps = 15.0;  // held to 1 … 50 when exporting
    int width = 1920;
    int height = 1080;
    double bitrate = 0.0;  // video, bit/s; 0 lets the movie writer choose
    int audioBitrate = 256000;
    bool audio = true;  // a movie's sound track (a WAV export has sound whatever this says)
    bool useGpu = true;
    int captions = burntIn;
    double lufs = 0.0;      // loudness target; 0 leaves the level alone
    double ceiling = -1.0;  // true-peak ceiling in dBTP under a loudness target
    std::int64_t in = 0;    // first frame of the range
    std::int64_t out = 0;   // the frame after it
};

struct ExportPreset {
    morvel::String name;  // identifies the preset
    int format = ExportSettings::h264Mp4;
    int width = 0;  // 0: the sequence's own size
    int height = 0;
    double bitrate = 0.0;
    bool audio = true;
    int captions = 0;
    double lufs = 0.0;
    double gifFps = 15.0;
    bool builtIn = false;  // built-in presets are never written to the file

    // Format, bit rate, sound, captions, loudness and GIF rate copied; each size the preset's
    // when above 0, else the sequence's. Nothing else of the settings changes.
    void applyTo(ExportSettings& settings, int sequenceWidth, int sequenceHeight) const;
    // A user preset of the settings; the size is stored as 0 × 0 when it is the sequence's own.
    static ExportPreset from(const ExportSettings& settings, const morvel::String& name, int sequenceWidth,
                             int sequenceHeight);
};

std::vector<ExportPreset> builtInPresets();
// $ARDEL_PRESETS_FILE when set and not empty, else appDataDir()/"Export Presets.json".
morvel::File userPresetsFile();
// The presets of a file's text: elements without a name are skipped, formats and caption
// modes limited to their ranges, sizes to 0 … morvel::kMaxStillSide (0 means the sequence's
// own size). Empty for anything but an array.
std::vector<ExportPreset> parseUserPresets(std::string_view json);
// parseUserPresets of the file; empty when it cannot be read.
std::vector<ExportPreset> loadUserPresets(const morvel::File& path);
// The presets that are not built in, replacing the file in one rename (its mode kept, a
// symbolic link's target replaced); false when that failed, the old file then untouched.
bool saveUserPresets(const std::vector<ExportPreset>& presets, const morvel::File& path);
// The text saveUserPresets writes.
morvel::String userPresetsJson(const std::vector<ExportPreset>& presets);
// The built-ins, then each user preset in file order after removing every earlier one of
// its name.
std::vector<ExportPreset> allPresets();

// The display name, or the empty text outside 0 … 8.
morvel::String exportFormatName(int format);
// "mp4", "mov", "wav", "gif" or "png" without the dot; "mov" outside 0 … 8.
const char* exportFormatExtension(int format);

}  // namespace ardel
