#include "framework/audioformats/vorbis/VorbisEncoder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "framework/audioformats/vorbis/VorbisComment.h"
#include "framework/audioformats/vorbis/VorbisWindow.h"
#include "framework/audioformats/vorbis/internal/VorbisEncoderTables.h"

namespace morvel::formats::vorbis {

namespace {

struct QualitySettings {
    double maskOffset;
    double athOffset;
    double tonalOffset;  // masking offsets of a fully tonal and a fully noise-like masker
    double noiseOffset;
    double loudNoiseOffset;  // the most a loud noise-like masker in the upper bands gets on top
    double lowpassHz;
    double pointStereoHz;  // from here up a stereo pair may share one residue value per line (0: never)
    double pointReach;     // on lines where it lies within this many steps of each channel's own
    double lowRateOffset;  // dB added to maskOffset where long blocks are shorter than 2048 samples
    double kbps;           // per two channels
};

// Where long blocks are shorter than 2048 samples (below about 31 kHz), chosen on speech at
// 22.05 kHz beside oggenc: a spreading toward higher bands of 4 dB per Bark rather than 15 masks
// the weak upper bands of a voice from its loud low ones, and the precision so saved goes back,
// by a larger masking offset, to where the noise was audible; the low bands' extra offset
// (lowBoost) is halved and ends at 12 Bark, tonal maskers get 4 dB less. Loud noise-like maskers
// get nothing extra: oggenc's own q0 leaves 22.05 kHz noise far noisier than ours already.
void lowRateTuning(PsychoTuning& tuning, double offset) {
    tuning.spreadUp = 4;
    tuning.maskOffset += offset;
    tuning.tonalOffset -= 4;
    tuning.lowBoost = 8;
    tuning.lowBoostEnd = 12;
    tuning.loudNoiseOffset = 0;
}

// Per quality index 0 to 10, chosen at q0, q3, q5, q8 and q10 on a table of signals beside
// oggenc (speech, a plucked chord, noise bursts, a sweep, a music mix; by a noise-to-mask
// measure) as the values meeting the most signals at no larger file and no more audible noise,
// and interpolated linearly in between. The tonal and noise-like offsets place each quality on
// the size/noise curve of tonal and of noise-like material separately: at q5 and q8 noise-like
// maskers get about 20 dB less precision than tonal ones, where broadband noise otherwise takes
// more bits than oggenc's for less noise than it needs; at q0 both get the same, since a lower
// offset there leaves a music mix's noise-like bands uncoded and audible. From q0 to q2 a
// noise-like masker that is loud in absolute terms in the upper bands (white noise near -12
// dBFS, not the quieter high bands of pink noise in a mix) gets up to 5 dB more offset: there
// the coding noise under it is loud enough to be heard, while the mix's is not. The low-pass
// frequencies lie a little above those at which libvorbis's own encodings of white noise fall
// away (a sweep's top frames are lost below them); the absolute threshold falls faster from q4
// on, where a threshold at -6 - q dB left the noise of quiet high bands audible beside
// libvorbis's.
QualitySettings settingsFor(int quality) {
    static constexpr double kOffset[11] = {-10, -7.7, -5.3, -3, 1.2, 5.5, 7.8, 10.2, 12.5, 17.2, 22};
    static constexpr double kAthOffset[11] = {-6, -8, -10, -12, -13, -14, -17, -20.5, -24, -30, -36};
    static constexpr double kTonalOffset[11] = {11.8, 14.9, 17.9, 21, 23, 25, 24.3, 23.7, 23, 21.5, 20};
    static constexpr double kNoiseOffset[11] = {11.8, 11.7, 11.6, 11.5, 8.5, 5.5, 4.8, 4.2, 3.5, 5.5, 7.5};
    static constexpr double kLoudNoiseOffset[11] = {5, 3.3, 1.7, 0, 0, 0, 0, 0, 0, 0, 0};
    static constexpr double kLowpass[11] = {16000, 16500, 17000, 17500, 18500, 20500,
                                            21000, 21000, 21500, 21500, 22000};
    // Point stereo: by the noise-to-mask measure a shared value saves bytes at about the cost in
    // noise of a lower masking offset, so it is kept to lines within a step or so of both
    // channels' own values; at q9 and q10 the pair stays lossless.
    static constexpr double kPointStereoKhz[11] = {3, 3, 3, 3, 3, 3, 6, 6, 6, 0, 0};
    static constexpr double kPointReach[11] = {1.3, 1.3, 1.3, 1.3, 1.3, 1.3, 1, 1, 1, 0, 0};
    static constexpr double kLowRateOffset[11] = {10.5, 10.5, 10.5, 10.5, 10.75, 11, 11.8, 12.7, 13.5, 8.75, 4};
    static constexpr double kKbps[11] = {55, 75, 95, 115, 135, 160, 185, 210, 240, 280, 320};
    return {kOffset[quality],          kAthOffset[quality], kTonalOffset[quality],           kNoiseOffset[quality],
            kLoudNoiseOffset[quality], kLowpass[quality],   1000 * kPointStereoKhz[quality], kPointReach[quality],
            kLowRateOffset[quality],   kKbps[quality]};
}

constexpr int kShortPosts = 18;
constexpr int kLongPosts = 42;

void putSignature(std::vector<std::uint8_t>& bytes, std::uint8_t type) {
    bytes.push_back(type);
    for (const char c : std::string_view("vorbis"))
        bytes.push_back(std::uint8_t(c));
}

void putLe32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(std::uint8_t(value >> (8 * i)));
}

}  // namespace

Encoder::Encoder(int channels, std::uint32_t sampleRate, int quality)
    : channels_(std::clamp(channels, 1, kMaxChannels)),
      sampleRate_(sampleRate),
      quality_(std::clamp(quality, 0, 10)),
      longBlock_(longBlockFor(sampleRate)),
      shortBlock_(shortBlockFor(longBlock_)),
      riseRatio_(riseRatioFor(sampleRate, longBlock_)) {
    buildBooks();
    const QualitySettings settings = settingsFor(quality_);
    pointReach_ = settings.pointReach;
    PsychoTuning tuning;
    tuning.maskOffset = settings.maskOffset;
    tuning.athOffset = settings.athOffset;
    tuning.tonalOffset = settings.tonalOffset;
    tuning.noiseOffset = settings.noiseOffset;
    tuning.loudNoiseOffset = settings.loudNoiseOffset;
    if (longBlock_ < kLongBlock)
        lowRateTuning(tuning, settings.lowRateOffset);
    configure(shortConfig_, shortBlock_, kShortPosts, settings.lowpassHz, settings.pointStereoHz, tuning);
    configure(longConfig_, longBlock_, kLongPosts, settings.lowpassHz, settings.pointStereoHz, tuning);
    shortSlope_ = windowSlope(shortBlock_);
    longSlope_ = windowSlope(longBlock_);

    const auto channelCount = std::size_t(channels_);
    const std::size_t lines = kLongBlock / 2;
    history_.resize(channelCount);
    lastSample_.assign(channelCount, 0.0f);
    window_.assign(kLongBlock, 0.0f);
    frame_.assign(kLongBlock, 0.0f);
    target_.assign(lines, 0.0f);
    spectra_.assign(channelCount, std::vector<float>(lines));
    masks_.assign(channelCount, std::vector<float>(lines));
    curves_.assign(channelCount, std::vector<float>(lines));
    posts_.assign(channelCount, std::vector<int>(kLongPosts + 2));
    coded_.assign(channelCount, std::vector<int>(kLongPosts + 2));
    residues_.assign(channelCount, std::vector<int>(lines));
    interleaved_.assign(channelCount * lines, 0);
    inUse_.assign(channelCount, false);
}

void Encoder::configure(BlockConfig& config, int blockSize, int posts, double lowpass, double pointStereo,
                        const PsychoTuning& tuning) {
    const int lines = blockSize / 2;
    config.blockSize = blockSize;
    config.mdct.init(blockSize);
    config.psycho.init(lines, double(sampleRate_), tuning);
    config.floor.init(lines, double(sampleRate_), posts, floorMasterBook_, floorSubclassBooks_);
    const double nyquist = double(sampleRate_) / 2;
    config.bandwidth = std::clamp(int(std::ceil(lowpass / nyquist * lines)), 1, lines);
    config.pointLine =
        pointStereo > 0 ? std::min(int(std::ceil(pointStereo / nyquist * lines)), config.bandwidth) : config.bandwidth;
    const int partition = EncoderResidue::partitionSizeFor(channels_);
    const int coded = (channels_ * config.bandwidth + partition - 1) / partition * partition;
    config.residue.init(std::min(coded, channels_ * lines), residueBooks_, partition);
}

void Encoder::buildBooks() {
    books_.clear();
    // The tables are constant, and a test builds every book of every quality from them.
    const auto add = [&](Result<EncoderCodebook> book) {
        if (!book)
            std::abort();
        books_.push_back(book.takeValue());
        return int(books_.size()) - 1;
    };
    const auto scalar = [&](const char* letters, int dimensions) {
        return add(EncoderCodebook::fromLengths(tables::lengthsOf(letters), dimensions));
    };
    const auto lattice = [&](const char* letters, int dimensions, EncoderCodebook::Lattice values) {
        return add(EncoderCodebook::fromLengths(tables::lengthsOf(letters), dimensions, values));
    };
    const tables::FloorLengths& floor = tables::kFloorLengths;
    floorMasterBook_ = scalar(floor.master, 1);
    for (int s = 1; s <= 3; ++s)
        floorSubclassBooks_[s] = scalar(floor.subclass[s - 1], 1);
    const tables::ResidueLengths& residue = tables::kResidueLengths[quality_];
    residueBooks_.classbook = scalar(residue.classbook, EncoderResidue::kClassesPerWord);
    residueBooks_.single[1] = lattice(residue.single[0], 4, {3, -1, 1});
    residueBooks_.single[2] = lattice(residue.single[1], 2, {5, -2, 1});
    residueBooks_.single[3] = lattice(residue.single[2], 2, {9, -4, 1});
    residueBooks_.single[4] = lattice(residue.single[3], 2, {17, -8, 1});
    for (int pass = 0, step = 1; pass < 4; ++pass, step *= 9)
        residueBooks_.cascade[pass] = lattice(residue.cascade[pass], 2, {9, -4 * step, step});
}

std::uint32_t Encoder::estimatedBitrate() const {
    return std::uint32_t(settingsFor(quality_).kbps * 1000 * channels_ * 0.5);
}

std::vector<std::uint8_t> Encoder::identificationHeader(std::int32_t nominalBitrate) const {
    std::vector<std::uint8_t> bytes;
    putSignature(bytes, 1);
    putLe32(bytes, 0);
    bytes.push_back(std::uint8_t(channels_));
    putLe32(bytes, sampleRate_);
    putLe32(bytes, 0);
    putLe32(bytes, std::uint32_t(nominalBitrate));
    putLe32(bytes, 0);
    bytes.push_back(
        std::uint8_t(std::countr_zero(unsigned(shortBlock_)) | (std::countr_zero(unsigned(longBlock_)) << 4)));
    bytes.push_back(1);
    return bytes;
}

std::vector<std::uint8_t> Encoder::commentHeader(const AudioMetadata& metadata, std::string_view vendor) const {
    std::vector<std::uint8_t> bytes;
    putSignature(bytes, 3);
    const auto body = vorbiscomment::build(metadata, vendor);
    bytes.insert(bytes.end(), body.begin(), body.end());
    bytes.push_back(1);
    return bytes;
}

std::vector<std::uint8_t> Encoder::setupHeader() const {
    BitWriter writer;
    writer.write(5, 8);
    for (const char c : std::string_view("vorbis"))
        writer.write(std::uint8_t(c), 8);
    writer.write(std::uint32_t(books_.size() - 1), 8);
    for (const auto& book : books_)
        book.writeHeader(writer);
    writer.write(0, 6);   // one time-domain transform
    writer.write(0, 16);  // its placeholder
    writer.write(1, 6);   // two floors
    shortConfig_.floor.writeHeader(writer);
    longConfig_.floor.writeHeader(writer);
    writer.write(1, 6);  // two residues
    shortConfig_.residue.writeHeader(writer);
    longConfig_.residue.writeHeader(writer);
    writer.write(1, 6);  // two mappings
    for (std::uint32_t m = 0; m < 2; ++m) {
        writer.write(0, 16);
        writer.write(0, 1);  // one submap
        if (channels_ == 2) {
            writer.write(1, 1);
            writer.write(0, 8);  // one coupling step
            writer.write(0, 1);  // magnitude: channel 0
            writer.write(1, 1);  // angle: channel 1
        } else {
            writer.write(0, 1);
        }
        writer.write(0, 2);
        writer.write(0, 8);  // time configuration
        writer.write(m, 8);  // floor
        writer.write(m, 8);  // residue
    }
    writer.write(1, 6);  // two modes
    for (std::uint32_t m = 0; m < 2; ++m) {
        writer.write(m, 1);
        writer.write(0, 16);
        writer.write(0, 16);
        writer.write(m, 8);
    }
    writer.write(1, 1);
    writer.close();
    return std::move(writer.bytes());
}

}  // namespace morvel::formats::vorbis
