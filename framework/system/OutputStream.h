#pragma once
// A sequential sink of bytes. Positions are signed 64-bit byte counts.
#include <cstdint>

namespace morvel {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // True when all count bytes were taken.
    virtual bool write(const void* bytes, int64_t count) = 0;
    virtual void flush() = 0;
    virtual int64_t getPosition() = 0;
    // True when the position was set.
    virtual bool setPosition(int64_t position) = 0;
};

}  // namespace morvel
