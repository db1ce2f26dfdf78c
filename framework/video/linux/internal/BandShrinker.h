#pragma once
// A decoder's pictures averaged in boxes band by band, on its own threads, while the rows it has
// just finished are still in cache. A frame-threaded decoder hands a frame out several frames
// after writing it, when averaging it whole reads main memory at twice the cost.
//
// libavcodec reports through draw_horiz_band the rows of a picture that nothing later changes
// (deblocked, on the thread decoding that picture). Each picture buffer is wrapped as it is
// allocated and carries the averaged planes of the rows reported so far. A frame whose rows were
// all reported in order, with no error concealed afterwards, leaves the decoder carrying its
// planes; any other (a gap, a lone field, film grain applied to a copy, a crop that moves the
// planes, a concealed error) is averaged whole later by the same kernel: the same bytes.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "framework/ffmpeg/Handles.h"

namespace morvel::video_detail {

// How many picture buffers can be banded at once: the frames in flight in the decoder's threads,
// its reference pictures and what the reader holds. Buffers beyond are averaged whole.
inline constexpr int kBandedPictures = 64;

class BandShrinker : public std::enable_shared_from_this<BandShrinker> {
public:
    // Before a context opens: its frame threads may call the allocation below themselves (by
    // default libavcodec 59 has them ask the caller's thread for every custom-allocated frame,
    // which stalls them).
    static void prepare(AVCodecContext& context);
    // Takes over an opened context's buffer allocation and bands; null when its codec reports
    // no bands, or reports them before slice threads filter across slice edges.
    static std::shared_ptr<BandShrinker> install(AVCodecContext& context);
    ~BandShrinker();
    BandShrinker(const BandShrinker&) = delete;
    BandShrinker& operator=(const BandShrinker&) = delete;

    // The fitted size pictures allocated from now on are averaged for; 0 × 0 for none. Safe
    // while the decoder's threads run.
    void setTarget(int width, int height);
    // A frame just received from the context: it carries its averaged planes (for
    // bandShrunkPlanes) when all of them were made in bands.
    void finish(AVFrame& frame);

    // How many frames finish() has let carry their planes; for tests.
    std::int64_t carried() const { return carried_.load(std::memory_order_relaxed); }

private:
    struct Picture;
    BandShrinker();

    static int getBuffer(AVCodecContext* context, AVFrame* frame, int flags);
    static void band(AVCodecContext* context, const AVFrame* source, int offset[AV_NUM_DATA_POINTERS], int y, int type,
                     int height);
    static void release(void* opaque, std::uint8_t* data);
    void wrap(const AVCodecContext& context, AVFrame& frame);
    Picture* pictureOf(const AVBufferRef* buffer);

    std::unique_ptr<std::array<Picture, kBandedPictures>> pictures_;
    std::atomic<std::uint64_t> target_{0};  // width << 32 | height
    std::atomic<std::int64_t> carried_{0};
};

// The averaged planes in box × box pixels that a frame carries out of a banded decoder; null
// when it carries none of that box.
const AVFrame* bandShrunkPlanes(const AVFrame& frame, int box);

}  // namespace morvel::video_detail
