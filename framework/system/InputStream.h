#pragma once
// A sequential source of bytes, with typed little- and big-endian readers built on `read`.
// Positions and lengths are signed 64-bit byte counts. A stream is used by one thread at a time.
#include <cstdint>

#include "framework/core/String.h"

namespace morvel {

class MemoryBlock;

class InputStream {
public:
    virtual ~InputStream() = default;
    // Total length in bytes; negative when the stream has no fixed length.
    virtual int64_t getTotalLength() = 0;
    // True when the position has reached the end.
    virtual bool isExhausted() = 0;
    // Copies up to maxBytes into the destination; the count copied, 0 at the end or on error.
    virtual int64_t read(void* destination, int64_t maxBytes) = 0;
    virtual int64_t getPosition() = 0;
    // True when the position was set.
    virtual bool setPosition(int64_t position) = 0;
    // Reads and discards up to count bytes, in pieces; nothing when count <= 0.
    virtual void skipNextBytes(int64_t count);

    // -1 without a fixed length, else the bytes between the position and the end.
    int64_t getNumBytesRemaining();
    // True when exactly count bytes arrived; reads until then or until a read gives 0.
    bool readFully(void* destination, int64_t count);

    // The next byte as 0..255, or -1 at the end.
    int readByte();
    // Fixed-size values; bytes missing at the end read as zero.
    int16_t readShort();
    int32_t readInt();
    int64_t readInt64();
    int16_t readShortBigEndian();
    int32_t readIntBigEndian();
    int64_t readInt64BigEndian();
    float readFloat();
    double readDouble();
    float readFloatBigEndian();
    double readDoubleBigEndian();
    // Unsigned base-128, least significant group first, at most ten bytes.
    int64_t readVarInt();

    // The bytes up to a zero byte (consumed, not returned) or the end.
    String readString();
    // The bytes up to a line feed (consumed), without one carriage return right before it or
    // at the end.
    String readNextLine();
    // All remaining bytes, unconverted.
    String readEntireStreamAsString();
    // Appends up to maximum bytes (all remaining ones when negative) to the block; the count.
    int64_t readIntoMemoryBlock(MemoryBlock& block, int64_t maximum = -1);

    // Piece sizes of the bulk readers.
    static constexpr int64_t kReadChunk = 16384;
    static constexpr int64_t kSkipChunk = 4096;
};

}  // namespace morvel
