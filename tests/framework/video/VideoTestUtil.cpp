#include "tests/framework/video/VideoTestUtil.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>

#include "tests/support/TestSupport.h"

// FFmpeg's decoder threads hand frames over through C11 atomics inside libraries that are not
// built with ThreadSanitizer, so it cannot see them synchronise and reports every buffer freed
// on the reader's thread. Races outside those two libraries are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libavcodec.so\nrace:libavutil.so\n";
}

namespace ardel::test::video {

namespace {

// Each recipe is the ffmpeg arguments after the input-independent ones; "{out}" is the file
// made and "{name}" another fixture, made first when a recipe copies from it. Sizes and
// lengths are the least each test needs, so the sanitizer build stays quick.
struct Recipe {
    const char* name;
    const char* file;
    const char* arguments;
};
// clang-format off
constexpr Recipe kRecipes[] = {
    {"h264", "h264.mp4", "-f lavfi -i testsrc2=s=64x48:r=30000/1001:d=3 -c:v libx264 -g 15 -pix_fmt yuv420p {out}"},
    {"rotated90", "rotated90.mp4", "-i {h264} -c copy -metadata:s:v rotate=270 {out}"},
    {"rotated270", "rotated270.mp4", "-i {h264} -c copy -metadata:s:v rotate=90 {out}"},
    {"hlg", "hlg.mp4", "-f lavfi -i testsrc2=s=64x64:r=25:d=0.4 -c:v libx265 -pix_fmt yuv420p10le "
                       "-color_primaries bt2020 -color_trc arib-std-b67 -colorspace bt2020nc "
                       "-x265-params log-level=none {out}"},
    {"prores4444", "prores4444.mov", "-f lavfi -i testsrc2=s=64x48:r=25:d=0.2 -c:v prores_ks -profile:v 4 "
                                     "-pix_fmt yuva444p10le {out}"},
    {"vp9", "vp9.webm", "-f lavfi -i testsrc2=s=64x48:r=10:d=1 -f lavfi -i sine=d=2 -c:v libvpx-vp9 "
                        "-deadline realtime -cpu-used 8 -c:a libopus {out}"},
    {"late", "late.mp4", "-f lavfi -i sine=d=1.5 -f lavfi -i testsrc2=s=64x48:r=10:d=1 -filter:v setpts=PTS+0.5/TB "
                         "-c:a aac -c:v libx264 {out}"},
    {"gop", "gop.mp4", "-f lavfi -i testsrc2=s=64x48:r=25:d=4 -c:v libx264 -g 25 -sc_threshold 0 -bf 2 "
                       "-pix_fmt yuv420p {out}"},
    {"prores422", "prores422.mov", "-f lavfi -i testsrc2=s=64x48:r=25:d=2 -c:v prores_ks -profile:v 2 {out}"},
    {"sized", "sized.mp4", "-f lavfi -i testsrc2=s=640x360:r=25:d=0.2 -c:v libx264 -pix_fmt yuv420p {out}"},
    {"sizedrotated", "sizedrotated.mp4", "-i {sized} -c copy -metadata:s:v rotate=270 {out}"},
    {"sizedfull", "sizedfull.mp4", "-f lavfi -i testsrc2=s=640x360:r=25:d=0.2 -c:v libx264 -pix_fmt yuvj420p {out}"},
    {"sized10", "sized10.mp4", "-f lavfi -i testsrc2=s=640x360:r=25:d=0.2 -c:v libx264 -pix_fmt yuv420p10le {out}"},
    {"banded", "banded.mp4", "-f lavfi -i testsrc2=s=1280x712:r=25:d=1.2 -c:v libx264 -preset veryfast -bf 2 "
                             "-x264-params slices=3 -pix_fmt yuv420p {out}"},
    {"interlaced", "interlaced.mp4", "-f lavfi -i testsrc2=s=1280x712:r=25:d=1.2 -c:v libx264 -preset veryfast "
                                     "-flags +ildct+ilme -x264-params tff=1 -pix_fmt yuv420p {out}"},
    {"bandedmpeg4", "bandedmpeg4.mp4", "-f lavfi -i testsrc2=s=1280x712:r=25:d=1.2 -c:v mpeg4 -bf 2 -q:v 4 {out}"},
    {"aac", "aac.m4a", "-f lavfi -i sine=f=440:d=3:r=48000 -c:a aac {out}"},
    {"coverart", "coverart.m4a", "-f lavfi -i sine=d=0.3 -f lavfi -i testsrc2=s=16x16:d=0.04 -map 0 -map 1 "
                                 "-frames:v 1 -c:a aac -c:v png -disposition:v attached_pic {out}"},
};
// clang-format on

const std::filesystem::path& fixtureDir() {
    static const auto dir = std::make_unique<TempDir>();
    return dir->path();
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

}  // namespace

std::unique_ptr<morvel::VideoReader> openFixture(const std::string& name) {
    morvel::String error;
    auto reader = morvel::VideoReader::open(fixture(name).string(), error);
    EXPECT_NE(reader, nullptr) << name << ": " << error.toStdString();
    return reader;
}

std::filesystem::path fixture(const std::string& name) {
    if (name == "random") {
        const auto path = fixtureDir() / "random.mp4";
        if (!std::filesystem::exists(path)) {
            std::mt19937 generator(28);
            std::string bytes(4096, '\0');
            for (char& c : bytes)
                c = char(generator());
            writeFile(path, bytes);
        }
        return path;
    }
    for (const Recipe& recipe : kRecipes) {
        if (name != recipe.name)
            continue;
        const auto path = fixtureDir() / recipe.file;
        if (std::filesystem::exists(path))
            return path;
        std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        for (std::string word : words(recipe.arguments)) {
            if (word == "{out}")
                word = path.string();
            else if (word.size() > 2 && word.front() == '{' && word.back() == '}')
                word = fixture(word.substr(1, word.size() - 2)).string();
            args.push_back(word);
        }
        const CommandResult made = run(args, {}, true);
        EXPECT_EQ(made.exitCode, 0) << recipe.name << ": " << made.output;
        return path;
    }
    ADD_FAILURE() << "no fixture " << name;
    return {};
}

std::map<std::string, std::string> probe(const std::filesystem::path& movie) {
    const CommandResult probed = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "stream=width,height,codec_tag_string,avg_frame_rate,r_frame_rate,duration,"
                                      "start_time,color_transfer,color_primaries,pix_fmt:stream_side_data=rotation:"
                                      "format=duration,start_time",
                                      "-of", "flat", movie.string()});
    std::map<std::string, std::string> facts;
    std::istringstream lines(probed.output);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        if (key.ends_with(".rotation"))
            key = "rotation";
        else if (key.starts_with("streams.stream.0."))
            key = key.substr(17);
        facts[key] = value;
    }
    return facts;
}

Bgra ffmpegFrame(const std::filesystem::path& movie, double seconds, const std::string& pixelFormat) {
    const CommandResult raw = run({"ffmpeg", "-nostdin", "-v", "error", "-ss", fmt::format("{:.6f}", seconds), "-i",
                                   movie.string(), "-frames:v", "1", "-pix_fmt", pixelFormat, "-f", "rawvideo", "-"});
    Bgra frame;
    auto facts = probe(movie);
    const int w = std::atoi(facts["width"].c_str()), h = std::atoi(facts["height"].c_str());
    const bool turned = std::abs(std::atoi(facts["rotation"].c_str())) == 90;
    frame.width = turned ? h : w;
    frame.height = turned ? w : h;
    frame.pixels.assign(raw.output.begin(), raw.output.end());
    EXPECT_EQ(raw.exitCode, 0);
    const std::size_t pixelBytes = pixelFormat == "rgba64le" ? 8 : 4;
    EXPECT_EQ(frame.pixels.size(), std::size_t(frame.width) * std::size_t(frame.height) * pixelBytes);
    return frame;
}

std::vector<Bgra> ffmpegFrames(const std::filesystem::path& movie) {
    const CommandResult raw = run({"ffmpeg", "-nostdin", "-v", "error", "-i", movie.string(), "-fps_mode",
                                   "passthrough", "-pix_fmt", "bgra", "-f", "rawvideo", "-"});
    EXPECT_EQ(raw.exitCode, 0);
    auto facts = probe(movie);
    const int w = std::atoi(facts["width"].c_str()), h = std::atoi(facts["height"].c_str());
    const std::size_t size = std::size_t(w) * std::size_t(h) * 4;
    std::vector<Bgra> frames;
    for (std::size_t at = 0; size > 0 && at + size <= raw.output.size(); at += size)
        frames.push_back({w, h,
                          std::vector<std::uint8_t>(raw.output.begin() + std::ptrdiff_t(at),
                                                    raw.output.begin() + std::ptrdiff_t(at + size))});
    return frames;
}

Bgra bgraOf(const morvel::Image& image) {
    Bgra out;
    out.width = image.getWidth();
    out.height = image.getHeight();
    const auto data = image.getBitmapDataForReading();
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = data.getLinePointer(y);
        out.pixels.insert(out.pixels.end(), row, row + std::size_t(out.width) * 4);
    }
    return out;
}

int maxDifference(const Bgra& a, const Bgra& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return -1;
    int worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

double psnr(const Bgra& a, const Bgra& b) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 0;
    double squared = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - double(b.pixels[i]);
        squared += d * d;
    }
    const double mse = squared / double(a.pixels.size());
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

Bgra magickResized(const Bgra& picture, int width, int height) {
    const CommandResult resized =
        run({"convert", "-size", fmt::format("{}x{}", picture.width, picture.height), "-depth", "8", "BGRA:-",
             "-filter", "Lanczos", "-resize", fmt::format("{}x{}!", width, height), "-depth", "8", "BGRA:-"},
            std::string(picture.pixels.begin(), picture.pixels.end()));
    EXPECT_EQ(resized.exitCode, 0);
    return {width, height, {resized.output.begin(), resized.output.end()}};
}

}  // namespace ardel::test::video
