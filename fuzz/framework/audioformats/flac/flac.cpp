// Any bytes as a FLAC stream: opening never crashes and fails with a text; an opened stream is
// read through sequentially and at positions the input chooses, never delivering more than
// asked.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/audioformats/flac/FlacFormat.h"

namespace {

class Bytes : public morvel::formats::InputStream {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t read(void* dest, std::size_t bytes) override {
        const std::size_t n = std::min<std::uint64_t>(bytes, size_ - std::min<std::uint64_t>(pos_, size_));
        if (n != 0)
            std::memcpy(dest, data_ + pos_, n);
        pos_ += n;
        return n;
    }
    bool seek(std::uint64_t position) override {
        if (position > size_)
            return false;
        pos_ = position;
        return true;
    }
    std::uint64_t position() override { return pos_; }
    std::int64_t length() override { return std::int64_t(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::uint64_t pos_ = 0;
};

// Reading stops here, whatever length a header claims.
constexpr std::uint64_t kReadLimit = 1 << 20;
constexpr std::size_t kChunk = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto result = morvel::FlacFormat().createReader(std::make_unique<Bytes>(data, size));
    if (result.failed()) {
        if (result.getError().isEmpty())
            std::abort();
        return 0;
    }
    morvel::AudioFormatReader& reader = *result.getValue();
    if (reader.numChannels < 1 || reader.numChannels > 8)
        std::abort();
    std::vector<std::vector<std::int32_t>> channels(std::size_t(reader.numChannels), std::vector<std::int32_t>(kChunk));
    std::vector<std::int32_t*> pointers;
    for (auto& channel : channels)
        pointers.push_back(channel.data());

    const std::uint64_t end = std::min(reader.lengthInSamples, kReadLimit);
    for (std::uint64_t at = 0; at < end;) {
        const std::size_t got = reader.readPlanarInt(pointers.data(), at, kChunk);
        if (got > kChunk)
            std::abort();
        if (got == 0)
            break;
        at += got;
    }
    // Jumps chosen by the input's last bytes, backwards and forwards.
    for (std::size_t i = 0; i < 8 && i < size; ++i) {
        const std::uint64_t at = (std::uint64_t(data[size - 1 - i]) * 2654435761u) % (end + 64);
        if (reader.readPlanarInt(pointers.data(), at, 1000) > 1000)
            std::abort();
    }
    std::vector<float> floats(kChunk);
    std::vector<float*> floatPointers(std::size_t(reader.numChannels), floats.data());
    reader.read(floatPointers.data(), reader.numChannels, end / 2, kChunk);
    return 0;
}
