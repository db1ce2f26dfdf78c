/*
 * Makes sound files by running sox, imports them into an editor's media pool, lays them on audio
 * tracks as clips and reads loudness out of ffmpeg's printed text. The id that importDecoded
 * returns is what placeSound takes as its media, so the import comes first.
 */
#include "tests/app/editor/SoundTestSupport.h"

#include <chrono>
#include <cmath>
#include <regex>

#include "app/model/values/ClipFactory.h"
#include "framework/system/MessageLoop.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::editor {

bool sox(const std::vector<std::string>& args) {
    // With -R sox seeds its random numbers, dither included, the same way on each run, so a file
    // comes out repeatable.
    std::vector<std::string> command{"sox", "-R"};
    command.insert(command.end(), args.begin(), args.end());
    return run(command).exitCode == 0;
}

std::int32_t importDecoded(Editor& editor, const std::filesystem::path& file) {
    morvel::String error;
    const std::int32_t id = editor.mediaPool.importFile(morvel::String(file.string()), error);
    // An id of 0 skips the wait. Running out of patience also gives 0, though the item then stays
    // in the pool.
    if (id == 0 || !pumpUntil([&] { return !editor.mediaPool.audioPending(id); }))
        return 0;
    return id;
}

std::int32_t placeSound(Editor& editor, int track, std::int32_t media, std::int64_t start, std::int64_t dur,
                        AudioRole role) {
    Sequence& s = editor.sequence;
    Clip clip = makeClip(s, ClipKind::audio);
    clip.media = media;
    clip.name = "Sound";
    clip.start = start;
    clip.dur = dur;
    const auto info = editor.mediaPool.info(media);
    clip.srcLen = info ? info->duration : 0.0;
    clip.audioType = role;
    const std::int32_t id = clip.id;
    Track& target = s.audio[std::size_t(track)];
    // The id was copied before this move; sorting afterwards restores the track's clip order.
    target.clips.push_back(std::move(clip));
    target.sortClips();
    editor.rebuildMix();
    return id;
}

double ffmpegLoudness(const std::filesystem::path& file) {
    const auto result = run(
        {"ffmpeg", "-nostdin", "-nostats", "-hide_banner", "-i", file.string(), "-af", "ebur128", "-f", "null", "-"},
        {}, true);
    // The summary at the end: "Integrated loudness:" then "I:  -23.0 LUFS".
    static const std::regex integrated(R"(I:\s+(-?[0-9.]+|-inf) LUFS)");
    // The filter also prints running values, so each match overwrites the last and the summary's
    // remains.
    double value = std::nan("");
    for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), integrated);
         it != std::sregex_iterator(); ++it)
        value = (*it)[1] == "-inf" ? -INFINITY : std::stod((*it)[1]);
    return value;
}

}  // namespace ardel::test::editor
