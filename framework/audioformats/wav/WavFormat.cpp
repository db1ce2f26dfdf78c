#include "framework/audioformats/wav/WavFormat.h"

#include <cstring>

namespace morvel {

bool WavFormat::canRead(const std::uint8_t* header, std::size_t size) const {
    if (size < 12)
        return false;
    const bool riff = std::memcmp(header, "RIFF", 4) == 0 || std::memcmp(header, "RF64", 4) == 0 ||
                      std::memcmp(header, "BW64", 4) == 0;
    return riff && std::memcmp(header + 8, "WAVE", 4) == 0;
}

AudioReaderResult WavFormat::createReader(std::unique_ptr<formats::InputStream> stream) const {
    return formats::upcast<AudioFormatReader>(WavReader::open(std::move(stream)));
}

AudioWriterResult WavFormat::createWriter(std::unique_ptr<formats::OutputStream> stream,
                                          const WriterOptions& options) const {
    return formats::createWriterChecked<WavWriter>(name(), std::move(stream), options);
}

}  // namespace morvel
