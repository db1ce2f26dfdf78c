#include "framework/audioformats/vorbis/OggPageWriter.h"

#include <algorithm>

#include "framework/audioformats/Crc.h"
#include "framework/audioformats/vorbis/OggPage.h"
#include "framework/core/ByteOrder.h"

namespace morvel::formats::ogg {

std::vector<std::uint8_t> PageWriter::buildPage(std::uint8_t flags, std::int64_t granule, std::uint32_t serial,
                                                std::uint32_t sequence, const std::vector<std::uint8_t>& lacing,
                                                const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> page = {'O', 'g', 'g', 'S', 0, flags};
    page.reserve(Page::kHeaderBytes + lacing.size() + body.size());
    appendLittleEndian64(page, std::uint64_t(granule));
    appendLittleEndian32(page, serial);
    appendLittleEndian32(page, sequence);
    appendLittleEndian32(page, 0);
    page.push_back(std::uint8_t(lacing.size()));
    page.insert(page.end(), lacing.begin(), lacing.end());
    page.insert(page.end(), body.begin(), body.end());
    writeLittleEndian32(page.data() + 22, crc::oggCrc32(page.data(), page.size(), 0));
    return page;
}

bool PageWriter::emit(bool last) {
    const std::uint8_t flags =
        std::uint8_t((continued_ ? Page::kContinued : 0) | (first_ ? Page::kFirst : 0) | (last ? Page::kLast : 0));
    const auto page = buildPage(flags, granule_, serial_, sequence_, lacing_, body_);
    ++sequence_;
    lacing_.clear();
    body_.clear();
    granule_ = -1;
    continued_ = first_ = false;
    bytesWritten_ += page.size();
    return stream_.write(page.data(), page.size());
}

bool PageWriter::addPacket(const std::uint8_t* bytes, std::size_t size, std::int64_t granule, bool flush, bool last) {
    bool ok = true;
    std::size_t done = 0;
    for (;;) {
        if (lacing_.size() == 255) {
            ok = emit(false) && ok;
            continued_ = done > 0;
        }
        const std::size_t value = std::min<std::size_t>(size - done, 255);
        lacing_.push_back(std::uint8_t(value));
        body_.insert(body_.end(), bytes + done, bytes + done + value);
        done += value;
        if (value < 255)
            break;
    }
    granule_ = granule;
    // A packet at granule position 0 (a header, or the first audio packet, which yields no
    // samples) closes its page only when asked: a full page ending on the first audio packet
    // would give an audio page the position 0, which players take for a broken stream.
    if (flush || last || (body_.size() >= targetSize_ && granule != 0))
        ok = emit(last) && ok;
    return ok;
}

bool PageWriter::writeEmptyEos(std::int64_t granule) {
    if (!lacing_.empty() && !emit(false))
        return false;
    granule_ = granule;
    return emit(true);
}

}  // namespace morvel::formats::ogg
