/*
 * Turns preset data into ExportSettings and back. Presets come from a constant table or from JSON
 * text, where readPreset() brings formats, sizes and caption modes into range before anything else
 * sees them; allPresets() merges both sources by name. A preset reaches an export through
 * applyTo(), and from() makes one out of the current settings, with size 0 standing for the
 * sequence's size in both directions. Format numbers index kFormats directly, so the table, the
 * Format enum and the numbers stored in users' files have to agree. No state is kept between
 * calls: the file is read again each time.
 */
#include "app/export/ExportSettings.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>

#include "app/base/AppFolders.h"
#include "app/base/Language.h"
#include "framework/core/JSON.h"
#include "framework/core/Var.h"
#include "framework/system/SystemStats.h"
#include "framework/video/FrameSides.h"

namespace ardel {

namespace {

// A row's position in kFormats is its format number: row 6 is audioWav, row 8 pngSequence. A row
// inserted in the middle would change the meaning of the numbers already stored in preset files.
// Names marked translated go through tr() when they are asked for.
struct FormatEntry {
    const char* name;
    bool translated;
    const char* extension;
};

// clang-format off
constexpr FormatEntry kFormats[] = {
    {"H.264 (.mp4)",                false, "mp4"},
    {"H.264 (.mov)",                false, "mov"},
    {"HEVC / H.265 (.mp4)",         false, "mp4"},
    {"Apple ProRes 422 (.mov)",     false, "mov"},
    {"Apple ProRes 4444 (.mov)",    false, "mov"},
    {"HEVC 10-bit (.mov, for HDR)", true,  "mov"},
    {"Audio only (.wav)",           true,  "wav"},
    {"Animated GIF (.gif)",         true,  "gif"},
    {"PNG sequence (.png)",         true,  "png"},
};

// The rows carry no GIF rate, so a built-in preset keeps ExportPreset's default of 15.
struct BuiltIn {
    const char* name;
    bool translated;
    int format, width, height;
    double bitrate;
    bool audio;
    int captions;
    double lufs;
};

// Format and captions are the plain numbers of ExportSettings' enums. The second row reads:
// h264Mp4, 1920 x 1080, 16,000,000 bit/s, with sound, captions in a sidecar file, loudness target
// -14.
constexpr BuiltIn kBuiltIns[] = {
    {"Match Source - H.264",                  true,  0, 0,    0,    0,        true,  0, 0},
    {"YouTube 1080p (H.264, -14 LUFS)",       false, 0, 1920, 1080, 16000000, true,  1, -14},
    {"YouTube 2160p (HEVC)",                  false, 2, 3840, 2160, 40000000, true,  1, -14},
    {"Vertical 1080x1920 (Reels / Shorts)",   true,  0, 1080, 1920, 12000000, true,  0, -14},
    {"ProRes 422 Master",                     true,  3, 0,    0,    0,        true,  2, 0},
    {"HDR HLG (HEVC 10-bit)",                 false, 5, 0,    0,    0,        true,  2, 0},
    {"Broadcast EBU R128 (ProRes, -23 LUFS)", true,  3, 1920, 1080, 0,        true,  2, -23},
    {"Podcast Audio (WAV, -16 LUFS)",         true,  6, 0,    0,    0,        true,  2, -16},
    {"GIF 480p 15 fps",                       false, 7, 854,  480,  0,        false, 0, 0},
};
// clang-format on

constexpr int kFormatCount = int(std::size(kFormats));

// Limited while still 64 bits wide, so a huge number in the file cannot wrap when narrowed to int.
// A negative size becomes 0 and so means the sequence's own.
int presetSide(const morvel::Var& value) {
    return int(std::clamp<std::int64_t>(value.toInt64(), 0, morvel::kMaxStillSide));
}

// Never rejects an element: one that is not an object, or has no name, comes back with an empty
// name, and parseUserPresets() drops it on that sign.
ExportPreset readPreset(const morvel::Var& element) {
    ExportPreset preset;
    if (!element.isObject())
        return preset;
    const morvel::Var& name = element["name"];
    if (!name.isNull())
        preset.name = name.toString();
    // A format of 12 becomes 8, the last row of the table, so the number can index kFormats.
    preset.format = int(std::clamp<std::int64_t>(element["format"].toInt64(), 0, kFormatCount - 1));
    preset.width = presetSide(element["width"]);
    preset.height = presetSide(element["height"]);
    preset.bitrate = element["bitrate"].toDouble();
    // Sound and, below, the GIF rate have defaults other than zero, so they are read only when the
    // key exists; a file without them keeps true and 15.
    if (element.hasProperty("audio"))
        preset.audio = element["audio"].toBool();
    preset.captions = int(
        std::clamp<std::int64_t>(element["captions"].toInt64(), ExportSettings::burntIn, ExportSettings::noCaptions));
    preset.lufs = element["lufs"].toDouble();
    if (element.hasProperty("gifFps"))
        preset.gifFps = element["gifFps"].toDouble();
    return preset;
}

}  // namespace

// Each side is decided separately: a preset of 0 x 1080 on a 3840 x 2160 sequence gives 3840 x
// 1080.
void ExportPreset::applyTo(ExportSettings& settings, int sequenceWidth, int sequenceHeight) const {
    settings.format = format;
    settings.bitrate = bitrate;
    settings.audio = audio;
    settings.captions = captions;
    settings.lufs = lufs;
    settings.gifFps = gifFps;
    settings.width = width > 0 ? width : sequenceWidth;
    settings.height = height > 0 ? height : sequenceHeight;
}

ExportPreset ExportPreset::from(const ExportSettings& settings, const morvel::String& name, int sequenceWidth,
                                int sequenceHeight) {
    ExportPreset preset;
    preset.name = name;
    preset.format = settings.format;
    preset.bitrate = settings.bitrate;
    preset.audio = settings.audio;
    preset.captions = settings.captions;
    preset.lufs = settings.lufs;
    preset.gifFps = settings.gifFps;
    // Both sides must match before the size is dropped. Settings of 1920 x 1080 on a 1920 x 1080
    // sequence are stored as 0 x 0 and will follow a 4K sequence later; 1920 x 800 is stored as it
    // is.
    const bool sequenceSize = settings.width == sequenceWidth && settings.height == sequenceHeight;
    preset.width = sequenceSize ? 0 : settings.width;
    preset.height = sequenceSize ? 0 : settings.height;
    return preset;
}

// Names are translated at each call, so they follow the language in force at that moment.
std::vector<ExportPreset> builtInPresets() {
    std::vector<ExportPreset> presets;
    for (const BuiltIn& entry : kBuiltIns) {
        ExportPreset preset;
        preset.name = entry.translated ? morvel::String(tr(entry.name)) : morvel::String(entry.name);
        preset.format = entry.format;
        preset.width = entry.width;
        preset.height = entry.height;
        preset.bitrate = entry.bitrate;
        preset.audio = entry.audio;
        preset.captions = entry.captions;
        preset.lufs = entry.lufs;
        preset.builtIn = true;
        presets.push_back(std::move(preset));
    }
    return presets;
}

morvel::File userPresetsFile() {
    if (const auto value = morvel::SystemStats::getEnvironmentVariable("ARDEL_PRESETS_FILE");
        value && value->isNotEmpty())
        return morvel::File(*value);
    return appDataDir().getChildFile("Export Presets.json");
}

std::vector<ExportPreset> parseUserPresets(std::string_view json) {
    std::vector<ExportPreset> presets;
    try {
        const auto parsed = morvel::JSON::parse(json);
        if (parsed.failed() || !parsed.getValue().isArray())
            return presets;
        for (const morvel::Var& element : *parsed.getValue().getArray()) {
            ExportPreset preset = readPreset(element);
            if (preset.name.isNotEmpty())
                presets.push_back(std::move(preset));
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory gives an empty list, not the part read so far.
        presets.clear();
    }
    return presets;
}

std::vector<ExportPreset> loadUserPresets(const morvel::File& path) {
    const auto text = path.loadFileAsString();
    return text ? parseUserPresets(text->toStringView()) : std::vector<ExportPreset>{};
}

// The keys here must stay the ones readPreset() looks up, or a saved value would come back as its
// default.
morvel::String userPresetsJson(const std::vector<ExportPreset>& presets) {
    morvel::Var list = morvel::Var::array();
    for (const ExportPreset& preset : presets) {
        if (preset.builtIn)
            continue;
        list.append(morvel::Var::object({{"name", preset.name},
                                         {"format", preset.format},
                                         {"width", preset.width},
                                         {"height", preset.height},
                                         {"bitrate", preset.bitrate},
                                         {"audio", preset.audio},
                                         {"captions", preset.captions},
                                         {"lufs", preset.lufs},
                                         {"gifFps", preset.gifFps}}));
    }
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    options.indent = 2;
    return morvel::JSON::toString(list, options);
}

bool saveUserPresets(const std::vector<ExportPreset>& presets, const morvel::File& path) {
    // The result of creating the folder is ignored: if the folder cannot be made, the write below
    // fails and reports it.
    const morvel::String text = userPresetsJson(presets);
    (void)path.getParentDirectory().createDirectory();
    return path.replaceWithText(text.toStringView()).wasOk();
}

// A user preset replaces a built-in or earlier one of its name and goes to the end: the
// built-ins no user preset names, then each user name's last preset in the order of those.
std::vector<ExportPreset> allPresets() {
    std::vector<ExportPreset> users = loadUserPresets(userPresetsFile());
    // Later indices overwrite earlier ones. For users A, B, A the map holds A: 2 and B: 1, so the
    // loop at the end skips index 0 and appends B, then A.
    std::unordered_map<std::string, std::size_t> lastOfName;
    for (std::size_t i = 0; i < users.size(); ++i)
        lastOfName[users[i].name.toStdString()] = i;
    std::vector<ExportPreset> presets;
    // Names are compared as displayed, so a user preset replaces a translated built-in only while
    // its name equals the current translation.
    for (ExportPreset& builtIn : builtInPresets())
        if (!lastOfName.contains(builtIn.name.toStdString()))
            presets.push_back(std::move(builtIn));
    // A preset is moved from only after its own name has been looked up, and no later pass reads
    // it again.
    for (std::size_t i = 0; i < users.size(); ++i)
        if (lastOfName[users[i].name.toStdString()] == i)
            presets.push_back(std::move(users[i]));
    return presets;
}

morvel::String exportFormatName(int format) {
    // The check keeps a number from outside the table from being used as an index.
    if (format < 0 || format >= kFormatCount)
        return {};
    const FormatEntry& entry = kFormats[format];
    return entry.translated ? morvel::String(tr(entry.name)) : morvel::String(entry.name);
}

const char* exportFormatExtension(int format) {
    return format >= 0 && format < kFormatCount ? kFormats[format].extension : "mov";
}

}  // namespace ardel
