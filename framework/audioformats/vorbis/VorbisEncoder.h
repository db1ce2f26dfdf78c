#pragma once
// The Vorbis I encoder: planar float samples in, the three header packets and a queue of audio
// packets with their granule positions out. One fixed configuration: long blocks of about 46 ms
// (2048 samples at 32 kHz and above) and short ones of 256 or fewer, chosen by a detector of
// attacks and of falls into quiet, one floor 1 and one residue 2 per block size, square polar
// coupling for stereo (point stereo above a frequency set by the quality), thirteen books built
// at construction. The quality index (0 to 10) picks the masking
// offsets, the low-pass and point-stereo frequencies and the estimated bit rate.
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "framework/audioformats/AudioMetadata.h"
#include "framework/audioformats/vorbis/VorbisBitWriter.h"
#include "framework/audioformats/vorbis/VorbisEncoderCodebook.h"
#include "framework/audioformats/vorbis/VorbisEncoderFloor.h"
#include "framework/audioformats/vorbis/VorbisEncoderResidue.h"
#include "framework/audioformats/vorbis/VorbisForwardMdct.h"
#include "framework/audioformats/vorbis/VorbisPsychoModel.h"

namespace morvel::formats::vorbis {

struct EncodedPacket {
    std::vector<std::uint8_t> data;
    std::int64_t granule = 0;
};

class Encoder {
public:
    // The block sizes at 32 kHz and above, the largest (see longBlockFor).
    static constexpr int kShortBlock = 256;
    static constexpr int kLongBlock = 2048;
    static constexpr int kMaxChannels = 8;
    // Samples taken at a time by push.
    static constexpr std::size_t kChunk = 8192;
    static constexpr int kSegment = 64;  // transient detection

    struct BlockConfig {
        int blockSize = 0;
        ForwardMdct mdct;
        PsychoModel psycho;
        EncoderFloor floor;
        EncoderResidue residue;
        int bandwidth = 0;  // spectral lines coded, from the low-pass frequency
        // From this line up, a stereo pair may code one value for both channels (point stereo,
        // see pointValue): the two floors alone tell them apart there. bandwidth where the pair
        // stays lossless.
        int pointLine = 0;
    };

    // channels clamped to 1..8, quality to 0..10.
    Encoder(int channels, std::uint32_t sampleRate, int quality);
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    std::uint32_t estimatedBitrate() const;
    std::vector<std::uint8_t> identificationHeader(std::int32_t nominalBitrate) const;
    std::vector<std::uint8_t> commentHeader(const AudioMetadata& metadata, std::string_view vendor) const;
    std::vector<std::uint8_t> setupHeader() const;

    // Planar samples in Vorbis channel order; NaN and infinities become 0, the rest is clamped
    // to -8..8. Ignored after finish.
    void push(const float* const* channels, std::uint64_t count);
    // Encodes what is left; afterwards push and finish do nothing.
    void finish();
    // The next ready packet, moved out; false when none is queued.
    bool nextPacket(EncodedPacket& packet);

    // A line's residue: value / curve rounded (halves away from zero) and clamped to the
    // residue's range.
    static int quantiseResidue(float value, float curve);
    // Square polar coupling of a stereo pair's residue values: channel 0 takes the magnitude,
    // channel 1 the angle; a Vorbis I decoder's decoupling gives both back.
    static void couple(int& a, int& b);
    // Point stereo on one line of a coupled pair: the one residue value whose products with the
    // two floor curves come nearest both lines (least squares), or none when it lies more than
    // `reach` steps from either channel's own value there (the line then stays lossless).
    static std::optional<int> pointValue(float left, float leftCurve, float right, float rightCurve, double reach);
    // The window of a block and its neighbours, `size` values.
    void buildWindow(int size, bool previousLong, bool nextLong, bool isLong, float* out) const;

    int channels() const noexcept { return channels_; }
    int quality() const noexcept { return quality_; }
    std::int64_t totalSamples() const noexcept { return totalSamples_; }
    const std::vector<EncoderCodebook>& books() const noexcept { return books_; }
    const BlockConfig& shortConfig() const noexcept { return shortConfig_; }
    const BlockConfig& longConfig() const noexcept { return longConfig_; }
    int shortBlockSize() const noexcept { return shortBlock_; }
    int longBlockSize() const noexcept { return longBlock_; }
    int longBlocks() const noexcept { return longBlocks_; }
    int shortBlocks() const noexcept { return shortBlocks_; }

private:
    void buildBooks();
    void configure(BlockConfig& config, int blockSize, int posts, double lowpass, double pointStereo,
                   const PsychoTuning& tuning);
    void analyseSegments();
    void process();
    bool transientIn(std::int64_t from, std::int64_t to) const;
    void decideNext(std::int64_t centre, bool isLong, std::int64_t& nextCentre, bool& nextLong) const;
    bool firstBlockShort() const;
    static int longBlockFor(std::uint32_t sampleRate);
    static int shortBlockFor(int longBlock);
    // Samples a block needs past its centre before it is encoded (its look-ahead included).
    std::int64_t lookAhead() const noexcept { return longBlock_ * 3 / 4 + shortBlock_ / 2; }
    static double riseRatioFor(std::uint32_t sampleRate, int longBlock);
    void shareValues(const BlockConfig& config);
    void encodeBlock(std::int64_t centre, bool isLong, bool previousLong, bool nextLong, EncodedPacket& packet);
    float sample(int channel, std::int64_t index) const;

    int longBlocks_ = 0, shortBlocks_ = 0;
    std::uint64_t floorBits_ = 0, residueBits_ = 0;
    int channels_;
    std::uint32_t sampleRate_;
    int quality_;
    int longBlock_, shortBlock_;
    std::vector<EncoderCodebook> books_;
    EncoderResidue::Books residueBooks_;
    int floorMasterBook_ = -1;
    int floorSubclassBooks_[4] = {-1, -1, -1, -1};
    BlockConfig shortConfig_, longConfig_;
    std::vector<float> shortSlope_, longSlope_;

    std::vector<std::vector<float>> history_;
    std::int64_t historyStart_ = 0;
    std::int64_t totalSamples_ = 0;
    bool finishing_ = false, finished_ = false;
    std::vector<std::uint8_t> transients_;
    std::int64_t transientBase_ = 0;
    std::vector<float> lastSample_;
    double envelope_ = 0;
    double riseRatio_;
    double pointReach_ = 0;
    std::uint8_t sounding_ = 0;  // of the last 8 segments (the newest lowest), those that sounded
    bool sustained_ = false;     // a sustained sound has not fallen yet
    std::int64_t analysedUpTo_ = 0;
    bool started_ = false;
    std::int64_t centre_ = 0;
    bool currentLong_ = true, previousLong_ = true;
    std::int64_t blocksEncoded_ = 0;
    std::deque<EncodedPacket> packets_;

    std::vector<float> window_, frame_, target_;
    std::vector<std::vector<float>> spectra_, masks_, curves_;
    std::vector<std::vector<int>> posts_, coded_, residues_;
    std::vector<int> interleaved_;
    std::vector<bool> inUse_;
    BitWriter bits_;
};

}  // namespace morvel::formats::vorbis
