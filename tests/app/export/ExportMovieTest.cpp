// Movies as ffprobe sees them, format by format and on SDR, HLG and PQ sequences, and their
// frames against the compositor's own: by ffmpeg's PSNR, and exactly (ffmpeg's framemd5)
// against the writer fed by the compositor one frame after the other.
#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <vector>

#include <fmt/format.h>

#include "app/export/ExportJob.h"
#include "app/render/AnyCompositor.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "framework/video/RenderedMovieWriter.h"
#include "tests/app/export/ExportTestSupport.h"

namespace ardel {
namespace {

using test::exporting::exportAndWait;
using test::exporting::importMedia;
using test::exporting::makeMovie;
using test::exporting::makeTone;
using test::exporting::probe;
using test::exporting::sequenceWith;

// Exports ten frames of generated 128x72 media through ExportJob and judges the written movies
// from outside, with ffprobe and ffmpeg. Each test builds its own Fixture, puts imported media
// into a sequence, takes settings for frames 3 to 12 and waits in exportAndWait until the job
// ends; an empty error text is required before the file is looked at. Two tests also render the
// same sequence frames with an AnyCompositor over the same pool: one saves them as reference
// pictures for psnr, the other feeds them to a second encode whose decoded frames must equal the
// export's.
struct Fixture {
    test::TempDir dir;
    MediaPool pool;
    ExportJob job{pool};
    // Members are initialised in the order they are declared, so the directory and the pool must
    // stand above the two imports that use them.
    std::int32_t movie = importMedia(pool, makeMovie(dir, "src.mp4", 1.0, 128, 72, 25));
    std::int32_t tone = importMedia(pool, makeTone(dir, "tone.wav", 1.0, 0.25));

    ExportSettings settings(const std::string& name, int format) const {
        ExportSettings s;
        s.path = morvel::String((dir / name).string());
        s.format = format;
        // The out point is exclusive: 13 - 3 = 10 frames. Starting at 3 instead of 0 lets the
        // comparisons below notice an export that ignores the in point.
        s.in = 3;
        s.out = 13;
        s.width = 128;
        s.height = 72;
        s.useGpu = false;
        return s;
    }
};

TEST(ExportMovie, FormatsAndColourAsFfprobeSeesThem) {
    Fixture f;
    // One row is a format number and the sequence's colour, followed by the exact text ffprobe
    // must print for the resulting file.
    struct Case {
        int format;
        Sequence::Colour colour;
        bool highPrecision;
        const char* brand;  // mp4 "isom", QuickTime "qt  "
        const char* video;  // stream entries
    };
    // clang-format off
    const Case cases[] = {
        {0, Sequence::Colour::sdr, false, "isom", "codec_name=h264\nprofile=High\ncodec_tag_string=avc1\npix_fmt=yuv420p\ncolor_transfer=bt709\ncolor_primaries=bt709\n"},
        {1, Sequence::Colour::sdr, false, "qt  ", "codec_name=h264\nprofile=High\ncodec_tag_string=avc1\npix_fmt=yuv420p\ncolor_transfer=bt709\ncolor_primaries=bt709\n"},
        {2, Sequence::Colour::sdr, false, "isom", "codec_name=hevc\nprofile=Main\ncodec_tag_string=hvc1\npix_fmt=yuv420p\ncolor_transfer=bt709\ncolor_primaries=bt709\n"},
        {3, Sequence::Colour::sdr, false, "qt  ", "codec_name=prores\nprofile=Standard\ncodec_tag_string=apcn\npix_fmt=yuv422p10le\ncolor_transfer=bt709\ncolor_primaries=bt709\n"},
        {4, Sequence::Colour::sdr, true,  "qt  ", "codec_name=prores\nprofile=4444\ncodec_tag_string=ap4h\npix_fmt=yuva444p12le\ncolor_transfer=bt709\ncolor_primaries=bt709\n"},
        {5, Sequence::Colour::sdr, false, "qt  ", "codec_name=hevc\nprofile=Main 10\ncodec_tag_string=hvc1\npix_fmt=yuv420p10le\ncolor_transfer=bt709\ncolor_primaries=bt709\n"},
        // An HDR sequence as H.264 is written as 10-bit HEVC in the chosen container.
        {0, Sequence::Colour::hlg, false, "isom", "codec_name=hevc\nprofile=Main 10\ncodec_tag_string=hvc1\npix_fmt=yuv420p10le\ncolor_transfer=arib-std-b67\ncolor_primaries=bt2020\n"},
        {5, Sequence::Colour::pq,  false, "qt  ", "codec_name=hevc\nprofile=Main 10\ncodec_tag_string=hvc1\npix_fmt=yuv420p10le\ncolor_transfer=smpte2084\ncolor_primaries=bt2020\n"},
        {3, Sequence::Colour::hlg, false, "qt  ", "codec_name=prores\nprofile=Standard\ncodec_tag_string=apcn\npix_fmt=yuv422p10le\ncolor_transfer=arib-std-b67\ncolor_primaries=bt2020\n"},
    };
    // clang-format on
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("format {} colour {}", c.format, int(c.colour)));
        Sequence s = sequenceWith(128, 72, 25, f.tone, f.movie, 25);
        s.colour = c.colour;
        s.highPrecision = c.highPrecision;
        // The running number keeps the names apart where a format comes twice: format 0 is written
        // as m0.mp4 in SDR and as m6.mp4 in HLG.
        const std::string name = fmt::format("m{}.{}", n++, exportFormatExtension(c.format));
        ExportSettings settings = f.settings(name, c.format);
        settings.audioBitrate = 128000;
        // ASSERT leaves the whole test at the first failed export, since probing a missing or
        // partial file would only add noise.
        ASSERT_EQ(exportAndWait(f.job, s, settings).text, "");
        const std::string path = (f.dir / name).string();
        EXPECT_EQ(probe(path, "stream=codec_name,profile,codec_tag_string,pix_fmt,color_transfer,color_primaries"),
                  c.video);
        EXPECT_EQ(probe(path, "format_tags=major_brand"), fmt::format("TAG:major_brand={}\n", c.brand));
        // With -count_frames ffprobe decodes the stream and counts what comes out, so the 10 does
        // not rest on the container's header. It prints the entries in its own order:
        // nb_read_frames is asked for first and comes last.
        EXPECT_EQ(test::run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                             "stream=nb_read_frames,width,height", "-of", "default=noprint_wrappers=1", path})
                      .output,
                  "width=128\nheight=72\nnb_read_frames=10\n");
        // The sound is the same for all rows, so AAC in stereo is expected beside ProRes too.
        EXPECT_EQ(probe(path, "stream=codec_name,channels", "a:0"), "codec_name=aac\nchannels=2\n");
    }
}

TEST(ExportMovie, OddSizesBecomeEven) {
    Fixture f;
    const Sequence s = sequenceWith(128, 72, 25, 0, f.movie, 25);
    ExportSettings settings = f.settings("odd.mp4", ExportSettings::h264Mp4);
    settings.audio = false;
    // Both sides are rounded up, 127 to 128 and 71 to 72, because 4:2:0 chroma covers blocks of
    // two by two pixels.
    settings.width = 127;
    settings.height = 71;
    ASSERT_EQ(exportAndWait(f.job, s, settings).text, "");
    EXPECT_EQ(probe((f.dir / "odd.mp4").string(), "stream=width,height"), "width=128\nheight=72\n");
}

// ffmpeg's average PSNR of the movie against the numbered pictures, both as 8-bit RGB.
double psnr(const std::string& movie, const std::string& pictures) {
    // The movie is converted from limited-range BT.709 to planar RGB before the comparison;
    // another matrix or range would shift the colours and lower the result. The summary is an
    // info-level log message, so this call cannot use "-v error" as the others do.
    const auto out =
        test::run({"ffmpeg", "-hide_banner", "-nostats", "-i", movie, "-framerate", "25", "-i", pictures, "-lavfi",
                   "[0:v]scale=in_color_matrix=bt709:in_range=tv,format=gbrp[a];[1:v]format=gbrp[b];[a][b]psnr", "-f",
                   "null", "-"},
                  {}, true);
    // The number starts 8 characters on, right after "average:", and stod stops at the space
    // behind it. Without a summary the result is 0.0, which fails both limits below.
    const auto at = out.output.find("average:");
    return at == std::string::npos ? 0.0 : std::stod(out.output.substr(at + 8));
}

TEST(ExportMovie, FramesMatchTheCompositor) {
    Fixture f;
    // Smooth pictures, as camera footage is: chroma subsampling alone would cost dBs on the
    // test pattern's one-pixel colour edges.
    const std::int32_t smooth = importMedia(f.pool, makeMovie(f.dir, "smooth.mp4", 1.0, 128, 72, 25, "gradients"));
    const Sequence s = sequenceWith(128, 72, 25, 0, smooth, 25);
    AnyCompositor reference(f.pool, false);
    // Sequence frame 3 becomes ref_00001.png and frame 12 ref_00010.png, so the pictures pair up
    // with the export's frames from its first one on.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(
            morvel::ImageFileFormat::saveTo(reference.render(s, 3 + i, 128, 72, 257),
                                            morvel::File((f.dir / fmt::format("ref_{:05}.png", i + 1)).string())));
    const std::string pictures = (f.dir / "ref_%05d.png").string();
    struct Case {
        int format;
        double least;
    };
    // The limits are lower bounds in dB. H.264 at 4 Mbit/s loses more than ProRes, hence 35
    // against 45.
    for (const Case& c : {Case{ExportSettings::h264Mp4, 35}, Case{ExportSettings::proRes422, 45}}) {
        const std::string name = fmt::format("psnr.{}", exportFormatExtension(c.format));
        ExportSettings settings = f.settings(name, c.format);
        settings.audio = false;
        settings.bitrate = 4e6;
        ASSERT_EQ(exportAndWait(f.job, s, settings).text, "");
        const double measured = psnr((f.dir / name).string(), pictures);
        std::printf("%s: %.2f dB\n", name.c_str(), measured);
        EXPECT_GE(measured, c.least) << name;
    }
}

// The decoded pictures' checksums, one a frame, without the header's comment lines.
std::vector<std::string> frameChecksums(const std::string& movie) {
    std::vector<std::string> frames;
    // A framemd5 line carries timestamps, duration and size beside the hash, so equal lists mean
    // equal timing as well as equal pixels.
    std::istringstream lines(
        test::run({"ffmpeg", "-v", "error", "-i", movie, "-map", "0:v", "-f", "framemd5", "-"}).output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            frames.push_back(line);
    return frames;
}

TEST(ExportMovie, FramesComposedAheadAreTheCompositorsInOrder) {
    Fixture f;
    Sequence s = sequenceWith(128, 72, 25, 0, f.movie, 25);
    Clip title;
    title.id = 90;
    title.kind = ClipKind::text;
    title.dur = 25;
    title.text.text = "Ardel";
    title.text.size = 30;
    title.text.shadow = true;
    title.effects = {Effect::make(EffectType::motion), Effect::make(EffectType::opacity)};
    Track titles;
    titles.id = 91;
    titles.type = TrackType::video;
    titles.clips = {title};
    s.video.push_back(titles);
    ExportSettings settings = f.settings("ahead.mp4", ExportSettings::h264Mp4);
    settings.audio = false;
    settings.bitrate = 4e6;
    ASSERT_EQ(exportAndWait(f.job, s, settings).text, "");

    AnyCompositor compositor(f.pool, false);
    // These options must describe the same encode as the export settings above, bit rate included;
    // otherwise the decoded frames would differ even with identical input.
    morvel::RenderedMovieOptions options;
    options.container = morvel::MovieContainer::mpeg4;
    options.codec = morvel::MovieCodec::h264;
    options.sound = morvel::MovieSound::none;
    options.videoBitRate = settings.bitrate;
    std::promise<std::string> written;
    const std::string serial = (f.dir / "serial.mp4").string();
    // The cast keeps the division from being done in integers: 10 / 25 would be 0, while 10.0 / 25
    // is 0.4 s, ten frames at 25 fps.
    morvel::writeRenderedMovie(
        128, 72, 25, double(settings.out - settings.in) / 25,
        [&](std::int64_t n, double) {
            // The writer counts from 0, so n = 0 asks for sequence frame 3 and n = 9 for frame 12.
            return compositor.render(s, settings.in + n, 128, 72, Compositor::Options::kHighQuality);
        },
        {}, morvel::String(serial), options,
        [&](const morvel::String& error) { written.set_value(error.toStdString()); });
    // Taking the future after the writer has started is fine: the promise keeps a value that was
    // set earlier. The bounded wait turns a writer that does not report back into a failure
    // instead of a hang.
    auto outcome = written.get_future();
    ASSERT_EQ(outcome.wait_for(test::kPatience), std::future_status::ready);
    ASSERT_EQ(outcome.get(), "");
    const std::vector<std::string> ours = frameChecksums((f.dir / "ahead.mp4").string());
    // Checked separately because two failed decodes would give two empty lists, which compare
    // equal.
    EXPECT_EQ(ours.size(), 10u);
    EXPECT_EQ(ours, frameChecksums(serial));
}

}  // namespace
}  // namespace ardel
