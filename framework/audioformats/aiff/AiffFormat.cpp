/*
 * Recognises AIFF and AIFC files and passes streams on to AiffReader::open and AiffWriter, turning
 * what they return into the general format results.
 */
#include "framework/audioformats/aiff/AiffFormat.h"

#include <cstring>

namespace morvel {

bool AiffFormat::canRead(const std::uint8_t* header, std::size_t size) const {
    // The size test comes first, since the comparisons read up to byte 11.
    return size >= 12 && std::memcmp(header, "FORM", 4) == 0 &&
           (std::memcmp(header + 8, "AIFF", 4) == 0 || std::memcmp(header + 8, "AIFC", 4) == 0);
}

AudioReaderResult AiffFormat::createReader(std::unique_ptr<formats::InputStream> stream) const {
    return formats::upcast<AudioFormatReader>(AiffReader::open(std::move(stream)));
}

AudioWriterResult AiffFormat::createWriter(std::unique_ptr<formats::OutputStream> stream,
                                           const WriterOptions& options) const {
    return formats::createWriterChecked<AiffWriter>(name(), std::move(stream), options);
}

}  // namespace morvel
