// The one unit that compiles minimp3. Its header comes from tools/setup.sh and is found as a
// system header, so the warnings-as-errors build does not judge it.
#define MINIMP3_IMPLEMENTATION
#define MINIMP3_FLOAT_OUTPUT
// The packaged header includes <iostream> for the C headers that come with it; the standard
// streams' set-up that comes along would run at every start of the program (this is the only
// unit that has it), so the C headers are included here and <iostream> is passed over.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#define _GLIBCXX_IOSTREAM 1
#include <minimp3.h>
#undef _GLIBCXX_IOSTREAM

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/audioformats/mp3/Mp3Frame.h"
#include "framework/audioformats/mp3/Mp3FrameDecoder.h"

namespace morvel::formats::mp3 {

static_assert(FrameDecoder::kMaxSamples == MINIMP3_MAX_SAMPLES_PER_FRAME);

struct FrameDecoder::State {
    mp3dec_t decoder;
};

FrameDecoder::FrameDecoder() : state_(std::make_unique<State>()) {
    reset();
}

FrameDecoder::~FrameDecoder() = default;

void FrameDecoder::reset() noexcept {
    // A zero-filled state is what mp3dec_init leaves, and a decoder that has never decoded.
    std::memset(&state_->decoder, 0, sizeof state_->decoder);
}

int FrameDecoder::decode(const std::uint8_t* data, std::size_t size, float* out, FrameInfo& info) {
    mp3dec_frame_info_t raw{};
    const int bytes = int(std::min<std::size_t>(size, INT_MAX));
    const int samples = mp3dec_decode_frame(&state_->decoder, data, bytes, out, &raw);
    info.frameBytes = raw.frame_bytes;
    info.channels = raw.channels;
    info.sampleRate = raw.hz;
    info.layer = raw.layer;
    info.bitrate = raw.bitrate_kbps;
    info.frameOffset = 0;
    if (samples > 0) {
        // minimp3 reports the bytes consumed; the frame's own length (from the header it kept,
        // or the free-format length it measured) tells how many of them were skipped before it.
        FrameHeader header;
        if (header.parse(state_->decoder.header)) {
            const int length = header.frameBytes > 0 ? header.frameBytes
                                                     : state_->decoder.free_format_bytes +
                                                           (header.padding ? (header.layer == 1 ? 4 : 1) : 0);
            info.frameOffset = std::max(0, raw.frame_bytes - length);
        }
    }
    return samples;
}

}  // namespace morvel::formats::mp3
