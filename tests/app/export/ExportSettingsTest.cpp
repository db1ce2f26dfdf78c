// Presets: applying and making them, the built-in list, reading hand-edited files with their
// limits, writing the file (read back by Python's json with its key order) in one rename,
// and the merge of user presets over the built-ins.
#include "app/export/ExportSettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/app/export/ExportTestSupport.h"

namespace ardel {
namespace {

// Pins the rules presets keep on their way between export settings, JSON text and the merged list.
// A size of zero stands for the sequence's own, numbers out of range are clamped, entries without
// a usable name are dropped, and built-ins are left out when saving. The parser keeps duplicate
// names, and allPresets settles them later. The tests that write files work in a TempDir of their
// own, and the last one points userPresetsFile elsewhere through an environment variable, which
// has to be cleared before its final check.
ExportPreset presetNamed(const char* name) {
    for (const ExportPreset& p : builtInPresets())
        if (p.name == morvel::String(name))
            return p;
    // ASSERT macros need a function returning void, so the failure is recorded here and the caller
    // goes on with a default preset.
    ADD_FAILURE() << "no built-in preset " << name;
    return {};
}

TEST(ExportPresets, ApplyToTakesEachSideFromThePresetOrTheSequence) {
    struct Case {
        // The columns are the preset's size, the sequence's size and the size expected in the
        // settings. Each side is decided by itself, without regard to the aspect ratio: a preset
        // of 0x1080 on a 1280x720 sequence gives 1280x1080.
        int presetWidth, presetHeight, sequenceWidth, sequenceHeight, width, height;
    };
    // clang-format off
    const Case cases[] = {
        {0,    0,    3840, 2160, 3840, 2160},
        {854,  480,  3840, 2160, 854,  480},
        {0,    1080, 1280, 720,  1280, 1080},
        {1920, 0,    1280, 720,  1920, 720},
    };
    // clang-format on
    for (const Case& c : cases) {
        ExportPreset preset;
        preset.width = c.presetWidth;
        preset.height = c.presetHeight;
        preset.format = ExportSettings::animatedGif;
        preset.bitrate = 5e6;
        preset.audio = false;
        preset.captions = 2;
        preset.lufs = -16;
        preset.gifFps = 12;
        // The fields set here are the ones applyTo must leave alone; they get their values before
        // the call so that an overwrite would show.
        ExportSettings settings;
        settings.path = "/x/out.gif";
        settings.ceiling = -2;
        settings.in = 5;
        settings.out = 9;
        settings.useGpu = false;
        settings.audioBitrate = 128000;
        preset.applyTo(settings, c.sequenceWidth, c.sequenceHeight);
        EXPECT_EQ(settings.width, c.width);
        EXPECT_EQ(settings.height, c.height);
        EXPECT_EQ(settings.format, ExportSettings::animatedGif);
        EXPECT_EQ(settings.bitrate, 5e6);
        EXPECT_FALSE(settings.audio);
        EXPECT_EQ(settings.captions, 2);
        EXPECT_EQ(settings.lufs, -16);
        EXPECT_EQ(settings.gifFps, 12);
        // What a preset does not carry stays.
        EXPECT_EQ(settings.path, morvel::String("/x/out.gif"));
        EXPECT_EQ(settings.ceiling, -2);
        EXPECT_EQ(settings.in, 5);
        EXPECT_EQ(settings.out, 9);
        EXPECT_FALSE(settings.useGpu);
        EXPECT_EQ(settings.audioBitrate, 128000);
    }
    ExportSettings settings;
    presetNamed("Match Source - H.264").applyTo(settings, 3840, 2160);
    EXPECT_EQ(settings.width, 3840);
    EXPECT_EQ(settings.height, 2160);
    // Applied to the same settings object, so the 3840x2160 left by the previous preset must give
    // way to this preset's own size.
    presetNamed("GIF 480p 15 fps").applyTo(settings, 3840, 2160);
    EXPECT_EQ(settings.width, 854);
    EXPECT_EQ(settings.height, 480);
}

TEST(ExportPresets, FromStoresTheSequenceSizeAsZero) {
    struct Case {
        int width, height, sequenceWidth, sequenceHeight, storedWidth, storedHeight;
    };
    // Zeros are stored only when both sides match the sequence. In the last row the width matches
    // but the height does not, so 1920x720 is kept whole; stored as 0x720 it would turn into
    // 3840x720 on a 3840x2160 sequence.
    const Case cases[] = {
        {1920, 1080, 1920, 1080, 0, 0}, {1920, 1080, 1280, 720, 1920, 1080}, {1920, 720, 1920, 1080, 1920, 720}};
    for (const Case& c : cases) {
        ExportSettings settings;
        settings.width = c.width;
        settings.height = c.height;
        settings.format = ExportSettings::proRes4444;
        settings.lufs = -23;
        const ExportPreset preset = ExportPreset::from(settings, "Mine", c.sequenceWidth, c.sequenceHeight);
        EXPECT_EQ(preset.width, c.storedWidth);
        EXPECT_EQ(preset.height, c.storedHeight);
        EXPECT_EQ(preset.name, morvel::String("Mine"));
        EXPECT_EQ(preset.format, ExportSettings::proRes4444);
        EXPECT_EQ(preset.lufs, -23);
        // A preset marked as built-in would be skipped by saveUserPresets, so one made from
        // settings must not carry the mark.
        EXPECT_FALSE(preset.builtIn);
    }
}

TEST(ExportPresets, BuiltInsAndFormatNames) {
    const auto presets = builtInPresets();
    // The indexes below reach 8, so a shorter list has to end the test here. They also pin the
    // order of the list.
    ASSERT_EQ(presets.size(), 9u);
    for (const ExportPreset& p : presets)
        EXPECT_TRUE(p.builtIn);
    EXPECT_EQ(presets[2].name, morvel::String("YouTube 2160p (HEVC)"));
    EXPECT_EQ(presets[2].lufs, -14);
    EXPECT_EQ(presets[8].format, ExportSettings::animatedGif);
    EXPECT_FALSE(presets[8].audio);
    EXPECT_EQ(presets[7].format, ExportSettings::audioWav);
    EXPECT_EQ(presets[7].lufs, -16);

    EXPECT_EQ(exportFormatName(0), morvel::String("H.264 (.mp4)"));
    EXPECT_EQ(exportFormatName(8), morvel::String("PNG sequence (.png)"));
    // Outside 0 to 8 the two lookups differ: the name is empty, while the extension falls back to
    // "mov", so a file name can still be formed.
    EXPECT_TRUE(exportFormatName(9).isEmpty());
    EXPECT_TRUE(exportFormatName(-1).isEmpty());
    const char* extensions[] = {"mp4", "mov", "mp4", "mov", "mov", "mov", "wav", "gif", "png"};
    for (int f = 0; f < 9; ++f)
        EXPECT_STREQ(exportFormatExtension(f), extensions[f]);
    EXPECT_STREQ(exportFormatExtension(9), "mov");
    EXPECT_STREQ(exportFormatExtension(-1), "mov");
}

TEST(ExportPresets, ReadingLimitsWhatAFileAsks) {
    // The count is the number of presets that survive parsing. Where it is 0 the remaining columns
    // are not looked at.
    struct Case {
        const char* json;
        std::size_t count;
        int format, width, height, captions;
        bool audio;
        double gifFps;
    };
    // clang-format off
    const Case cases[] = {
        {R"([{"name":"a","format":12,"captions":5}])",            1, 8, 0, 0, 2, true, 15},
        {R"([{"name":"a","format":-3,"audio":false,"gifFps":8}])", 1, 0, 0, 0, 0, false, 8},
        {R"([{"name":"a","width":100000,"height":-5}])",          1, 0, 16384, 0, 0, true, 15},
        {R"([{"name":"a","width":1e300,"height":9.3e18}])",       1, 0, 16384, 16384, 0, true, 15},
        {R"([{"name":"a","width":1280.9,"height":720}])",         1, 0, 1280, 720, 0, true, 15},
        {R"([{"format":3},{"name":""},{"name":null},7,"x",[]])",  0, 0, 0, 0, 0, true, 15},
        {R"({"name":"a","format":3})",                            0, 0, 0, 0, 0, true, 15},
        {R"([{"name":"a"}, )",                                    0, 0, 0, 0, 0, true, 15},
        {"",                                                      0, 0, 0, 0, 0, true, 15},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto presets = parseUserPresets(c.json);
        // Guards the access to presets[0] below.
        ASSERT_EQ(presets.size(), c.count);
        if (c.count == 0)
            continue;
        EXPECT_EQ(presets[0].format, c.format);
        EXPECT_EQ(presets[0].width, c.width);
        EXPECT_EQ(presets[0].height, c.height);
        EXPECT_EQ(presets[0].captions, c.captions);
        EXPECT_EQ(presets[0].audio, c.audio);
        EXPECT_EQ(presets[0].gifFps, c.gifFps);
        EXPECT_FALSE(presets[0].builtIn);
    }
    // Both entries named "x" come back in file order, each with its own values.
    const auto duplicates = parseUserPresets(R"([{"name":"x","lufs":-9},{"name":"x","bitrate":3.5}])");
    ASSERT_EQ(duplicates.size(), 2u);
    EXPECT_EQ(duplicates[0].lufs, -9);
    EXPECT_EQ(duplicates[1].bitrate, 3.5);
    // A missing file counts as having no presets, just like an empty text.
    EXPECT_TRUE(loadUserPresets(morvel::File("/nonexistent/Export Presets.json")).empty());
}

TEST(ExportPresets, SavedFileReadsBackInKeyOrderAndReplacesInOneStep) {
    ASSERT_TRUE(test::havePythonModules({"json"}));
    const test::TempDir dir;
    const auto real = dir / "real.json";
    // The link sits in another directory than its target, so a save that replaced the path it was
    // given would leave a plain file here and the old text in real.json.
    const auto link = dir / "nested" / "Export Presets.json";
    test::writeFile(real, "old");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(real, link);

    // Ten presets go in, nine built-in and one of the user's, and only the latter may reach the
    // file: Python counts 1 below.
    std::vector<ExportPreset> presets = builtInPresets();
    ExportPreset mine;
    mine.name = "Çekim – 4K";
    mine.format = ExportSettings::hevcMp4;
    mine.width = 3840;
    mine.height = 2160;
    // Printed with six significant digits this would become 1.23457e+07, so the fraction checks
    // that numbers are written with enough precision.
    mine.bitrate = 12345678.5;
    mine.audio = false;
    mine.captions = 1;
    mine.lufs = -14;
    mine.gifFps = 12.5;
    presets.push_back(mine);
    ASSERT_TRUE(saveUserPresets(presets, morvel::File(link.string())));

    // Through the link its target was replaced, its mode kept, and the link stays.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    // 0640 is neither the 0600 of a file made by mkstemp nor the 0644 usual under a umask of 022,
    // so it must have been taken over from the old file.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    const std::string text = test::readFile(real);
    EXPECT_NE(text.find("\"name\": \"Çekim – 4K\""), std::string::npos) << text;
    // Python's dicts keep insertion order, so the printed keys show the order in which they stand
    // in the file.
    const auto read = test::runPython(
        "import json,sys; a=json.load(sys.stdin); print(len(a), list(a[0].keys()), a[0]['name'], a[0]['bitrate'],"
        " a[0]['gifFps'], a[0]['audio'])",
        {}, text);
    EXPECT_EQ(read.output,
              "1 ['name', 'format', 'width', 'height', 'bitrate', 'audio', 'captions', 'lufs', 'gifFps'] Çekim – 4K "
              "12345678.5 12.5 False\n");
    const auto back = loadUserPresets(morvel::File(link.string()));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, mine.name);
    // Compared without tolerance: the double must survive being written and read unchanged.
    EXPECT_EQ(back[0].bitrate, mine.bitrate);
    EXPECT_EQ(back[0].captions, 1);

    // Only built-ins: an empty array. No temporary is left beside the file.
    ASSERT_TRUE(saveUserPresets(builtInPresets(), morvel::File(real.string())));
    EXPECT_EQ(test::runPython("import json,sys; print(json.load(sys.stdin))", {}, test::readFile(real)).output, "[]\n");
    EXPECT_EQ(test::filesIn(dir.path()).size(), 1u);
}

TEST(ExportPresets, AFailedSaveLeavesTheOldFile) {
    const test::TempDir dir;
    const auto file = dir / "p.json";
    test::writeFile(file, "[]");
    // The names alone take 50 x 25 = 1250 bytes, more than the 1000 allowed below, so the write
    // cannot complete. builtIn is left at its default, since built-ins would be skipped and the
    // file would stay small.
    std::vector<ExportPreset> many(50, ExportPreset{"a preset with a long name"});
    // Starts as true so that only a failure reported by saveUserPresets can satisfy the check.
    bool saved = true;
    {
        // The limit is confined to this block, so that the checks and the test's own output are
        // not subject to it.
        const test::exporting::FileSizeLimit limit(1000);  // a disk that fills up mid-write
        saved = saveUserPresets(many, morvel::File(file.string()));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(test::readFile(file), "[]");
    // The partly written data must be gone too, not left beside the old file.
    EXPECT_EQ(test::filesIn(dir.path()).size(), 1u);
}

TEST(ExportPresets, UserPresetsReplaceBuiltInsOfTheirName) {
    const test::TempDir dir;
    const auto file = dir / "presets.json";
    // One entry shares a built-in's name, two share a name with each other and one is new, so each
    // way of merging comes up once.
    test::writeFile(file, R"([{"name":"ProRes 422 Master","format":4},{"name":"Dup","lufs":-1},)"
                          R"({"name":"Other"},{"name":"Dup","lufs":-2}])");
    ::setenv("ARDEL_PRESETS_FILE", file.c_str(), 1);
    EXPECT_EQ(userPresetsFile().getFullPathName(), morvel::String(file.string()));
    // Has to be called while the variable is set; the list is then examined after it has been
    // cleared.
    const auto all = allPresets();
    ::unsetenv("ARDEL_PRESETS_FILE");
    std::vector<std::string> names;
    for (const ExportPreset& p : all)
        names.push_back(p.name.toStdString());
    // The built-in "ProRes 422 Master" is removed from its place and the user's version follows
    // the eight that remain. Of the two "Dup" entries the later one counts, in its own position,
    // which puts it after "Other": 8 + 3 = 11 names.
    const std::vector<std::string> expected = {"Match Source - H.264",
                                               "YouTube 1080p (H.264, -14 LUFS)",
                                               "YouTube 2160p (HEVC)",
                                               "Vertical 1080x1920 (Reels / Shorts)",
                                               "HDR HLG (HEVC 10-bit)",
                                               "Broadcast EBU R128 (ProRes, -23 LUFS)",
                                               "Podcast Audio (WAV, -16 LUFS)",
                                               "GIF 480p 15 fps",
                                               "ProRes 422 Master",
                                               "Other",
                                               "Dup"};
    EXPECT_EQ(names, expected);
    // Format 4 comes from the file, which shows that the user's entry is the one listed despite
    // the 422 in its name.
    EXPECT_EQ(all[8].format, ExportSettings::proRes4444);
    EXPECT_FALSE(all[8].builtIn);
    EXPECT_EQ(all[10].lufs, -2);
    // With the variable cleared the default location applies again, so the path is looked up per
    // call. Only its end is compared, as the start depends on the user's home.
    EXPECT_TRUE(userPresetsFile().getFullPathName().endsWith("/Ardel/Export Presets.json"));
}

}  // namespace
}  // namespace ardel
