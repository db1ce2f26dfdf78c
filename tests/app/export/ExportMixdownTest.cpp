// The export's sound: the mix of a range written as 24-bit stereo WAV (checked by ffprobe,
// and by soundfile against the source), the loudness gain with its ceiling (re-measured by
// ffmpeg's ebur128 filter, libebur128 beside our meter), blocks and progress, and the cases
// that end without a file or with a clear error.
#include <ebur128.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "app/audio/dsp/LoudnessMeter.h"
#include "app/export/ExportJob.h"
#include "framework/audioformats/AudioFormatManager.h"
#include "framework/audioformats/AudioFormatReader.h"
#include "tests/app/export/ExportTestSupport.h"

namespace ardel {
namespace {

using test::exporting::importMedia;
using test::exporting::makeTone;
using test::exporting::probe;
using test::exporting::sequenceWith;

struct Decoded {
    double rate = 0;
    std::vector<float> left, right;
};

Decoded decode(const std::string& path) {
    morvel::AudioFormatManager manager;
    manager.registerBasicFormats();
    auto reader = manager.createReaderFor(std::filesystem::path(path));
    Decoded d;
    if (reader.failed()) {
        ADD_FAILURE() << reader.getError().toStdString();
        return d;
    }
    auto& r = *reader.getValue();
    d.rate = r.sampleRate;
    d.left.resize(r.lengthInSamples);
    d.right.resize(r.lengthInSamples);
    float* channels[2] = {d.left.data(), d.right.data()};
    r.read(channels, 2, 0, d.left.size());
    return d;
}

float peakOf(const std::vector<float>& samples) {
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    return peak;
}

// ffmpeg's integrated loudness of a file.
double ffmpegLufs(const std::string& path) {
    const auto out =
        test::run({"ffmpeg", "-hide_banner", "-nostats", "-i", path, "-af", "ebur128", "-f", "null", "-"}, {}, true);
    const auto summary = out.output.rfind("Integrated loudness:");
    const auto at = out.output.find("I:", summary);
    return at == std::string::npos ? NAN : std::stod(out.output.substr(at + 2));
}

struct Fixture {
    test::TempDir dir;
    MediaPool pool;
};

TEST(ExportMixdown, WritesTheRangeAs24BitStereo) {
    Fixture f;
    const std::int32_t tone = importMedia(f.pool, makeTone(f.dir, "tone.wav", 2.0, 0.25));
    const Sequence s = sequenceWith(320, 180, 25, tone, 0, 50);
    const std::string out = (f.dir / "mix.wav").string();
    std::vector<double> progress;
    // Frames 5 … 30 at 25 fps: 0.2 s to 1.2 s, 48000 samples.
    const auto text = ExportJob::mixdownToWav(
        s, f.pool, 5, 30, morvel::String(out), nullptr, nullptr, [&](double p) { progress.push_back(p); }, 0, -1);
    EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    EXPECT_EQ(probe(out, "stream=codec_name,channels,sample_rate,duration_ts", "a:0"),
              "codec_name=pcm_s24le\nsample_rate=48000\nchannels=2\nduration_ts=48000\n");
    ASSERT_EQ(progress.size(), 12u);  // ⌈48000 / 4096⌉ blocks
    EXPECT_EQ(progress[0], 0.0);
    EXPECT_EQ(progress[11], 11 * 4096 / 48000.0);

    // Sample for sample the source from 0.2 s, to 24-bit precision.
    const auto check = test::runPython(
        "import sys,soundfile as f,numpy as n; a,_=f.read(sys.argv[1]); b,_=f.read(sys.argv[2]);"
        " print(len(a), n.abs(a-b[9600:9600+48000]).max()<4e-7)",
        {out, f.dir.path().string() + "/tone.wav"});
    EXPECT_EQ(check.output, "48000 True\n");
}

TEST(ExportMixdown, LoudnessGainFollowsTargetAndCeiling) {
    Fixture f;
    const std::int32_t quiet = importMedia(f.pool, makeTone(f.dir, "quiet.wav", 3.0, 0.05));
    const std::int32_t loud = importMedia(f.pool, makeTone(f.dir, "loud.wav", 3.0, 0.7));
    struct Case {
        std::int32_t media;
        double target, ceiling;
    };
    // Quiet raised to the target; loud raised only to the ceiling; loud lowered; silence at 1.
    const Case cases[] = {{quiet, -14, -1}, {loud, -5, -6}, {loud, -30, -1}, {0, -14, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("media {} target {}", c.media, c.target));
        const Sequence s = sequenceWith(320, 180, 25, c.media, 0, 75);
        const auto measured = ExportJob::measureMix(s, f.pool, 0, 75, nullptr, nullptr);
        const std::string plain = (f.dir / "plain.wav").string(), normal = (f.dir / "normal.wav").string();
        ASSERT_TRUE(
            ExportJob::mixdownToWav(s, f.pool, 0, 75, morvel::String(plain), nullptr, nullptr, {}, 0, -1).isEmpty());
        ASSERT_TRUE(
            ExportJob::mixdownToWav(s, f.pool, 0, 75, morvel::String(normal), nullptr, nullptr, {}, c.target, c.ceiling)
                .isEmpty());
        const Decoded a = decode(plain), b = decode(normal);
        if (c.media == 0) {
            EXPECT_LE(measured.integrated, -70);
            EXPECT_EQ(peakOf(b.left), 0.0f);
            continue;
        }
        const double gainDb = std::min(c.target - measured.integrated, c.ceiling - measured.truePeak);
        EXPECT_NEAR(peakOf(b.left) / peakOf(a.left), std::pow(10.0, gainDb / 20), 1e-4);
        const auto after = dsp::measureLoudness(b.left.data(), b.right.data(), std::int64_t(b.left.size()), b.rate);
        EXPECT_LE(after.truePeak, c.ceiling + 0.01);
        if (c.target - measured.integrated <= c.ceiling - measured.truePeak) {
            // The ceiling did not bind: the file is at the target by an independent meter.
            EXPECT_NEAR(ffmpegLufs(normal), c.target, 0.1);
        }
        ebur128_state* st = ebur128_init(2, unsigned(b.rate), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        std::vector<float> interleaved;
        for (std::size_t i = 0; i < b.left.size(); ++i)
            interleaved.insert(interleaved.end(), {b.left[i], b.right[i]});
        ebur128_add_frames_float(st, interleaved.data(), b.left.size());
        double reference = 0, peak = 0;
        ebur128_loudness_global(st, &reference);
        ebur128_true_peak(st, 0, &peak);
        ebur128_destroy(&st);
        std::printf("target %.1f ceiling %.1f: ours %.3f LUFS %.3f dBTP, libebur128 %.3f LUFS %.3f dBTP\n", c.target,
                    c.ceiling, after.integrated, after.truePeak, reference, 20 * std::log10(peak));
    }
}

// libebur128's and ffmpeg's true peaks (dBTP) of a file; ffmpeg's from its summary, to the
// tenth of a dB it prints.
std::pair<double, double> referencePeaks(const std::string& path) {
    const Decoded d = decode(path);
    ebur128_state* st = ebur128_init(2, unsigned(d.rate), EBUR128_MODE_TRUE_PEAK);
    std::vector<float> interleaved;
    for (std::size_t i = 0; i < d.left.size(); ++i)
        interleaved.insert(interleaved.end(), {d.left[i], d.right[i]});
    ebur128_add_frames_float(st, interleaved.data(), d.left.size());
    double left = 0, right = 0;
    ebur128_true_peak(st, 0, &left);
    ebur128_true_peak(st, 1, &right);
    ebur128_destroy(&st);
    const auto out = test::run(
        {"ffmpeg", "-hide_banner", "-nostats", "-i", path, "-af", "ebur128=peak=true", "-f", "null", "-"}, {}, true);
    const auto at = out.output.find("Peak:", out.output.rfind("True peak:"));
    return {20 * std::log10(std::max(left, right)),
            at == std::string::npos ? NAN : std::stod(out.output.substr(at + 5))};
}

// Loud material normalised under a -1 dBTP ceiling: the written file's true peak is at the
// ceiling by the Recommendation's meter, and libebur128's filter and ffmpeg's resampler read it
// there too, within what they read apart from it on the source.
TEST(ExportMixdown, TheCeilingHoldsBetweenSamples) {
    Fixture f;
    // A target above all of them, so that the ceiling sets every gain.
    const double target = 3.0, ceiling = -1.0;
    for (const char* name : {"quarter45", "noise16k", "clicks", "music", "clipped"}) {
        SCOPED_TRACE(name);
        const std::string raw = (f.dir / (std::string(name) + ".f32")).string();
        const std::string source = (f.dir / (std::string(name) + ".wav")).string();
        ASSERT_EQ(test::runPythonScript("app/audio/loudness_signals.py", {name, "48000", raw}).exitCode, 0);
        ASSERT_EQ(test::runPython("import sys, numpy as n, soundfile as f; f.write(sys.argv[2], n.fromfile(sys.argv[1],"
                                  " '<f4').reshape(-1, 2), 48000, subtype='FLOAT')",
                                  {raw, source})
                      .exitCode,
                  0);
        const Sequence s = sequenceWith(320, 180, 25, importMedia(f.pool, source), 0, 150);
        const auto measured = ExportJob::measureMix(s, f.pool, 0, 150, nullptr, nullptr);
        ASSERT_GT(target - measured.integrated, ceiling - measured.truePeak);
        const std::string out = (f.dir / (std::string(name) + "_mix.wav")).string();
        ASSERT_TRUE(
            ExportJob::mixdownToWav(s, f.pool, 0, 150, morvel::String(out), nullptr, nullptr, {}, target, ceiling)
                .isEmpty());
        const Decoded d = decode(out);
        const auto ours = dsp::measureLoudness(d.left.data(), d.right.data(), std::int64_t(d.left.size()), d.rate);
        const auto [libebur128, ffmpeg] = referencePeaks(out);
        const auto [libebur128Source, ffmpegSource] = referencePeaks(source);
        std::printf(
            "%-9s source %.3f dBTP (libebur128 %.3f, ffmpeg %.1f); written %.3f dBTP (libebur128 %.3f, ffmpeg "
            "%.1f)\n",
            name, measured.truePeak, libebur128Source, ffmpegSource, ours.truePeak, libebur128, ffmpeg);
        EXPECT_LE(ours.truePeak, ceiling + 0.001);
        EXPECT_NEAR(ours.truePeak, ceiling, 0.01);
        EXPECT_NEAR(libebur128, ours.truePeak, 0.1);
        EXPECT_LE(libebur128, ceiling + std::max(0.0, libebur128Source - measured.truePeak) + 0.001);
        EXPECT_LE(ffmpeg, ceiling + std::max(0.0, ffmpegSource - measured.truePeak) + 0.1);
    }
}

// A 44.1 kHz tone in a 48 kHz mix: the written file holds the tone at its level, and no image
// or alias above -100 dB, as sox's `rate -v` converts it (judged by numpy against the analytic
// tone).
TEST(ExportMixdown, RatesConvertWithoutImages) {
    Fixture f;
    for (const double frequency : {5000.0, 10000.0, 15000.0, 20000.0}) {
        SCOPED_TRACE(frequency);
        const std::string source = makeTone(f.dir, fmt::format("tone{}.wav", frequency), 3.0, 0.5, 44100, frequency);
        const Sequence s = sequenceWith(320, 180, 25, importMedia(f.pool, source), 0, 75);
        ASSERT_EQ(s.audioRate, 48000);
        const std::string out = (f.dir / "converted.wav").string();
        ASSERT_TRUE(
            ExportJob::mixdownToWav(s, f.pool, 0, 75, morvel::String(out), nullptr, nullptr, {}, 0, -1).isEmpty());
        const auto judged = test::runPythonScript("app/export/rate_conversion_check.py",
                                                  {out, source, fmt::format("{}", frequency), "0.5"});
        ASSERT_EQ(judged.exitCode, 0) << judged.output;
        double gain = 0, spur = 0, soxGain = 0, soxSpur = 0;
        ASSERT_EQ(std::sscanf(judged.output.c_str(), "%lf %lf %lf %lf", &gain, &spur, &soxGain, &soxSpur), 4)
            << judged.output;
        std::printf("%5.0f Hz: gain %+.4f dB, largest other component %.1f dB (sox -v: %+.4f dB, %.1f dB)\n", frequency,
                    gain, spur, soxGain, soxSpur);
        EXPECT_LE(std::abs(gain), 0.1);
        EXPECT_LE(spur, -100.0);
        EXPECT_NEAR(gain, soxGain, 0.1);
        EXPECT_LE(soxSpur, -100.0);  // the judge's own reference reaches it
    }
}

TEST(ExportMixdown, WithoutTargetSamplesAreOnlyClamped) {
    Fixture f;
    const std::int32_t tone = importMedia(f.pool, makeTone(f.dir, "tone.wav", 1.0, 0.6));
    Sequence s = sequenceWith(320, 180, 25, tone, 0, 25);
    s.master = 12;  // four times the level: beyond full scale
    const std::string out = (f.dir / "clamped.wav").string();
    ASSERT_TRUE(ExportJob::mixdownToWav(s, f.pool, 0, 25, morvel::String(out), nullptr, nullptr, {}, 0, -1).isEmpty());
    const Decoded d = decode(out);
    EXPECT_NEAR(peakOf(d.left), 1.0f, 1e-6);
    EXPECT_NEAR(peakOf(d.right), 1.0f, 1e-6);  // 0.3 × 4 as well
}

TEST(ExportMixdown, RangesBlocksAndRates) {
    Fixture f;
    const std::int32_t tone = importMedia(f.pool, makeTone(f.dir, "tone.wav", 2.0, 0.25, 4097));
    // One frame a second at 4097 Hz: a block of 4096 and one of 1.
    Sequence s = sequenceWith(64, 36, 1, tone, 0, 2);
    s.audioRate = 4097;
    std::vector<double> progress;
    const std::string out = (f.dir / "blocks.wav").string();
    ASSERT_TRUE(
        ExportJob::mixdownToWav(
            s, f.pool, 0, 1, morvel::String(out), nullptr, nullptr, [&](double p) { progress.push_back(p); }, 0, -1)
            .isEmpty());
    EXPECT_EQ(progress, (std::vector<double>{0.0, 4096.0 / 4097.0}));
    EXPECT_EQ(probe(out, "stream=duration_ts", "a:0"), "duration_ts=4097\n");

    // out ≤ in: a valid file of no samples.
    const std::string empty = (f.dir / "empty.wav").string();
    ASSERT_TRUE(
        ExportJob::mixdownToWav(s, f.pool, 1, 1, morvel::String(empty), nullptr, nullptr, {}, -14, -1).isEmpty());
    EXPECT_EQ(test::runPython("import wave,sys; w=wave.open(sys.argv[1]); print(w.getnframes(), w.getnchannels(),"
                              " w.getsampwidth())",
                              {empty})
                  .output,
              "0 2 3\n");
    EXPECT_LE(ExportJob::measureMix(s, f.pool, 1, 0, nullptr, nullptr).integrated, -70);

    // A rate that project files do not check: an error, and silence measured.
    for (const int rate : {0, -48000}) {
        s.audioRate = rate;
        const std::string bad = (f.dir / "bad.wav").string();
        const auto text = ExportJob::mixdownToWav(s, f.pool, 0, 1, morvel::String(bad), nullptr, nullptr, {}, -14, -1);
        EXPECT_TRUE(text.startsWith("Could not write WAV: ")) << text.toStdString();
        EXPECT_FALSE(std::filesystem::exists(bad));
        const auto silent = ExportJob::measureMix(s, f.pool, 0, 1, nullptr, nullptr);
        EXPECT_EQ(silent.integrated, -70);
        EXPECT_EQ(silent.truePeak, -100);
    }
    EXPECT_EQ(test::filesIn(f.dir.path()).size(), 3u);  // tone, blocks, empty: nothing else left
}

TEST(ExportMixdown, CancelAndFailureKeepThePreviousFile) {
    Fixture f;
    const std::int32_t tone = importMedia(f.pool, makeTone(f.dir, "tone.wav", 4.0, 0.25));
    const Sequence s = sequenceWith(64, 36, 25, tone, 0, 100);
    const std::string out = (f.dir / "out.wav").string();
    test::writeFile(out, "previous");
    ::chmod(out.c_str(), 0640);

    // Stopped after the first block: the previous file as it was, with its mode, and no sibling.
    std::atomic<bool> cancel{false};
    auto text = ExportJob::mixdownToWav(
        s, f.pool, 0, 100, morvel::String(out), nullptr, &cancel, [&](double) { cancel = true; }, 0, -1);
    EXPECT_EQ(text, morvel::String("cancelled"));
    EXPECT_EQ(test::readFile(out), "previous");
    struct stat status {};
    ASSERT_EQ(::stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(test::filesIn(f.dir.path()).size(), 2u);
    // Stopped while measuring: nothing written.
    test::writeFile(out, "previous");
    text = ExportJob::mixdownToWav(s, f.pool, 0, 100, morvel::String(out), nullptr, &cancel, {}, -14, -1);
    EXPECT_EQ(text, morvel::String("cancelled"));
    EXPECT_EQ(test::readFile(out), "previous");

    // A write that fails: the error, the previous file as it was, no sibling left behind.
    {
        const test::exporting::FileSizeLimit limit(100000);
        text = ExportJob::mixdownToWav(s, f.pool, 0, 100, morvel::String(out), nullptr, nullptr, {}, 0, -1);
    }
    EXPECT_EQ(text, morvel::String("WAV write error"));
    EXPECT_EQ(test::readFile(out), "previous");
    EXPECT_EQ(test::filesIn(f.dir.path()).size(), 2u);
    // A folder that is not there.
    text = ExportJob::mixdownToWav(s, f.pool, 0, 100, morvel::String((f.dir / "no" / "x.wav").string()), nullptr,
                                   nullptr, {}, 0, -1);
    EXPECT_TRUE(text.startsWith("Could not write WAV: ")) << text.toStdString();
}

}  // namespace
}  // namespace ardel
