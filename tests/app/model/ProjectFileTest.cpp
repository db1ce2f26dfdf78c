// The project document: the fixture that uses every key, its form checked by an independent
// script, the reader's refusals and leniencies, and the fingerprints.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "app/base/Language.h"
#include "app/model/io/FileFrames.h"
#include "app/model/io/ProjectFile.h"
#include "app/model/values/ClipFactory.h"
#include "app/model/values/EffectParams.h"
#include "framework/core/JSON.h"
#include "tests/app/model/ProjectFixtures.h"
#include "tests/framework/core/StringPrinting.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using morvel::String;

const std::filesystem::path kFixture = test::dataDir() / "model" / "full.ardel";

// Runs the format checker on a document; its complaints, or "" when it is content.
std::string checkerComplaints(const String& document, bool requireAll) {
    test::TempDir dir;
    test::writeFile(dir / "p.ardel", document.toStdString());
    std::vector<std::string> args{test::kPython, (test::dataDir() / "model" / "check_ardel.py").string(),
                                  (dir / "p.ardel").string()};
    if (requireAll)
        args.push_back("--require-all");
    const auto result = test::run(args, {}, true);
    return result.exitCode == 0 ? std::string() : "exit " + std::to_string(result.exitCode) + ": " + result.output;
}

// A document of one sequence whose first video track holds the clip object given as JSON.
std::string withClip(const std::string& clip) {
    return R"({"app":"Ardel","sequence":{"width":1920,"height":1080,"fps":25.0,
      "video":[{"clips":[)" +
           clip + R"(]}],"audio":[{}]}})";
}

// The clip read from the object; one of no length is dropped, so a length is given where the
// object sets none of its own (a transition's does not count).
Clip readClip(std::string clip) {
    auto setsLength = [&clip] {
        int depth = 0;
        for (size_t i = 0; i < clip.size(); ++i) {
            depth += clip[i] == '{' ? 1 : clip[i] == '}' ? -1 : 0;
            if (depth == 1 && clip.compare(i, 5, "\"dur\"") == 0)
                return true;
        }
        return false;
    };
    if (clip.front() == '{' && !setsLength())
        clip.insert(1, clip.size() > 2 ? "\"dur\":10," : "\"dur\":10");
    auto project = projectFromJson(withClip(clip));
    EXPECT_TRUE(project) << project.getError().toStringView();
    if (!project || project.getValue().sequence.video[0].clips.empty())
        return {};
    return project.getValue().sequence.video[0].clips[0];
}

TEST(ProjectFile, FixtureUsingEveryKeyReadsAndWritesBackByteForByte) {
    const std::string fixture = test::readFile(kFixture);
    auto loaded = projectFromJson(fixture);
    ASSERT_TRUE(loaded) << loaded.getError().toStringView();
    EXPECT_EQ(loaded.getValue(), test::fullProject());
    EXPECT_EQ(projectToJson(loaded.getValue()).toStdString(), fixture);
    EXPECT_EQ(projectToJson(test::fullProject()).toStdString(), fixture);
}

TEST(ProjectFile, KeyOrderKindsAndConditionsPassTheIndependentChecker) {
    EXPECT_EQ(checkerComplaints(String(test::readFile(kFixture)), true), "");
    // A project of defaults leaves every optional key out.
    EXPECT_EQ(checkerComplaints(projectToJson(test::projectWithClips(2)), false), "");
}

TEST(ProjectFile, NumbersColoursAndTextKeepTheirWrittenForms) {
    ProjectData p = test::projectWithClips(1);
    Clip& c = p.sequence.video[0].clips[0];
    c.speed = 2.0;
    c.start = 2;
    c.name = "a\nb \"ç\"";
    p.sequence.markers = {{0, "", 0xffffffff, 0, ""}};
    const std::string text = projectToJson(p).toStdString();
    EXPECT_NE(text.find("\"speed\": 2.0,"), std::string::npos);
    EXPECT_NE(text.find("\"start\": 2,"), std::string::npos);
    EXPECT_NE(text.find("\"colour\": 4280312000,"), std::string::npos);  // the clip's 0xFF2060C0
    EXPECT_NE(text.find("\"colour\": 4294967295,"), std::string::npos);  // opaque white
    EXPECT_NE(text.find(R"("name": "a\nb \"ç\"")"), std::string::npos);
    EXPECT_EQ(projectToJson(p), projectToJson(p));
}

TEST(ProjectFile, RefusalsCarryTheirTexts) {
    const std::string good = R"("width":1920,"height":1080,"fps":25.0,"video":[{}],"audio":[{}])";
    struct Case {
        std::string document;
        std::string error;
    };
    const Case cases[] = {
        {"", "Could not read JSON: "},
        {"{\"app\":", "Could not read JSON: "},
        {"[\"Ardel\"]", "Not a Ardel project file"},
        {R"({"app":"ardel"})", "Not a Ardel project file"},
        {R"({"app":"Ardel "})", "Not a Ardel project file"},
        {R"({"app":1})", "Not a Ardel project file"},
        {R"({"app":"Ardel"})", "Invalid sequence settings"},
        {R"({"app":"Ardel","sequence":{"width":1920,"height":1080}})", "Invalid sequence settings"},
        {R"({"app":"Ardel","sequence":{"width":1920,"height":1080,"fps":0,"video":[{}],"audio":[{}]}})",
         "Invalid sequence settings"},
        {R"({"app":"Ardel","sequence":{"width":1920,"height":1080,"fps":-25.0,"video":[{}],"audio":[{}]}})",
         "Invalid sequence settings"},
        {R"({"app":"Ardel","sequence":{"width":1920,"height":1080,"fps":1e400,"video":[{}],"audio":[{}]}})",
         "Invalid sequence settings"},
        {R"({"app":"Ardel","sequence":{"width":0,"height":1080,"fps":25.0,"video":[{}],"audio":[{}]}})",
         "Invalid sequence settings"},
        {R"({"app":"Ardel","sequence":{"width":1920,"height":-1,"fps":25.0,"video":[{}],"audio":[{}]}})",
         "Invalid sequence settings"},
        {R"({"app":"Ardel","sequence":{"width":1920,"height":1080,"fps":25.0,"video":[{}]}})",
         "Sequence has no tracks"},
        {R"({"app":"Ardel","sequence":{"width":1920,"height":1080,"fps":25.0,"audio":[{}]}})",
         "Sequence has no tracks"},
        {R"({"app":"Ardel","sequence":{)" + good + R"(},"sequences":[{)" + good + R"(},{"fps":25.0}]})",
         "Invalid sequence settings"},
    };
    for (const Case& c : cases) {
        auto result = projectFromJson(c.document);
        ASSERT_FALSE(result) << c.document;
        EXPECT_TRUE(result.getError().startsWith(c.error)) << c.document << " -> " << result.getError().toStringView();
    }
    EXPECT_TRUE(projectFromJson(R"({"app":"Ardel","version":2,"sequence":{)" + good + "}}"));
    EXPECT_TRUE(projectFromJson(R"({"app":"Ardel","sequence":{)" + good + "}}"));

    setLanguage(Language::Turkish);
    const auto turkish = projectFromJson(R"({"app":"Ardel"})");
    setLanguage(Language::English);
    EXPECT_EQ(turkish.getError(), "Geçersiz sekans ayarları");
}

// A size or rate past what the program renders and counts is refused by name, never narrowed
// or wrapped into one that looks sound; media records of such values read as unknown.
TEST(ProjectFile, SizesAndRatesBeyondWhatTheModelHoldsAreRefusedByName) {
    const auto sequence = [](const std::string& keys) {
        return R"({"app":"Ardel","sequence":{)" + keys + R"(,"video":[{}],"audio":[{}]}})";
    };
    const std::pair<std::string, std::string> refused[] = {
        {R"("width":1920,"height":1080,"fps":1e308)", "Sequence frame rate 1e+308 fps is above 1000 fps"},
        {R"("width":1920,"height":1080,"fps":1000.5)", "Sequence frame rate 1000.5 fps is above 1000 fps"},
        {R"("width":2000000000,"height":2000000000,"fps":25.0)",
         "Sequence frame size 2000000000 x 2000000000 is outside 1 to 16384 pixels a side"},
        // Past 32 bits: its low bits alone would read as a 1-pixel side.
        {R"("width":4294967297,"height":1080,"fps":25.0)",
         "Sequence frame size 4294967297 x 1080 is outside 1 to 16384 pixels a side"},
        {R"("width":1920,"height":16385,"fps":25.0)",
         "Sequence frame size 1920 x 16385 is outside 1 to 16384 pixels a side"},
    };
    for (const auto& [keys, error] : refused) {
        const auto project = projectFromJson(sequence(keys));
        ASSERT_FALSE(project) << keys;
        EXPECT_EQ(project.getError(), error) << keys;
    }
    EXPECT_TRUE(projectFromJson(sequence(R"("width":16384,"height":1,"fps":1000.0)")));
    EXPECT_TRUE(projectFromJson(sequence(R"("width":1,"height":16384,"fps":0.5)")));

    setLanguage(Language::Turkish);
    const auto turkish = projectFromJson(sequence(R"("width":1920,"height":1080,"fps":5000.0)"));
    setLanguage(Language::English);
    EXPECT_EQ(turkish.getError(), "Sekansın kare hızı 5000 fps, 1000 fps sınırının üstünde");

    const auto media = projectFromJson(
        R"({"app":"Ardel","media":[{"id":1,"width":2000000000,"height":-5,"fps":1e308,"duration":1e308},)"
        R"({"id":2,"width":3840,"height":2160,"fps":29.97,"duration":12.5}],"sequence":{)"
        R"("width":1920,"height":1080,"fps":25.0,"video":[{}],"audio":[{}]}})");
    ASSERT_TRUE(media) << media.getError().toStringView();
    const MediaInfo& absurd = media.getValue().media[0];
    EXPECT_EQ((std::array<double, 4>{double(absurd.width), double(absurd.height), absurd.fps, absurd.duration}),
              (std::array<double, 4>{0, 0, 0, 0}));
    const MediaInfo& sound = media.getValue().media[1];
    EXPECT_EQ((std::array<double, 4>{double(sound.width), double(sound.height), sound.fps, sound.duration}),
              (std::array<double, 4>{3840, 2160, 29.97, 12.5}));
}

TEST(ProjectFile, ClipValuesAreReadLeniently) {
    EXPECT_EQ(readClip(R"({"kind":"Audio"})").kind, ClipKind::video);
    EXPECT_EQ(readClip(R"({"kind":"color"})").kind, ClipKind::colour);
    EXPECT_EQ(readClip(R"({"kind":"colour"})").kind, ClipKind::video);
    EXPECT_EQ(readClip(R"({"kind":"adjustment"})").kind, ClipKind::adjustment);

    // Missing keys take the clip defaults; present values of another kind are converted.
    const Clip defaults = readClip("{}");
    EXPECT_EQ(defaults.speed, 1.0);
    EXPECT_EQ(defaults.hold, -1.0);
    EXPECT_TRUE(defaults.enabled);
    EXPECT_EQ(defaults.colour, 0xff2060c0u);
    EXPECT_EQ(defaults.angle, -1);
    // An element that is no object reads as one without keys: of no length, so dropped.
    EXPECT_TRUE(projectFromJson(withClip("5")).getValue().sequence.video[0].clips.empty());
    const Clip converted = readClip(R"({"start":"25","enabled":0,"speed":"2","colour":-1,"id":4294967297})");
    EXPECT_EQ(converted.start, 25);
    EXPECT_FALSE(converted.enabled);
    EXPECT_EQ(converted.speed, 2.0);
    EXPECT_EQ(converted.colour, 0xffffffffu);
    EXPECT_EQ(converted.id, 1);  // the low 32 bits

    // Positions far past any real project are held within the file bound, and lengths within
    // the longest a media file may claim.
    const Clip huge = readClip(R"({"start":100,"dur":1e300})");
    EXPECT_EQ(huge.start, 100);
    EXPECT_EQ(huge.dur, kMaxFileDuration);
    EXPECT_EQ(readClip(R"({"start":100,"dur":"1e30"})").dur, kMaxFileDuration);
    EXPECT_EQ(readClip(R"({"start":9007199254740000,"dur":5000})").dur, kMaxFileFrame - 9007199254740000);
    EXPECT_TRUE(projectFromJson(withClip(R"({"start":9223372036854775807,"dur":10})"))
                    .getValue()
                    .sequence.video[0]
                    .clips.empty());  // nothing of it lies within the bound

    const Clip named = readClip(R"({"audioType":"Music","interpolation":"flow","reversed":true,
        "tin":{"type":"Morph Cut","dur":-5,"trimL":-5,"trimR":3},"tout":{"type":"Spin","dur":9}})");
    EXPECT_EQ(named.audioType, AudioRole::music);
    EXPECT_EQ(named.interpolation, TimeInterpolation::opticalFlow);
    EXPECT_TRUE(named.reversed);
    EXPECT_EQ(named.tin, (Transition{TransitionType::morphCut, -5, 0, 3}));
    EXPECT_EQ(named.tout.type, TransitionType::none);
    EXPECT_EQ(readClip(R"({"audioType":"music","interpolation":"Blend"})").audioType, AudioRole::none);
    EXPECT_EQ(readClip(R"({"interpolation":"blend"})").interpolation, TimeInterpolation::frameBlending);

    EXPECT_EQ(readClip(R"({"shape":{"type":7}})").shape.type, ShapeType::ellipse);
    EXPECT_EQ(readClip(R"({"shape":{"type":-3}})").shape.type, ShapeType::rectangle);
    const Clip text = readClip(R"({"kind":"video","text":{"text":"Hi"}})");
    EXPECT_EQ(text.text.text, "Hi");  // read whatever the kind
    EXPECT_EQ(text.text.size, 0.0);   // the text table's own missing values
    EXPECT_EQ(text.text.align, 1);
    EXPECT_EQ(text.text.strokeColour, 0xff000000u);
}

TEST(ProjectFile, ValuesTheEditsCannotTakeAreRepairedOrDropped) {
    struct Case {
        const char* clip;
        bool kept;
        std::int64_t start;
        double speed, in, srcLen, hold;
    };
    const Case cases[] = {
        {R"({"start":-50,"dur":10})", true, 0, 1.0, 0.0, 0.0, -1.0},
        {R"({"dur":0})", false, 0, 0, 0, 0, 0},
        {R"({"dur":-5})", false, 0, 0, 0, 0, 0},
        {R"({"dur":10,"speed":0})", true, 0, 1.0, 0.0, 0.0, -1.0},
        {R"({"dur":10,"speed":-2.0})", true, 0, 1.0, 0.0, 0.0, -1.0},
        {R"({"dur":10,"speed":"NaN"})", true, 0, 1.0, 0.0, 0.0, -1.0},
        {R"({"dur":10,"speed":1e400})", true, 0, 1.0, 0.0, 0.0, -1.0},
        {R"({"dur":10,"speed":100.0})", true, 0, 20.0, 0.0, 0.0, -1.0},
        {R"({"dur":10,"speed":0.001})", true, 0, 0.05, 0.0, 0.0, -1.0},
        {R"({"dur":10,"in":-3.0,"srcLen":8.0})", true, 0, 1.0, 0.0, 8.0, -1.0},
        {R"({"dur":10,"in":50.0,"srcLen":8.0})", true, 0, 1.0, 8.0, 8.0, -1.0},
        {R"({"dur":10,"in":"NaN","srcLen":1e400,"hold":"NaN"})", true, 0, 1.0, 0.0, 0.0, -1.0},
        // A clip as this program writes it is left as it is.
        {R"({"start":7,"dur":10,"speed":0.5,"in":2.5,"srcLen":30.0,"hold":3.0})", true, 7, 0.5, 2.5, 30.0, 3.0},
    };
    for (const Case& c : cases) {
        const auto project = projectFromJson(withClip(c.clip));
        ASSERT_TRUE(project) << c.clip;
        const auto& clips = project.getValue().sequence.video[0].clips;
        ASSERT_EQ(clips.size(), c.kept ? 1u : 0u) << c.clip;
        if (!c.kept)
            continue;
        EXPECT_EQ(clips[0].start, c.start) << c.clip;
        EXPECT_EQ(clips[0].speed, c.speed) << c.clip;
        EXPECT_EQ(clips[0].in, c.in) << c.clip;
        EXPECT_EQ(clips[0].srcLen, c.srcLen) << c.clip;
        EXPECT_EQ(clips[0].hold, c.hold) << c.clip;
    }

    const std::pair<std::string, std::array<std::int64_t, 3>> settings[] = {
        {R"("audioRate":-1)", {48000, -1, -1}},
        {R"("audioRate":0,"in":-7,"out":-9)", {48000, -1, -1}},
        {R"("audioRate":10000000,"in":100,"out":50)", {48000, 100, -1}},
        {R"("audioRate":44100,"in":50,"out":100)", {44100, 50, 100}},
    };
    for (const auto& [keys, expected] : settings) {
        const auto project = projectFromJson(R"({"app":"Ardel","sequence":{"width":1920,"height":1080,"fps":25.0,)" +
                                             keys + R"(,"video":[{}],"audio":[{}]}})");
        ASSERT_TRUE(project) << keys;
        const Sequence& s = project.getValue().sequence;
        EXPECT_EQ((std::array<std::int64_t, 3>{s.audioRate, s.in, s.out}), expected) << keys;
    }
}

// Where a new object's initialiser and the file format disagree, a missing key reads as the
// format has it.
TEST(ProjectFile, MissingKeysReadAsTheFormatsDefaultsWhereANewObjectDiffers) {
    const Clip c = readClip(R"({"text":{},"shape":{}})");
    EXPECT_EQ(c.text.text, "");
    EXPECT_EQ(c.text.size, 0.0);
    EXPECT_EQ(c.text.colour, 0u);
    EXPECT_FALSE(c.text.bold);
    EXPECT_EQ(c.text.bgColour, 0u);
    EXPECT_EQ(c.text.shadowBlur, TextStyle().shadowBlur);  // agreeing ones come from the initialiser
    EXPECT_EQ(c.shape.w, 0.0);
    EXPECT_EQ(c.shape.h, 0.0);
    EXPECT_EQ(c.shape.corner, 0.0);
    EXPECT_FALSE(c.shape.filled);
    EXPECT_EQ(c.shape.fill, 0u);
    EXPECT_EQ(c.shape.strokeColour, 0u);
    const auto project = projectFromJson(R"({"app":"Ardel","sequence":{"width":8,"height":8,"fps":25.0,
        "video":[{}],"audio":[{}],"trackGroups":[{}]}})");
    ASSERT_TRUE(project) << project.getError().toStringView();
    EXPECT_EQ(project.getValue().sequence.trackGroups.at(0).colour, 0xff5b8defu);
    EXPECT_EQ(project.getValue().sequence.name, "");
}

TEST(ProjectFile, EffectsMatchByNameAndParametersByPosition) {
    const Clip c = readClip(R"({"effects":[
        {"type":"Vignette","on":false,"params":[{"v":7.5,"k":[[10,0.5],[11,0.5,7],[12,0.5,257],[13]]}]},
        {"type":"vignette"},
        {"type":"Opacity","params":[{"v":50.0},{"v":1.0},{"v":9.0},{"v":9.0}],"data":[0.1],"text":"x"}]})");
    ASSERT_EQ(c.effects.size(), 2u);
    const Effect& vignette = c.effects[0];
    EXPECT_EQ(vignette.type, EffectType::vignette);
    EXPECT_FALSE(vignette.on);
    EXPECT_EQ(vignette.params[VignetteParam::amount].value, 7.5);
    EXPECT_EQ(vignette.params[VignetteParam::amount].keys, (std::vector<Keyframe>{{10, 0.5, false, false, false},
                                                                                  {11, 0.5, true, true, true},
                                                                                  {12, 0.5, true, false, false},
                                                                                  {13, 0.0, false, false, false}}));
    EXPECT_EQ(vignette.params.size(), Effect::make(EffectType::vignette).params.size());
    EXPECT_EQ(vignette.params[VignetteParam::midpoint],
              Effect::make(EffectType::vignette).params[VignetteParam::midpoint]);  // not saved: default
    const Effect& opacity = c.effects[1];
    EXPECT_EQ(opacity.params.size(), 2u);  // saved parameters past the definition are ignored
    EXPECT_EQ(opacity.params[OpacityParam::blendMode].value, 1.0);
    EXPECT_EQ(opacity.data, std::vector<float>{0.1f});
    EXPECT_EQ(opacity.text, "x");
}

TEST(ProjectFile, KeysOutOfOrderOrOnOneFrameReadSortedOnePerFrame) {
    // A hand-made file: every reader of a parameter (interpolation, the lanes' binary search)
    // takes the keys as sorted with one per frame.
    const Clip c =
        readClip(R"({"effects":[{"type":"Opacity","params":[{"v":0,"k":[[20,2],[0,0],[10,9],[10,1],[5,0.5,1]]}]}]})");
    ASSERT_EQ(c.effects.size(), 1u);
    const Param& opacity = c.effects[0].params[OpacityParam::opacity];
    EXPECT_EQ(opacity.keys, (std::vector<Keyframe>{{0, 0.0, false, false, false},
                                                   {5, 0.5, true, false, false},
                                                   {10, 1.0, false, false, false},
                                                   {20, 2.0, false, false, false}}));
    EXPECT_DOUBLE_EQ(opacity.at(15), 1.5);
}

TEST(ProjectFile, SequenceAndProjectItemsAreReadLeniently) {
    auto project = projectFromJson(R"({"app":"Ardel",
        "media":[{"id":1,"kind":"audio"},{"id":2,"kind":"Image","fps":30.0},
                 {"id":3,"imageSequence":true,"sequenceFps":12.0,"fps":99.0},"x"],
        "sequence":{"width":1920,"height":1080,"fps":25.0,"colour":"HLG",
          "video":[{"id":3,"clips":[{"id":12,"start":50,"dur":10},{"id":-4,"dur":50},{"id":5,"start":50,"dur":20}]}],
          "audio":[{"id":9}]},
        "binItems":[[1,"A"],[1,"B"],[2]],
        "labels":[[12,9],[12],[13,8],[14,3],[14,5],[15,8,1]],
        "subclips":[{"id":999999,"media":1,"in":0.0,"out":1.0},{"id":1000000,"media":0,"in":0.0,"out":1.0},
                    {"id":1000001,"media":1,"in":2.0,"out":2.0},{"id":1000002,"media":1,"in":0.0,"out":1.0}],
        "interpretFps":[[1,0.0],[2,24.0],[3,1e400],[4]],
        "sourceMarks":[[1,-1.0,2.0],[2,1.0]]})");
    ASSERT_TRUE(project) << project.getError().toStringView();
    const ProjectData& p = project.getValue();
    ASSERT_EQ(p.media.size(), 4u);
    EXPECT_FALSE(p.media[0].hasVideo);  // audio media default to no pictures
    EXPECT_EQ(p.media[1].kind, MediaKind::video);
    EXPECT_TRUE(p.media[1].hasVideo);
    EXPECT_EQ(p.media[1].fps, 30.0);
    EXPECT_EQ(p.media[2].fps, 12.0);  // a picture sequence's rate is its own key
    EXPECT_EQ(p.media[3].id, 0);

    const Sequence& s = p.sequence;
    EXPECT_EQ(s.id, 1);
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.audioRate, 48000);
    EXPECT_EQ(s.in, -1);
    EXPECT_EQ(s.out, -1);
    EXPECT_EQ(s.colour, Sequence::Colour::sdr);
    EXPECT_TRUE(s.captionsVisible);
    EXPECT_TRUE(s.video[0].targeted);
    EXPECT_TRUE(s.video[0].syncLock);
    // Sorted by start, equal starts in file order; the later of two that overlap loses its head.
    ASSERT_EQ(s.video[0].clips.size(), 3u);
    EXPECT_EQ(s.video[0].clips[0].id, -4);
    EXPECT_EQ(s.video[0].clips[1].id, 12);
    EXPECT_EQ(s.video[0].clips[2].id, 5);
    EXPECT_EQ(s.video[0].clips[2].start, 60);
    EXPECT_EQ(s.video[0].clips[2].dur, 10);
    EXPECT_EQ(s.nextId, 13);  // missing, raised above the ids in use

    EXPECT_EQ(p.binItems, (std::map<std::int32_t, String>{{1, "B"}, {2, ""}}));
    EXPECT_EQ(p.items.labels, (std::map<std::int32_t, std::int32_t>{{13, 8}, {14, 5}}));
    ASSERT_EQ(p.items.subclips.size(), 1u);
    EXPECT_EQ(p.items.subclips[0].id, 1000002);
    EXPECT_EQ(p.items.interpretFps, (std::map<std::int32_t, double>{{2, 24.0}}));
    EXPECT_EQ(p.sourceMarks.size(), 1u);
    EXPECT_EQ(p.sourceMarks.at(1), std::make_pair(-1.0, 2.0));
}

TEST(ProjectFile, IdCounterIsRaisedAboveEveryIdInUse) {
    auto nextIdOf = [](const std::string& nextId) {
        auto p = projectFromJson(R"({"app":"Ardel","sequence":{"width":1920,"height":1080,"fps":25.0,)" + nextId +
                                 R"("video":[{"id":3,"clips":[{"id":12,"dur":1}]}],"audio":[{"id":20}]}})");
        return p ? p.getValue().sequence.nextId : -999;
    };
    EXPECT_EQ(nextIdOf(""), 21);
    EXPECT_EQ(nextIdOf(R"("nextId":0,)"), 21);
    EXPECT_EQ(nextIdOf(R"("nextId":12,)"), 21);
    EXPECT_EQ(nextIdOf(R"("nextId":40,)"), 40);  // a right counter stays
    auto empty = projectFromJson(
        R"({"app":"Ardel","sequence":{"width":1,"height":1,"fps":1.0,"nextId":-5,"video":[{}],"audio":[{}]}})");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.getValue().sequence.nextId, 1);

    // The other sequences too; and a clip made afterwards gets a fresh id.
    auto p = projectFromJson(R"({"app":"Ardel","sequence":{"width":1,"height":1,"fps":1.0,"video":[{}],"audio":[{}]},
        "sequences":[{"width":1,"height":1,"fps":1.0,"nextId":1,"video":[{"id":1,"clips":[{"id":2,"dur":1}]}],"audio":[{"id":3}]}]})");
    ASSERT_TRUE(p);
    Sequence other = p.getValue().sequences.at(0);
    EXPECT_EQ(makeClip(other, ClipKind::video).id, 4);
}

TEST(ProjectFile, RepeatedClipIdsAreMadeUnique) {
    // The edits find clips by id: of clips sharing one, the first keeps it and each later one
    // takes the counter's next; with the counter at the top, a repeat of the top id goes.
    auto idsOf = [](const std::string& nextId, const std::string& video, const std::string& audio) {
        auto p = projectFromJson(R"({"app":"Ardel","sequence":{"width":1,"height":1,"fps":25.0,)" + nextId +
                                 R"("video":[{"id":1,"clips":[)" + video + R"(]}],"audio":[{"id":2,"clips":[)" + audio +
                                 "]}]}}");
        std::vector<std::int32_t> ids;
        for (const auto* tracks : {&p.getValue().sequence.video, &p.getValue().sequence.audio})
            for (const Track& track : *tracks)
                for (const Clip& clip : track.clips)
                    ids.push_back(clip.id);
        ids.push_back(p.getValue().sequence.nextId);
        return ids;
    };
    using Ids = std::vector<std::int32_t>;
    EXPECT_EQ(idsOf("", R"({"id":7,"dur":5},{"id":7,"start":10,"dur":5},{"start":20,"dur":5})",
                    R"({"id":7,"dur":5},{"dur":5,"start":9})"),
              (Ids{7, 8, 0, 9, 10, 11}));
    EXPECT_EQ(idsOf("", R"({"id":2147483647,"dur":5},{"id":2147483647,"start":10,"dur":5})", R"({"id":3,"dur":5})"),
              (Ids{2147483647, 3, 2147483647}));
    // Ids that differ stay as they are.
    EXPECT_EQ(idsOf(R"("nextId":30,)", R"({"id":5,"dur":5},{"id":9,"start":10,"dur":5})", R"({"id":4,"dur":5})"),
              (Ids{5, 9, 4, 30}));
}

TEST(ProjectFile, WrittenValuesReadBackExceptStylesOfOtherKinds) {
    ProjectData p = test::fullProject();
    Clip& video = p.sequence.video[0].clips[0];
    video.text.text = "not a title";
    video.shape.w = 1.0;
    auto back = projectFromJson(projectToJson(p));
    ASSERT_TRUE(back);
    const Clip& read = back.getValue().sequence.video[0].clips[0];
    EXPECT_EQ(read.text, TextStyle{});
    EXPECT_EQ(read.shape, ShapeStyle{});
    video.text = {};
    video.shape = {};
    EXPECT_EQ(back.getValue(), p);
}

TEST(ProjectFile, FingerprintsAreTheCompactObjectsOfTheFile) {
    const ProjectData p = test::fullProject();
    const Clip& clip = p.sequence.video[0].clips[0];
    const String fingerprint = clipFingerprint(clip);
    EXPECT_FALSE(fingerprint.contains("\n"));
    EXPECT_TRUE(fingerprint.contains(R"(\n)"));  // the clip's name holds a line feed
    EXPECT_FALSE(fingerprint.contains(": "));

    const morvel::Var file = morvel::JSON::fromString(projectToJson(p).toStringView());
    EXPECT_EQ(morvel::JSON::fromString(fingerprint.toStringView()), file["sequence"]["video"][0]["clips"][0]);
    EXPECT_EQ(morvel::JSON::fromString(sequenceFingerprint(p.sequences[0]).toStringView()), file["sequences"][0]);
    EXPECT_EQ(morvel::JSON::toString(file["sequence"]), sequenceFingerprint(p.sequence));

    Clip copy = clip;
    EXPECT_EQ(clipFingerprint(copy), fingerprint);
    copy.id += 1;
    EXPECT_NE(clipFingerprint(copy), fingerprint);
    copy = clip;
    copy.start += 1;
    EXPECT_NE(clipFingerprint(copy), fingerprint);
}

}  // namespace
}  // namespace ardel
