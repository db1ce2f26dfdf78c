#pragma once
// What the audio format benchmarks share: ten minutes of music-like 16-bit stereo at 44.1 kHz
// (two in the quick pass, where encoding ten minutes takes seconds a run), and byte streams
// over memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/audioformats/FormatStreams.h"

namespace ardel::bench::audio {

using Bytes = std::vector<std::uint8_t>;

inline constexpr int kRate = 44100;
// The length of the music, in seconds and in frames.
int seconds();
std::size_t frames();

// Left-justified planar samples, as the format layer exchanges them.
struct Audio {
    std::vector<std::int32_t> left, right;
};

// A small band: a plucked lead over chords and a bass line, struck noise for the drums, panned
// apart, over a quiet noise floor; note lengths, pitches and loudness change all the time.
// Made once, on first use.
const Audio& music();

// Reads the bytes, which must outlive it.
class MemoryInput : public morvel::formats::InputStream {
public:
    explicit MemoryInput(const Bytes& bytes) : bytes_(bytes) {}
    std::size_t read(void* dest, std::size_t n) override {
        n = std::min<std::uint64_t>(n, bytes_.size() - std::min<std::uint64_t>(pos_, bytes_.size()));
        std::memcpy(dest, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    bool seek(std::uint64_t position) override {
        if (position > bytes_.size())
            return false;
        pos_ = position;
        return true;
    }
    std::uint64_t position() override { return pos_; }
    std::int64_t length() override { return std::int64_t(bytes_.size()); }

private:
    const Bytes& bytes_;
    std::uint64_t pos_ = 0;
};

// Writes into the bytes, growing them.
class MemoryOutput : public morvel::formats::OutputStream {
public:
    explicit MemoryOutput(Bytes& bytes) : bytes_(bytes) {}
    bool write(const void* data, std::size_t n) override {
        if (bytes_.size() < pos_ + n)
            bytes_.resize(pos_ + n);
        std::memcpy(bytes_.data() + pos_, data, n);
        pos_ += n;
        return true;
    }
    bool seek(std::uint64_t position) override {
        pos_ = position;
        return position <= bytes_.size();
    }
    std::uint64_t position() override { return pos_; }
    bool flush() override { return true; }

private:
    Bytes& bytes_;
    std::uint64_t pos_ = 0;
};

}  // namespace ardel::bench::audio
