#include "tests/app/media/MediaTestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/media/internal/StreamLoader.h"
#include "framework/system/MessageLoop.h"
#include "tests/framework/system/LoopPump.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::media {

namespace {

// Each recipe is a list of commands; "{out}" is the file made, "{wav}" a scratch WAV of noise.
struct Recipe {
    const char* name;
    const char* file;
    const char* tool;  // needed on PATH, else the fixture is skipped
    std::vector<const char*> commands;
};
constexpr const char* kNoise = "sox -n -r 44100 -c 2 -b 16 {wav} synth 1.5 whitenoise vol 0.5";
// clang-format off
const Recipe kRecipes[] = {
    {"wav16", "noise16.wav", "sox", {"sox -n -r 44100 -c 2 -b 16 {out} synth 1.5 whitenoise vol 0.5"}},
    {"wav24", "noise24.wav", "sox", {"sox -n -r 48000 -c 2 -b 24 {out} synth 1.5 pinknoise vol 0.7"}},
    {"aiff", "noise.aiff", "sox", {"sox -n -r 22050 -c 2 -b 16 {out} synth 3.5 brownnoise vol 0.6"}},
    {"mono", "mono.wav", "sox", {"sox -n -r 32000 -c 1 -b 16 {out} synth 2.5 sine 300-3000 vol 0.8"}},
    {"flac", "noise.flac", "flac", {kNoise, "flac --silent -f -o {out} {wav}"}},
    {"ogg", "noise.ogg", "oggenc", {kNoise, "oggenc -Q -o {out} {wav}"}},
    {"ogg", "noise.ogg", "ffmpeg", {kNoise, "ffmpeg -nostdin -v error -y -i {wav} -c:a libvorbis -q:a 4 {out}"}},
    {"mp3", "noise.mp3", "lame", {kNoise, "lame --quiet {wav} {out}"}},
    {"tensec", "tensec.wav", "sox", {"sox -n -r 44100 -c 1 -b 16 {out} synth 10 sine 440 vol 0.5"}},
    {"picture", "picture.png", "ffmpeg", {"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=400x300 -frames:v 1 {out}"}},
    {"sequence", "seq/shot_0001.png", "ffmpeg", {"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=32x18:r=1:d=3 "
                                                 "{dir}/shot_%04d.png"}},
    {"movie", "movie.mp4", "ffmpeg", {"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=64x48:r=10:d=2 -f lavfi "
                                      "-i aevalsrc=0.5*sin(440*2*PI*t)|0.3*sin(660*2*PI*t):s=48000:d=2 "
                                      "-c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 192k {out}"}},
    {"silent", "silent.mp4", "ffmpeg", {"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=64x48:r=10:d=2 "
                                        "-c:v libx264 -pix_fmt yuv420p {out}"}},
    {"hue", "hue.mp4", "ffmpeg", {"ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=192x108:r=10:d=10 "
                                  "-vf hue=H=0.3*t -c:v libx264 -g 10 -pix_fmt yuv420p {out}"}},
    {"other", "other.mp4", "ffmpeg", {"ffmpeg -nostdin -v error -y -f lavfi -i smptebars=s=192x108:r=10:d=10 "
                                      "-c:v libx264 -g 10 -pix_fmt yuv420p {out}"}},
};
// clang-format on

std::vector<std::string> words(const std::string& line, const std::filesystem::path& out,
                               const std::filesystem::path& wav) {
    std::istringstream in(line);
    std::vector<std::string> args;
    for (std::string word; in >> word;)
        args.push_back(word == "{out}"             ? out.string()
                       : word == "{wav}"           ? wav.string()
                       : word.starts_with("{dir}") ? out.parent_path().string() + word.substr(5)
                                                   : word);
    return args;
}

// --- The synthetic format -------------------------------------------------------------------

constexpr const char* kMagic = "ARDELSYNTH ";

// Counts and latches belong to the test that wrote the file: each file carries the number of
// the test it was written in, so a test never sees what an earlier one in the same process
// (or an earlier repetition of itself) counted or opened, and a reader left over from an
// earlier test waits on that test's latch, long open.
int testNumber = 0;
struct NumberEachTest : ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ++testNumber; }
};
const bool kNumbering = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new NumberEachTest);
    return true;
}();

using Key = std::pair<int, int>;  // (test, seed or latch)
std::mutex stateMutex;
std::condition_variable latchChanged;
std::map<Key, int> made, begun;
std::map<Key, int> held;  // reads that began waiting, by latch
std::map<Key, bool> opened;

void count(std::map<Key, int>& counts, int test, int seed) {
    std::lock_guard lock(stateMutex);
    ++counts[{test, seed}];
}

int counted(std::map<Key, int>& counts, int seed) {
    std::lock_guard lock(stateMutex);
    return counts[{testNumber, seed}];
}

void waitAtLatch(int test, int latch) {
    std::unique_lock lock(stateMutex);
    ++held[{test, latch}];
    latchChanged.notify_all();
    latchChanged.wait(lock, [&] { return opened[{test, latch}]; });
}

class SyntheticReader final : public morvel::AudioFormatReader {
public:
    SyntheticReader(const Synthetic& spec, int test) : spec_(spec), test_(test) {
        formatName = "Synthetic";
        sampleRate = spec.rate;
        numChannels = spec.channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = spec.frames;
        count(made, test, spec.seed);
    }

    std::size_t readPlanarFloat(float* const* dest, std::uint64_t start, std::size_t n) override {
        count(begun, test_, spec_.seed);
        if (spec_.latch != 0)
            waitAtLatch(test_, spec_.latch);
        for (int c = 0; c < numChannels; ++c)
            if (dest[c] != nullptr)
                for (std::size_t k = 0; k < n; ++k)
                    dest[c][k] = syntheticSample(spec_.seed, c, start + k);
        if (spec_.waitForPasses) {
            auto& loader = StreamLoader::instance();
            const std::uint64_t until = loader.passes() + 2;
            while (loader.passes() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (spec_.callAfterLastRead && start + n >= spec_.frames && afterLastRead)
            afterLastRead();
        return n;
    }

private:
    Synthetic spec_;
    int test_;
};

class SyntheticFormat final : public morvel::AudioFormat {
public:
    std::string name() const override { return "Synthetic"; }
    std::vector<std::string> extensions() const override { return {"synth"}; }
    bool canRead(const std::uint8_t* header, std::size_t size) const override {
        return size >= std::strlen(kMagic) && std::memcmp(header, kMagic, std::strlen(kMagic)) == 0;
    }
    morvel::AudioReaderResult createReader(std::unique_ptr<morvel::formats::InputStream> stream) const override {
        char header[256] = {};
        const std::size_t n = stream->read(header, sizeof header - 1);
        header[n] = 0;
        Synthetic spec;
        unsigned long long frames = 0;
        int passes = 0, call = 0, test = 0;
        if (std::sscanf(header + std::strlen(kMagic), "%lf %llu %d %d %d %d %d %d", &spec.rate, &frames, &spec.channels,
                        &spec.seed, &spec.latch, &passes, &call, &test) != 8)
            return morvel::AudioReaderResult::fail("Synthetic: bad header");
        spec.frames = frames;
        spec.waitForPasses = passes != 0;
        spec.callAfterLastRead = call != 0;
        return morvel::AudioReaderResult::ok(std::make_unique<SyntheticReader>(spec, test));
    }
};

// Registered before main, ahead of every reader the tests ask for.
const bool kRegistered = [] {
    ardel::formats().registerFormat(std::make_unique<SyntheticFormat>());
    return true;
}();

}  // namespace

std::function<void()> afterLastRead;

const std::filesystem::path& scratch() {
    static const auto dir = std::make_unique<TempDir>();
    return dir->path();
}

morvel::String text(const std::filesystem::path& path) {
    return morvel::String(path.string());
}

std::filesystem::path fixture(const std::string& name) {
    if (name == "empty") {
        const auto path = scratch() / "empty.wav";
        if (!std::filesystem::exists(path)) {
            const auto made = runPython(
                "import sys, wave\nw = wave.open(sys.argv[1], 'wb')\nw.setnchannels(2)\n"
                "w.setsampwidth(2)\nw.setframerate(44100)\nw.close()\n",
                {path.string()});
            EXPECT_EQ(made.exitCode, 0) << made.output;
        }
        return path;
    }
    for (const Recipe& recipe : kRecipes) {
        if (name != recipe.name)
            continue;
        const auto path = scratch() / recipe.file;
        if (std::filesystem::exists(path))
            return path;
        if (!haveProgram(recipe.tool))
            continue;  // a later recipe of the name may use another tool
        const auto wav = scratch() / (std::string(recipe.name) + "-source.wav");
        std::filesystem::create_directories(path.parent_path());
        for (const char* command : recipe.commands) {
            const CommandResult result = run(words(command, path, wav), {}, true);
            EXPECT_EQ(result.exitCode, 0) << command << ": " << result.output;
        }
        return path;
    }
    const bool known =
        std::any_of(std::begin(kRecipes), std::end(kRecipes), [&](const Recipe& r) { return name == r.name; });
    if (!known)
        ADD_FAILURE() << "no fixture " << name;
    return {};
}

bool formatRegistered(const std::string& name) {
    for (const auto& format : ardel::formats().getFormats())
        if (morvel::String(format->name()).containsIgnoreCase(name))
            return true;
    return false;
}

std::vector<float> ffmpegStereo(const std::filesystem::path& file, bool mono) {
    const CommandResult result =
        run({"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "f32le", "-ac", mono ? "1" : "2", "-"});
    EXPECT_EQ(result.exitCode, 0);
    std::vector<float> decoded(result.output.size() / sizeof(float));
    std::memcpy(decoded.data(), result.output.data(), decoded.size() * sizeof(float));
    if (!mono)
        return decoded;
    std::vector<float> stereo;
    stereo.reserve(decoded.size() * 2);
    for (float sample : decoded)
        stereo.insert(stereo.end(), {sample, sample});
    return stereo;
}

void numpyPeaks(const std::vector<float>& samples, std::vector<float>& mins, std::vector<float>& maxes) {
    const std::string script =
        "import sys, numpy as np\n"
        "x = np.frombuffer(sys.stdin.buffer.read(), dtype='<f4').reshape(-1, 2)\n"
        "n = (len(x) + 255) // 256\n"
        "y = np.concatenate([x, np.zeros((n * 256 - len(x), 2), dtype='<f4')]).reshape(n, 512)\n"
        "lo = np.minimum(y.min(axis=1, initial=0), 0).astype('<f4')\n"
        "hi = np.maximum(y.max(axis=1, initial=0), 0).astype('<f4')\n"
        "sys.stdout.buffer.write(lo.tobytes() + hi.tobytes())\n";
    const std::string input(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
    const CommandResult result = runPython(script, {}, input);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::size_t n = result.output.size() / sizeof(float) / 2;
    mins.resize(n);
    maxes.resize(n);
    std::memcpy(mins.data(), result.output.data(), n * sizeof(float));
    std::memcpy(maxes.data(), result.output.data() + n * sizeof(float), n * sizeof(float));
}

std::vector<float> interleaved(const AudioData& data) {
    const std::size_t frames = std::size_t(data.frames());
    std::vector<float> left(frames), right(frames), out(frames * 2);
    data.read(0, std::int64_t(frames), left.data(), right.data());
    for (std::size_t i = 0; i < frames; ++i) {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    return out;
}

float maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size())
        return std::numeric_limits<float>::infinity();
    float worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

std::vector<std::uint8_t> ffmpegPicture(const std::filesystem::path& movie, double seconds, int width, int height) {
    const CommandResult result =
        run({"ffmpeg", "-nostdin", "-v", "error", "-ss", fmt::format("{:.6f}", seconds), "-i", movie.string(), "-vf",
             fmt::format("scale={}:{}", width, height), "-frames:v", "1", "-pix_fmt", "bgra", "-f", "rawvideo", "-"});
    EXPECT_EQ(result.exitCode, 0);
    return {result.output.begin(), result.output.end()};
}

double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    if (a.size() != b.size() || a.empty())
        return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

std::filesystem::path writeSynthetic(const std::filesystem::path& file, const Synthetic& spec) {
    writeFile(file,
              fmt::format("{}{:.17g} {} {} {} {} {} {} {}\n", kMagic, spec.rate, spec.frames, spec.channels, spec.seed,
                          spec.latch, spec.waitForPasses ? 1 : 0, spec.callAfterLastRead ? 1 : 0, testNumber));
    return file;
}

float syntheticSample(int seed, int channel, std::uint64_t frame) {
    // Exact in single precision, different for every seed and channel, within [-1, 1].
    return float(std::int64_t((frame * 31 + std::uint64_t(seed) * 1009 + std::uint64_t(channel) * 517) % 2001) - 1000) /
           1024.0f;
}

int readersMade(int seed) {
    return counted(made, seed);
}

int readsBegun(int seed) {
    return counted(begun, seed);
}

void openLatch(int latch) {
    std::lock_guard lock(stateMutex);
    opened[{testNumber, latch}] = true;
    latchChanged.notify_all();
}

bool waitUntilHeld(int latch, int count) {
    std::unique_lock lock(stateMutex);
    return latchChanged.wait_for(lock, kPatience, [&] { return held[{testNumber, latch}] >= count; });
}

LatchOpener::~LatchOpener() {
    for (int latch : latches)
        openLatch(latch);
}

bool waitForDecode(MediaPool& pool, std::int32_t id) {
    return pumpUntil([&] { return !pool.audioPending(id); });
}

bool waitForThumbnails(const Recorder& recorder, std::int32_t id, std::size_t count) {
    return pumpUntil(
        [&] { return std::size_t(std::count(recorder.thumbnails.begin(), recorder.thumbnails.end(), id)) >= count; });
}

void pumpBriefly() {
    auto& loop = morvel::MessageLoop::getInstance();
    while (loop.dispatchPending() > 0) {
    }
}

}  // namespace ardel::test::media
