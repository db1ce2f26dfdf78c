#pragma once
// The one sound track of a screen recording from its sound sources (the system's sound and the
// microphone), each a run of interleaved blocks stamped with the monotonic clock. A source's
// first block is placed by its stamp against the picture's first frame and the rest follow it
// without gaps, so the track starts in step with the picture; a block stamped more than a
// twentieth of a second after where it would follow (blocks were dropped before it) is placed by
// its stamp, silence in the gap, so the track stays in step. Where a source has nothing the
// track is the other's alone. Runs on the recorder's queue (one thread).
#include <cstdint>
#include <vector>

namespace morvel::video_detail {

class SoundMix {
public:
    // `lanes` sources; a source that never delivers holds the track back by at most `lagSeconds`.
    SoundMix(int rate, int channels, int lanes, double lagSeconds = 0.5);

    // `frames` samples of source `lane` whose first frame sounded at monotonic `time`, with the
    // picture's first frame at `start`. What lies before the picture or before the samples
    // already taken is left out.
    void add(int lane, const float* samples, int frames, double time, double start);
    // The mixed samples every source has passed (or that one source is ahead by the lag), in
    // order after those taken before; each sample limited to -1..1.
    std::vector<float> take();
    // Everything added and not yet taken, as the recording ends.
    std::vector<float> drain();

private:
    std::vector<float> handOut(std::int64_t until);

    int rate_, channels_;
    std::int64_t lagFrames_, gapFrames_;
    std::vector<std::int64_t> ends_;  // per lane: the frame after its last one; -1 before its first block
    std::int64_t taken_ = 0;          // frames handed out
    std::vector<float> pending_;      // the sum from frame taken_ on
};

}  // namespace morvel::video_detail
