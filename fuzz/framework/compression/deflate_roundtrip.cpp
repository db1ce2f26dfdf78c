// Any bytes, compressed at the level, in the format and in write pieces that the first bytes
// choose, come back unchanged through the decoder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/compression/DeflateEncoder.h"
#include "framework/compression/InflateDecoder.h"
#include "framework/core/MemoryBlock.h"
#include "framework/system/MemoryInputStream.h"
#include "framework/system/MemoryOutputStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int level = data[0] % 11 - 1;
    const auto format = morvel::CompressionFormat(data[1] % 3);
    const size_t piece = size_t(data[1] / 3) * 97 + 1;
    const uint8_t* payload = data + 2;
    const size_t length = size - 2;
    morvel::MemoryBlock compressed;
    {
        morvel::MemoryOutputStream out(compressed, false);
        morvel::DeflateEncoder encoder(out, level, format);
        for (size_t at = 0; at < length; at += piece)
            if (!encoder.write(payload + at, std::min(piece, length - at)))
                std::abort();
        if (!encoder.finish())
            std::abort();
    }
    morvel::MemoryInputStream in(compressed.getData(), compressed.getSize(), false);
    morvel::InflateDecoder decoder(in, format);
    std::vector<uint8_t> back(length + 1);
    size_t got = 0;
    while (unsigned long n = decoder.read(back.data() + got, (unsigned long)(back.size() - got)))
        got += n;
    if (decoder.hasFailed() || got != length || !std::equal(payload, payload + length, back.begin()))
        std::abort();
    return 0;
}
