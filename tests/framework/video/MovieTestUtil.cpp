#include "tests/framework/video/MovieTestUtil.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "tests/support/TestSupport.h"

// x265 3.5 keeps a little memory from every encoder it opens; the leak is the library's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

namespace ardel::test::video {

namespace {

// A job that never lets go of its completion is a failure, not a hang of the suite (an encode
// under the sanitizers on a loaded machine can take minutes).
constexpr auto kLongestJob = std::chrono::minutes(25);

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

}  // namespace

CompletionProbe::CompletionProbe() : state_(std::make_shared<State>()) {}

morvel::MovieCompletion CompletionProbe::callback() {
    // The token dies with the last copy of the callback.
    struct Token {
        explicit Token(std::shared_ptr<State> s) : state(std::move(s)) {}
        std::shared_ptr<State> state;
        ~Token() {
            std::lock_guard lock(state->mutex);
            state->released = true;
            state->changed.notify_all();
        }
    };
    auto token = std::make_shared<Token>(state_);
    return [state = state_, token](const morvel::String& text) {
        std::lock_guard lock(state->mutex);
        state->texts.push_back(text.toStdString());
        state->threads.push_back(std::this_thread::get_id());
        state->changed.notify_all();
    };
}

std::vector<std::string> CompletionProbe::wait() {
    std::unique_lock lock(state_->mutex);
    EXPECT_TRUE(state_->changed.wait_for(lock, kLongestJob, [&] { return state_->released; }))
        << "the job never let its completion go";
    return state_->texts;
}

std::vector<std::thread::id> CompletionProbe::threads() {
    std::lock_guard lock(state_->mutex);
    return state_->threads;
}

void writeWav(const std::filesystem::path& path, int rate, int channels, double seconds, bool noise) {
    const CommandResult made = runPython(
        R"PY(
import sys, wave, numpy as np
path, rate, channels, seconds, noise = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]), sys.argv[5] == "1"
frames = int(round(rate * seconds))
if noise:
    samples = np.random.default_rng(5).uniform(-0.5, 0.5, (frames, channels))
else:
    t = np.arange(frames) / rate
    samples = np.repeat((0.5 * np.sin(2 * np.pi * 440 * t))[:, None], channels, axis=1)
with wave.open(path, "wb") as w:
    w.setnchannels(channels)
    w.setsampwidth(2)
    w.setframerate(rate)
    w.writeframes((samples * 32767).astype("<i2").tobytes())
)PY",
        {path.string(), std::to_string(rate), std::to_string(channels), fmt::format("{}", seconds), noise ? "1" : "0"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
}

std::map<std::string, std::string> streamFacts(const std::filesystem::path& movie, const std::string& stream,
                                               bool countFrames) {
    std::vector<std::string> args = {"ffprobe", "-v", "error", "-select_streams", stream};
    if (countFrames)
        args.push_back("-count_frames");
    for (const char* more : {"-show_entries", "stream", "-of", "default=noprint_wrappers=1"})
        args.push_back(more);
    args.push_back(movie.string());
    const CommandResult probed = run(args);
    EXPECT_EQ(probed.exitCode, 0) << movie;
    std::map<std::string, std::string> facts;
    for (const std::string& line : lines(probed.output)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            facts[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return facts;
}

std::vector<double> keyFrameTimes(const std::filesystem::path& movie) {
    const CommandResult probed = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-skip_frame", "nokey",
                                      "-show_entries", "frame=pts_time", "-of", "csv=p=0", movie.string()});
    EXPECT_EQ(probed.exitCode, 0) << movie;
    std::vector<double> times;
    for (const std::string& line : lines(probed.output))
        times.push_back(std::atof(line.c_str()));
    return times;
}

std::vector<std::string> packetHashes(const std::filesystem::path& movie, const std::string& stream) {
    const CommandResult probed =
        run({"ffprobe", "-v", "error", "-select_streams", stream, "-show_data_hash", "MD5", "-show_entries",
             "packet=pts_time,flags,data_hash", "-of", "csv=p=0", movie.string()});
    EXPECT_EQ(probed.exitCode, 0) << movie;
    return lines(probed.output);
}

}  // namespace ardel::test::video
