/*
 * Recognises FLAC streams, with or without a leading ID3 tag, and connects FlacReader and
 * FlacWriter to the general format interface.
 */
#include "framework/audioformats/flac/FlacFormat.h"

#include <cstring>
#include <new>

#include "framework/audioformats/flac/internal/FlacHeader.h"
#include "framework/audioformats/flac/internal/FlacReader.h"
#include "framework/audioformats/flac/internal/FlacWriter.h"

namespace morvel {

bool FlacFormat::canRead(const std::uint8_t* header, std::size_t size) const {
    if (size >= 4 && std::memcmp(header, "fLaC", 4) == 0)
        return true;
    // An ID3v2 header is 10 bytes long and holds the tag's size, so fewer bytes cannot be
    // measured.
    if (size < 10 || std::memcmp(header, "ID3", 3) != 0)
        return false;
    const std::uint64_t tag = formats::flac::id3TagBytes(header);
    // A tag of 138 bytes needs 142 bytes of header; with fewer the answer is no.
    return tag + 4 <= size && std::memcmp(header + tag, "fLaC", 4) == 0;
}

AudioReaderResult FlacFormat::createReader(std::unique_ptr<formats::InputStream> stream) const {
    return formats::upcast<AudioFormatReader>(FlacReader::open(std::move(stream)));
}

std::vector<std::string> FlacFormat::qualityOptions() const {
    // The position in the list is the level, so entry 5 matches defaultQuality().
    return {"0 (fastest)", "1", "2", "3", "4", "5 (default)", "6", "7", "8 (smallest)"};
}

AudioWriterResult FlacFormat::createWriter(std::unique_ptr<formats::OutputStream> stream,
                                           const WriterOptions& options) const try {
    auto writer = std::make_unique<FlacWriter>(std::move(stream), options);
    // The constructor reports trouble through this flag, not by throwing.
    if (writer->failed)
        return AudioWriterResult::fail("FLAC: unsupported settings or cannot write header");
    return AudioWriterResult::ok(std::move(writer));
} catch (const std::bad_alloc&) {
    return AudioWriterResult::fail("FLAC: out of memory");
}

}  // namespace morvel
