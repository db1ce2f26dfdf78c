#pragma once
// Shared by the media pool tests: sound, movie and picture files made with sox, flac, oggenc,
// lame and ffmpeg when a test first asks for them; ffmpeg's decoding and numpy's waveform as
// the judges; a synthetic sound format whose reads can be held on a latch; a listener that
// records what it hears.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/media/MediaPool.h"
#include "framework/core/String.h"

namespace ardel::test::media {

// The process's scratch folder, removed at exit.
const std::filesystem::path& scratch();
morvel::String text(const std::filesystem::path& path);

// A file by name, made once per process (names in MediaTestSupport.cpp): "wav16", "wav24",
// "aiff", "mono", "flac", "ogg", "mp3", "tensec" (10 s at 44.1 kHz), "picture" (a 400 × 300
// PNG), "sequence" (the first of three numbered PNGs), "movie" (pictures and stereo AAC sound), "silent"
// (pictures only), "hue" (10 s of 192 × 108 pictures whose hue turns), "other" (pictures of
// another look), "empty" (a WAV of 0 frames). An empty path when the tools that make it are missing.
std::filesystem::path fixture(const std::string& name);
// Whether the registry has a format whose name holds the text ("FLAC", "Vorbis"), any case.
bool formatRegistered(const std::string& name);

// ffmpeg's decoding of the file as interleaved stereo floats; a mono file's one channel twice
// (ffmpeg's own upmix would lower it by 3 dB).
std::vector<float> ffmpegStereo(const std::filesystem::path& file, bool mono = false);
// numpy's waveform of interleaved stereo floats: per 256 frames the smallest (at most 0) and
// the largest (at least 0) sample of both channels.
void numpyPeaks(const std::vector<float>& interleaved, std::vector<float>& mins, std::vector<float>& maxes);
// The sound as interleaved stereo, read through AudioData::read.
std::vector<float> interleaved(const AudioData& data);
float maxDifference(const std::vector<float>& a, const std::vector<float>& b);

// ffmpeg's frame at `seconds` scaled to the size, as BGRA bytes.
std::vector<std::uint8_t> ffmpegPicture(const std::filesystem::path& movie, double seconds, int width, int height);
double meanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

// The synthetic format: a text header that the registry recognises by content, and samples
// that are a function of (seed, channel, frame). Reads wait while the file's latch is closed.
struct Synthetic {
    double rate = 48000;
    std::uint64_t frames = 1000;
    int channels = 2;
    int seed = 1;
    int latch = 0;                   // 0: reads never wait
    bool waitForPasses = false;      // each read waits for two stream loader passes
    bool callAfterLastRead = false;  // afterLastRead runs once the last frame has been read
};
// What a reader with callAfterLastRead calls, on the thread that reads.
extern std::function<void()> afterLastRead;
std::filesystem::path writeSynthetic(const std::filesystem::path& file, const Synthetic& spec);
float syntheticSample(int seed, int channel, std::uint64_t frame);
// Readers made, and reads begun, for files of the seed written in this test.
int readersMade(int seed);
int readsBegun(int seed);
// Latches start closed in each test. Waits (pumping nothing) until `count` reads of files
// written in this test wait on the latch.
void openLatch(int latch);
bool waitUntilHeld(int latch, int count);
// Opens its latches when it goes; declare it after the pool, so that it goes first.
struct LatchOpener {
    std::vector<int> latches;
    LatchOpener(std::initializer_list<int> ids) : latches(ids) {}
    ~LatchOpener();
};

// What a listener heard, in order.
struct Recorder : MediaPool::Listener {
    std::vector<std::int32_t> changed, thumbnails;
    void mediaChanged(std::int32_t id) override { changed.push_back(id); }
    void thumbnailReady(std::int32_t id) override { thumbnails.push_back(id); }
};
// Pumps the message loop until the item's sound is decoded (or has failed).
bool waitForDecode(MediaPool& pool, std::int32_t id);
// Pumps until the recorder has heard a thumbnail for the id `count` times.
bool waitForThumbnails(const Recorder& recorder, std::int32_t id, std::size_t count);
// Drains what the pool posted so far.
void pumpBriefly();

}  // namespace ardel::test::media
