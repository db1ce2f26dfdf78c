#pragma once
// Packs the packets of one logical stream into Ogg pages: each packet is laced into values of
// 255 and a last value below 255, a page is closed after a packet once its body reaches the
// target size (not after a packet at granule position 0) or when asked, and one that holds 255
// lacing values is closed at once, the next then continuing the packet. A page that fails to
// write is counted as sent; each result tells whether its pages reached the stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/audioformats/FormatStreams.h"

namespace morvel::formats::ogg {

class PageWriter {
public:
    // The stream belongs to the caller and must outlive the writer.
    PageWriter(OutputStream& stream, std::uint32_t serial, std::uint64_t targetSize)
        : stream_(stream), serial_(serial), targetSize_(targetSize) {}

    // The bytes of one page, its CRC filled in.
    static std::vector<std::uint8_t> buildPage(std::uint8_t flags, std::int64_t granule, std::uint32_t serial,
                                               std::uint32_t sequence, const std::vector<std::uint8_t>& lacing,
                                               const std::vector<std::uint8_t>& body);

    // Writes the pending page (with the last-page flag when asked); the write's result.
    bool emit(bool last);
    // Adds a packet; true when every page written meanwhile was written.
    bool addPacket(const std::uint8_t* bytes, std::size_t size, std::int64_t granule, bool flush, bool last);
    // Ends the stream with an empty page that has the last-page flag and the granule given.
    bool writeEmptyEos(std::int64_t granule);

    std::uint64_t bytesWritten() const noexcept { return bytesWritten_; }
    std::uint32_t sequence() const noexcept { return sequence_; }

private:
    OutputStream& stream_;
    std::uint32_t serial_;
    std::uint64_t targetSize_;
    std::uint32_t sequence_ = 0;
    std::vector<std::uint8_t> lacing_, body_;
    std::int64_t granule_ = -1;
    bool continued_ = false;
    bool first_ = true;
    std::uint64_t bytesWritten_ = 0;
};

}  // namespace morvel::formats::ogg
