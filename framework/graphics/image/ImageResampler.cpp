#include "framework/graphics/image/ImageResampler.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/Saturating.h"

namespace morvel {

namespace {

double filterBase(Image::ResamplingQuality quality) {
    switch (quality) {
        case Image::triangle:
            return 1.0;
        case Image::catmullRom:
            return 2.0;
        case Image::lanczos3:
            return 3.0;
        default:
            return 0.5;
    }
}

double filterWeight(Image::ResamplingQuality quality, double x) {
    constexpr double pi = 3.14159265358979323846;
    switch (quality) {
        case Image::triangle:
            return x < 1.0 ? 1.0 - x : 0.0;
        case Image::catmullRom:
            if (x < 1.0)
                return 1.5 * x * x * x - 2.5 * x * x + 1.0;
            if (x < 2.0)
                return -0.5 * x * x * x + 2.5 * x * x - 4.0 * x + 2.0;
            return 0.0;
        case Image::lanczos3:
            if (x < 1e-9)
                return 1.0;
            if (x >= 3.0)
                return 0.0;
            return 3.0 * std::sin(pi * x) * std::sin(pi * x / 3.0) / ((pi * x) * (pi * x));
        default:
            return x < 0.5 ? 1.0 : 0.0;
    }
}

// The filter table flattened: weights of index i are weights[offset[i] … offset[i] + count[i]).
struct FlatTable {
    std::vector<std::int32_t> first, count, offset;
    std::vector<float> weights;
    std::int32_t minFirst = 0, maxEnd = 0, maxCount = 0;
    // Every index i takes source index i alone (weight 1, the others 0), as when a size stays.
    bool identity = true;

    explicit FlatTable(const std::vector<ImageResampler::Taps>& table) {
        minFirst = table.empty() ? 0 : table.front().first;
        for (const auto& t : table) {
            const std::int32_t i = std::int32_t(first.size());
            for (std::size_t k = 0; k < t.weights.size(); ++k)
                identity = identity && t.weights[k] == (t.first + std::int32_t(k) == i ? 1.0f : 0.0f);
            first.push_back(t.first);
            count.push_back(std::int32_t(t.weights.size()));
            offset.push_back(std::int32_t(weights.size()));
            weights.insert(weights.end(), t.weights.begin(), t.weights.end());
            minFirst = std::min(minFirst, t.first);
            maxEnd = std::max(maxEnd, t.first + std::int32_t(t.weights.size()));
            maxCount = std::max(maxCount, std::int32_t(t.weights.size()));
        }
    }
};

// round(clamp(v, 0, 255)) with halves away from zero, four lanes at a time.
inline __m128i roundClamp(__m128 v) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    __m128i r = _mm_cvtps_epi32(v);  // nearest, ties to even
    const __m128 tie = _mm_cmpeq_ps(_mm_sub_ps(_mm_cvtepi32_ps(r), v), _mm_set1_ps(-0.5f));
    return _mm_sub_epi32(r, _mm_castps_si128(tie));  // a tie rounded down goes up instead
}

// Four pixels of floats in memory order (blue, green, red, alpha) to premultiplied words,
// each colour channel clamped to its alpha.
inline __m128i finishPixels(__m128 p0, __m128 p1, __m128 p2, __m128 p3) {
    const __m128i lo = _mm_packs_epi32(roundClamp(p0), roundClamp(p1));
    const __m128i hi = _mm_packs_epi32(roundClamp(p2), roundClamp(p3));
    const __m128i loA = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xFF), 0xFF);
    const __m128i hiA = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xFF), 0xFF);
    return _mm_packus_epi16(_mm_min_epi16(lo, loA), _mm_min_epi16(hi, hiA));
}

inline std::uint8_t finishByte(float v) {
    v = std::min(std::max(v, 0.0f), 255.0f);
    return std::uint8_t(double(v) + 0.5);
}

// One axis-separable resampling job. Horizontally filtered source rows are made on demand
// into a ring of maxCount rows, since each destination row needs a window of source rows
// that only moves forwards.
class Resampler {
public:
    Resampler(const Image::BitmapData& src, const Image::BitmapData& dst, Image::ResamplingQuality quality)
        : src_(src),
          dst_(dst),
          channels_(src.pixelFormat == Image::SingleChannel ? 1 : 4),
          h_(ImageResampler::weights(src.width, dst.width, quality)),
          v_(ImageResampler::weights(src.height, dst.height, quality)),
          leftPad_(std::max(0, -h_.minFirst)),
          rightPad_(std::max(0, h_.maxEnd - src.width)),
          sourceRow_(std::size_t(leftPad_ + src.width + rightPad_) * std::size_t(channels_)),
          ringRows_(std::size_t(v_.maxCount)),
          ring_(ringRows_ * std::size_t(dst.width) * std::size_t(channels_)) {}

    void run() {
        const int rows = dst_.height;
        for (int y = 0; y < rows; ++y) {
            const int first = v_.first[std::size_t(y)], count = v_.count[std::size_t(y)];
            const int lo = clampRow(first), hi = clampRow(first + count - 1);
            for (int r = std::max(nextRow_, lo); r <= hi; ++r)
                filterRow(r);
            nextRow_ = std::max(nextRow_, hi + 1);
            taps_.clear();
            rowPointers_.clear();
            for (int k = 0; k < count; ++k) {
                taps_.push_back(v_.weights[std::size_t(v_.offset[std::size_t(y)] + k)]);
                rowPointers_.push_back(ringRow(clampRow(first + k)));
            }
            if (channels_ == 4)
                verticalPixels(dst_.getLinePointer(y));
            else
                verticalBytes(dst_.getLinePointer(y));
        }
    }

private:
    int clampRow(int r) const { return std::clamp(r, 0, src_.height - 1); }

    float* ringRow(int r) {
        return ring_.data() + std::size_t(r) % ringRows_ * std::size_t(dst_.width) * std::size_t(channels_);
    }

    void loadSourceRow(int y) {
        const std::uint8_t* p = src_.getLinePointer(y);
        float* out = sourceRow_.data() + std::size_t(leftPad_) * std::size_t(channels_);
        const int w = src_.width;
        if (src_.pixelFormat == Image::SingleChannel) {
            for (int x = 0; x < w; ++x)
                out[x] = float(p[x]);
        } else if (src_.pixelFormat == Image::ARGB) {
            for (int x = 0; x < 4 * w; ++x)
                out[x] = float(p[x]);
        } else {
            for (int x = 0; x < w; ++x) {
                const PixelARGB px = src_.getPixelARGB(x, y);
                out[4 * x + 0] = float(pixelBlue(px));
                out[4 * x + 1] = float(pixelGreen(px));
                out[4 * x + 2] = float(pixelRed(px));
                out[4 * x + 3] = float(pixelAlpha(px));
            }
        }
        const std::size_t c = std::size_t(channels_);
        for (int i = 0; i < leftPad_; ++i)
            std::memcpy(sourceRow_.data() + std::size_t(i) * c, out, c * sizeof(float));
        const float* last = out + std::size_t(w - 1) * c;
        for (int i = 0; i < rightPad_; ++i)
            std::memcpy(out + std::size_t(w + i) * c, last, c * sizeof(float));
    }

    void filterRow(int y) {
        loadSourceRow(y);
        float* out = ringRow(y);
        const float* base = sourceRow_.data();
        // The sums of an identity table are the source values themselves (finite, not
        // negative: 0 × v adds nothing), so the row is copied.
        if (h_.identity) {
            std::memcpy(out, base + std::size_t(leftPad_) * std::size_t(channels_),
                        std::size_t(dst_.width) * std::size_t(channels_) * sizeof(float));
            return;
        }
        for (int x = 0; x < dst_.width; ++x) {
            const std::size_t i = std::size_t(x);
            const float* w = h_.weights.data() + h_.offset[i];
            const int n = h_.count[i];
            const std::size_t start = std::size_t(h_.first[i] + leftPad_);
            if (channels_ == 4) {
                const float* s = base + start * 4;
                __m128 acc = _mm_setzero_ps();
                for (int k = 0; k < n; ++k)
                    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(w[k]), _mm_loadu_ps(s + 4 * k)));
                _mm_storeu_ps(out + 4 * i, acc);
            } else {
                const float* s = base + start;
                float acc = 0.0f;
                for (int k = 0; k < n; ++k)
                    acc = acc + w[k] * s[k];
                out[i] = acc;
            }
        }
    }

    // The weighted sum of the window's rows for floats [at, at + 4).
    __m128 column(std::size_t at) const {
        __m128 acc = _mm_setzero_ps();
        for (std::size_t k = 0; k < taps_.size(); ++k)
            acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(taps_[k]), _mm_loadu_ps(rowPointers_[k] + at)));
        return acc;
    }

    void verticalPixels(std::uint8_t* out) const {
        const std::size_t width = std::size_t(dst_.width);
        std::size_t x = 0;
        for (; x + 4 <= width; x += 4) {
            __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
            for (std::size_t k = 0; k < taps_.size(); ++k) {
                const __m128 w = _mm_set1_ps(taps_[k]);
                const float* row = rowPointers_[k] + 4 * x;
                for (int j = 0; j < 4; ++j)
                    acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(w, _mm_loadu_ps(row + 4 * j)));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), finishPixels(acc[0], acc[1], acc[2], acc[3]));
        }
        for (; x < width; ++x) {
            const __m128 z = _mm_setzero_ps();
            const int word = _mm_cvtsi128_si32(finishPixels(column(4 * x), z, z, z));
            std::memcpy(out + 4 * x, &word, 4);
        }
    }

    void verticalBytes(std::uint8_t* out) const {
        const std::size_t width = std::size_t(dst_.width);
        std::size_t x = 0;
        for (; x + 4 <= width; x += 4) {
            alignas(16) float sums[4];
            _mm_store_ps(sums, column(x));
            for (int j = 0; j < 4; ++j)
                out[x + std::size_t(j)] = finishByte(sums[j]);
        }
        for (; x < width; ++x) {
            float acc = 0.0f;
            for (std::size_t k = 0; k < taps_.size(); ++k)
                acc = acc + taps_[k] * rowPointers_[k][x];
            out[x] = finishByte(acc);
        }
    }

    const Image::BitmapData src_, dst_;
    const int channels_;
    const FlatTable h_, v_;
    const int leftPad_, rightPad_;
    std::vector<float> sourceRow_;
    const std::size_t ringRows_;
    std::vector<float> ring_;
    int nextRow_ = 0;
    std::vector<float> taps_;
    std::vector<const float*> rowPointers_;
};

}  // namespace

std::vector<ImageResampler::Taps> ImageResampler::weights(int sourceSize, int destinationSize,
                                                          Image::ResamplingQuality quality) {
    std::vector<Taps> table;
    if (sourceSize < 1 || destinationSize < 1)
        return table;
    table.resize(std::size_t(destinationSize));
    const double scale = double(destinationSize) / double(sourceSize);
    const double filterScale = std::min(scale, 1.0);
    const double radius = filterBase(quality) / filterScale;
    std::vector<double> raw;
    for (int i = 0; i < destinationSize; ++i) {
        const double c = (i + 0.5) / scale - 0.5;
        Taps& taps = table[std::size_t(i)];
        if (quality == Image::nearest) {
            taps.first = clampToInt(std::floor(c + 0.5), 0, sourceSize - 1);
            taps.weights = {1.0f};
            continue;
        }
        const int first = clampToInt(std::floor(c - radius));
        const int last = clampToInt(std::ceil(c + radius));
        raw.clear();
        double sum = 0.0;
        for (long long j = first; j <= last; ++j) {
            const double w = filterWeight(quality, std::fabs(filterScale * (double(j) - c)));
            raw.push_back(w);
            sum += w;
        }
        taps.first = first;
        taps.weights.resize(raw.size());
        for (std::size_t k = 0; k < raw.size(); ++k) {
            const float w = float(raw[k]);
            taps.weights[k] = sum != 0.0 ? float(double(w) / sum) : w;
        }
    }
    return table;
}

Image ImageResampler::resample(const Image& image, int width, int height, Image::ResamplingQuality quality) {
    if (image.isNull() || width < 1 || height < 1)
        return {};
    const Image::Format format = image.isSingleChannel() ? Image::SingleChannel : Image::ARGB;
    Image result(format, width, height, true);
    if (result.isNull())
        return result;
    Resampler(image.getBitmapData(), result.getBitmapData(), quality).run();
    return image.isRGB() ? result.convertedToFormat(Image::RGB) : result;
}

}  // namespace morvel
