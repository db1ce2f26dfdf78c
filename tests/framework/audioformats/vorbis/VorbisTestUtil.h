#pragma once
// Helpers of the Vorbis tests: bits packed as Vorbis packs them, header packets and setup
// pieces built field by field, and small synthetic streams whose every packet decodes to a
// known block, framed into Ogg pages with chosen granule positions.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/audioformats/vorbis/VorbisCodebook.h"
#include "tests/framework/audioformats/AudioTestUtil.h"

namespace ardel::test::vorbis {

using audio::Bytes;

// Bits least significant first, as Vorbis I packs them.
class Bits {
public:
    Bits& put(std::uint64_t value, int count);
    Bits& flag(bool value) { return put(value ? 1 : 0, 1); }
    Bits& append(const Bits& more);
    size_t size() const { return bits_.size(); }
    // Padded with zero bits to a whole byte.
    Bytes bytes() const;

private:
    std::vector<bool> bits_;
};

// A header packet: the type byte, "vorbis", then the bytes.
Bytes headerPacket(std::uint8_t type, const Bytes& body);
// The 30-byte identification header.
Bytes identification(int channels, std::uint32_t rate, std::uint8_t blockSizes = 0xB8, bool framing = true,
                     std::uint32_t version = 0);
// A comment header with the vendor and the tags, and its framing bit.
Bytes comment(const std::string& vendor = "test", const std::vector<std::string>& tags = {});

// One codebook. Lengths 0 mark unused entries (the book is then sparse); an ordered book gives
// `entries` and runs of entries per length from `firstLength` instead. Multiplicands are for
// lookup types 1 and 2.
struct BookSpec {
    int dimensions = 1;
    std::vector<int> lengths = {};
    int entries = 0;
    int firstLength = 1;
    std::vector<int> orderedCounts = {};
    int lookupType = 0;
    std::uint32_t minimum = 0, delta = 0;  // packed floats
    int valueBits = 1;
    bool sequence = false;
    std::vector<std::uint32_t> multiplicands = {};
};
Bits book(const BookSpec& spec);
// The packed float of 2^exponent times mantissa (below 2^21).
std::uint32_t packedFloat(std::uint32_t mantissa, int exponent, bool negative = false);
// A codebook parsed from its bits; fails the test when it is refused.
morvel::formats::vorbis::Codebook parsedBook(const Bits& bits);

// The setup header of the synthetic streams, in pieces a test can replace. By default: a
// one-entry class book, a one-entry value book of the value 1, a floor 1 of two posts over
// [0, 256), a type 1 residue over the first two spectral values, one mapping (coupling the
// first two channels when there are two), and modes (long, short) of mapping 0.
struct SetupSpec {
    int channels = 1;
    std::vector<Bits> books;
    std::vector<std::uint32_t> times = {0};
    std::vector<Bits> floors;
    std::vector<Bits> residues;
    std::vector<Bits> mappings;
    std::vector<Bits> modes;
    bool framing = true;

    explicit SetupSpec(int channelCount = 1);
    Bits body() const;
    Bytes packet() const { return headerPacket(5, body().bytes()); }
};
Bits floor1(int multiplier, int rangeBits, const std::vector<int>& partitionClasses = {},
            const std::vector<std::function<void(Bits&)>>& classes = {}, const std::vector<int>& xs = {});
Bits residue(int type, std::uint32_t begin, std::uint32_t end, std::uint32_t partitionSize, int classbook,
             const std::vector<std::vector<int>>& passBooks);
Bits mapping(int channels, const std::vector<std::pair<int, int>>& coupling = {});
Bits mode(bool longBlock, int mappingNumber);

// An audio packet of the default setup: mode 0 (long) or 1 (short), each channel's floor from
// level (0 leaves that channel's floor unused) and its two residue values.
Bytes audioPacket(const std::vector<int>& levels, bool longBlock = true, bool previousLong = true,
                  bool nextLong = true);

// An Ogg file of the three headers and the packets, each with its granule position (-1 for
// none); the page closes after a packet when `closeAfter` says so, and the last page carries
// the last-page flag.
struct StreamPacket {
    Bytes data;
    std::int64_t granule = -1;
    bool closePage = false;
};
Bytes oggStream(const std::vector<Bytes>& headers, const std::vector<StreamPacket>& packets,
                std::uint32_t serial = 0x5EED);
// The headers of a default synthetic stream.
std::vector<Bytes> synthHeaders(int channels = 1, std::uint8_t blockSizes = 0xB8);
// `count` long packets of levels varying with their index, all pages closed every `perPage`
// packets with their granule positions (block size `blockSize`).
std::vector<StreamPacket> synthPackets(int channels, int count, int perPage, int blockSize);

}  // namespace ardel::test::vorbis
