#pragma once
// The container around deflate data, shared by the encoder, the decoder and the helpers.

namespace morvel {

// Scoped, so that `zlib` does not clash with the namespace morvel::zlib.
enum class CompressionFormat {
    raw = 0,     // bare deflate data (RFC 1951)
    zlib = 1,    // zlib header and Adler-32 trailer (RFC 1950)
    gzip = 2,    // gzip members with CRC-32 and size trailer (RFC 1952)
    detect = 3,  // decoder: gzip, zlib or raw by the first two bytes; encoder: zlib
};

}  // namespace morvel
