#pragma once
// One MPEG audio frame decoder over minimp3. Its state carries from one frame to the next (the
// Layer III bit reservoir and the synthesis history), so frames are fed in stream order and
// the decoder is reset on every reposition.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace morvel::formats::mp3 {

class FrameDecoder {
public:
    // Interleaved floats one frame can produce: 1152 frames of 2 channels.
    static constexpr std::size_t kMaxSamples = 1152 * 2;

    struct FrameInfo {
        std::int32_t frameBytes = 0;   // bytes consumed, including any skipped before the frame
        std::int32_t frameOffset = 0;  // where the decoded frame began in the input
        std::int32_t channels = 0;
        std::int32_t sampleRate = 0;
        std::int32_t layer = 0;
        std::int32_t bitrate = 0;  // kbit/s
    };

    FrameDecoder();
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // Decodes the first frame found in the bytes into `out` (kMaxSamples floats, interleaved):
    // the samples per channel, 0 when the bytes held no complete frame or it did not decode.
    int decode(const std::uint8_t* data, std::size_t size, float* out, FrameInfo& info);
    // Back to a freshly initialised state.
    void reset() noexcept;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace morvel::formats::mp3
