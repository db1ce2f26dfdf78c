// An export started while a clip's sound is still being decoded: it waits for the decode,
// saying so in its progress, and the file has the sound (ffmpeg's volumedetect judges it); a
// clip whose sound cannot be had fails the export by name and leaves no file. The decode is
// held by a gate that the export's own "waiting" report opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <regex>

#include "app/export/ExportJob.h"
#include "tests/app/export/ExportTestSupport.h"

namespace ardel {
namespace {

using test::exporting::makeTone;
using test::exporting::pumpUntil;
using test::exporting::sequenceWith;

// Holds every decode of the pool until released; released at the latest when it goes, so that
// the pool's decode worker can always finish.
class DecodeGate {
public:
    ~DecodeGate() { release(); }
    void release() {
        if (!released_.exchange(true))
            open_.set_value();
    }
    void waitOpen() const { opened_.wait(); }

private:
    std::promise<void> open_;
    std::shared_future<void> opened_ = open_.get_future().share();
    std::atomic<bool> released_{false};
};

struct Fixture {
    test::TempDir dir;
    MediaPool pool;
    DecodeGate gate;  // after the pool: released before the pool waits for its workers
    ExportJob job{pool};
};

// The mean volume ffmpeg measures in the file's first audio stream, in dB.
double meanVolume(const std::string& path) {
    const auto out = test::run(
        {"ffmpeg", "-hide_banner", "-nostats", "-i", path, "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"},
        {}, true);
    std::smatch found;
    if (!std::regex_search(out.output, found, std::regex("mean_volume: (-?[0-9.]+) dB")))
        return -1000;
    return std::stod(found[1]);
}

struct ExportRunSeen {
    std::string text;
    std::vector<std::string> progress;
    bool done = false;
};

// Exports the clip "Tone" of a freshly imported, still held tone; the gate opens once the
// export says it waits for that clip (`whileHeld` runs just before, on the decode worker).
ExportRunSeen exportWhileDecoding(Fixture& f, int format, const std::string& output,
                                  const std::function<void(const std::string&)>& whileHeld = {}) {
    const std::string tone = makeTone(f.dir, "tone.wav", 2.0, 0.25);
    f.pool.beforeDecode = [&f, tone, whileHeld](std::int32_t) {
        f.gate.waitOpen();
        if (whileHeld)
            whileHeld(tone);
    };
    morvel::String error;
    const std::int32_t id = f.pool.importFile(morvel::String(tone), error);
    EXPECT_GT(id, 0) << error.toStdString();
    EXPECT_TRUE(f.pool.audioPending(id));

    Sequence s = sequenceWith(64, 36, 25, id, 0, 50);
    s.audio[0].clips[0].name = "Tone";
    ExportSettings settings;
    settings.path = morvel::String((f.dir / output).string());
    settings.format = format;
    settings.in = 0;
    settings.out = 50;
    settings.width = 64;
    settings.height = 36;
    settings.useGpu = false;
    auto run = std::make_shared<ExportRunSeen>();
    f.job.start(
        s, {}, settings,
        [run, &f](double, const morvel::String& text) {
            run->progress.push_back(text.toStdString());
            if (text == morvel::String("Waiting for the sound of 'Tone' to be decoded..."))
                f.gate.release();
        },
        [run](const morvel::String& text) {
            run->text = text.toStdString();
            run->done = true;
        });
    EXPECT_TRUE(pumpUntil([&] { return run->done; }));
    return *run;
}

TEST(ExportSoundWait, AnExportRightAfterTheImportHasTheSound) {
    for (const int format : {ExportSettings::audioWav, ExportSettings::h264Mp4}) {
        SCOPED_TRACE(format);
        Fixture f;
        const std::string name = format == ExportSettings::audioWav ? "out.wav" : "out.mp4";
        const ExportRunSeen run = exportWhileDecoding(f, format, name);
        EXPECT_EQ(run.text, "");
        EXPECT_NE(
            std::find(run.progress.begin(), run.progress.end(), "Waiting for the sound of 'Tone' to be decoded..."),
            run.progress.end());
        // The tone's left channel peaks at 0.25, the right at half of it: about -15 dB on average;
        // a silent mix measures -91 dB.
        EXPECT_GT(meanVolume((f.dir / name).string()), -25.0);
    }
}

TEST(ExportSoundWait, AClipWhoseSoundCannotBeHadFailsTheExport) {
    for (const int format : {ExportSettings::audioWav, ExportSettings::h264Mp4}) {
        SCOPED_TRACE(format);
        Fixture f;
        const std::string name = format == ExportSettings::audioWav ? "out.wav" : "out.mp4";
        // The file goes away while its decode is held: the decode finds nothing.
        const ExportRunSeen run =
            exportWhileDecoding(f, format, name, [](const std::string& tone) { std::filesystem::remove(tone); });
        EXPECT_EQ(run.text, "Could not read the sound of clip 'Tone'");
        EXPECT_FALSE(std::filesystem::exists(f.dir / name));
    }
}

}  // namespace
}  // namespace ardel
