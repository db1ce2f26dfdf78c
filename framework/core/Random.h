#pragma once
// xoshiro256** pseudo-random numbers, seeded through SplitMix64, and the secure random source.
#include <cstddef>
#include <cstdint>

namespace morvel {

class Random {
public:
    // Seeded from the steady clock mixed with 8 bytes of the secure random source.
    Random() noexcept;
    explicit Random(uint64_t seed) noexcept { setSeed(seed); }

    // Derives the four state words from the seed with SplitMix64.
    void setSeed(uint64_t seed) noexcept;

    // The next 64-bit output of the generator.
    int64_t nextInt64() noexcept { return int64_t(next()); }

    // A uniform value in [0, n); 0, without drawing, when n <= 0.
    int nextInt(int n) noexcept;

    // Uniform in [0, 1) with 24 and 53 random bits.
    float nextFloat() noexcept;
    double nextDouble() noexcept;

    // Fills the buffer from the system's secure random source; false only when there is none.
    static bool fillSecure(void* buffer, size_t count) noexcept;

    // The calling thread's own generator, made on its first call.
    static Random& getSystemRandom() noexcept;

private:
    uint64_t next() noexcept;

    uint64_t s_[4];
};

}  // namespace morvel
