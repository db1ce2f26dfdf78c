/*
 * Builds Vorbis headers and audio packets field by field and wraps them in Ogg pages, so that
 * tests know what a stream should decode to. The piece writers return bit strings that need not
 * end on a byte; SetupSpec holds them in lists a test may alter, and its body joins them in the
 * order the parser reads. Bytes are formed only once a packet is complete. Values are not checked
 * against their fields, which lets a test write broken headers, but a wrong width or count shifts
 * everything after it.
 */
#include "tests/framework/audioformats/vorbis/VorbisTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "framework/audioformats/vorbis/OggPageWriter.h"
#include "framework/audioformats/vorbis/VorbisBitReader.h"

namespace ardel::test::vorbis {

using morvel::formats::vorbis::ilog;

// The lowest bit goes first, as Vorbis packs its fields: put(6, 3) stores 0, 1, 1. Bits of the
// value above `count` are dropped silently, and a count of 0 writes nothing. A count above 64
// would shift past the width of the value.
Bits& Bits::put(std::uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        bits_.push_back(((value >> i) & 1) != 0);
    return *this;
}

// Joins without padding, so a piece may start in the middle of a byte. `more` has to be another
// object, as a vector cannot insert a range of itself.
Bits& Bits::append(const Bits& more) {
    bits_.insert(bits_.end(), more.bits_.begin(), more.bits_.end());
    return *this;
}

// Bit i lands in byte i / 8 at position i % 8. Nine bits give two bytes, the second with its upper
// seven bits zero.
Bytes Bits::bytes() const {
    Bytes out((bits_.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits_.size(); ++i)
        if (bits_[i])
            out[i / 8] |= std::uint8_t(1 << (i % 8));
    return out;
}

Bytes headerPacket(std::uint8_t type, const Bytes& body) {
    Bytes out = {type, 'v', 'o', 'r', 'b', 'i', 's'};
    audio::append(out, body);
    return out;
}

// Fields are whole bytes, so no bit writer is needed. The channel count is cut to one byte: 255 is
// the most that survives, 256 would become 0.
Bytes identification(int channels, std::uint32_t rate, std::uint8_t blockSizes, bool framing, std::uint32_t version) {
    Bytes body;
    audio::appendLE32(body, version);
    body.push_back(std::uint8_t(channels));
    audio::appendLE32(body, rate);
    audio::appendLE32(body, 0);       // maximum bit rate
    audio::appendLE32(body, 128000);  // nominal
    audio::appendLE32(body, 0);       // minimum
    body.push_back(blockSizes);
    body.push_back(framing ? 1 : 0);
    return headerPacket(1, body);
}

// Strings carry a 32-bit length and no terminator. The final byte holds the framing bit.
Bytes comment(const std::string& vendor, const std::vector<std::string>& tags) {
    Bytes body;
    audio::appendLE32(body, std::uint32_t(vendor.size()));
    audio::append(body, audio::bytesOf(vendor));
    audio::appendLE32(body, std::uint32_t(tags.size()));
    for (const auto& tag : tags) {
        audio::appendLE32(body, std::uint32_t(tag.size()));
        audio::append(body, audio::bytesOf(tag));
    }
    body.push_back(1);
    return headerPacket(3, body);
}

Bits book(const BookSpec& spec) {
    Bits b;
    b.put(0x564342, 24).put(std::uint64_t(spec.dimensions), 16);
    // Ordered counts, when given, take precedence: `lengths` is then ignored and the number of
    // entries comes from `entries`. Otherwise it is the size of `lengths`.
    if (!spec.orderedCounts.empty()) {
        b.put(std::uint64_t(spec.entries), 24).flag(true).put(std::uint64_t(spec.firstLength - 1), 5);
        int current = 0;
        for (const int count : spec.orderedCounts) {
            // The width shrinks with the entries still to be covered. For 4 entries in runs of 1
            // and 3, the first count takes ilog(4) = 3 bits and the second ilog(3) = 2.
            b.put(std::uint64_t(count), ilog(std::uint64_t(spec.entries - current)));
            current += count;
        }
    } else {
        b.put(spec.lengths.size(), 24).flag(false);
        // A length of 0 marks an unused entry, and one such entry makes the whole book sparse,
        // with a flag before each length. Lengths 1, 0, 1 take 6 + 1 + 6 = 13 bits after the
        // sparse flag.
        const bool sparse = std::find(spec.lengths.begin(), spec.lengths.end(), 0) != spec.lengths.end();
        b.flag(sparse);
        for (const int length : spec.lengths) {
            if (sparse)
                b.flag(length != 0);
            if (length != 0)
                b.put(std::uint64_t(length - 1), 5);
        }
    }
    b.put(std::uint64_t(spec.lookupType), 4);
    if (spec.lookupType != 0) {
        // The multiplicands are written as given; the caller has to supply as many as the parser
        // derives from lookup type, entries and dimensions.
        b.put(spec.minimum, 32).put(spec.delta, 32).put(std::uint64_t(spec.valueBits - 1), 4).flag(spec.sequence);
        for (const auto m : spec.multiplicands)
            b.put(m, spec.valueBits);
    }
    return b;
}

// The mantissa takes the low 21 bits, the exponent with a bias of 788 the next ten, the sign the
// top bit. Mantissa 1 with exponent 0 is the value 1.0.
std::uint32_t packedFloat(std::uint32_t mantissa, int exponent, bool negative) {
    return mantissa | std::uint32_t(exponent + 788) << 21 | (negative ? 0x80000000u : 0u);
}

morvel::formats::vorbis::Codebook parsedBook(const Bits& bits) {
    const Bytes bytes = bits.bytes();
    morvel::formats::vorbis::BitReader reader(bytes.data(), bytes.size());
    morvel::formats::vorbis::Codebook codebook;
    // Room for 16 MiB, drawn on by this book alone. A failed parse marks the test as failed but
    // still returns the book.
    std::size_t budget = size_t(1) << 24;
    EXPECT_TRUE(codebook.parse(reader, budget));
    return codebook;
}

Bits floor1(int multiplier, int rangeBits, const std::vector<int>& partitionClasses,
            const std::vector<std::function<void(Bits&)>>& classes, const std::vector<int>& xs) {
    Bits b;
    b.put(1, 16).put(partitionClasses.size(), 5);
    for (const int c : partitionClasses)
        b.put(std::uint64_t(c), 4);
    for (const auto& writeClass : classes)
        writeClass(b);
    // The multiplier is stored less one in 2 bits, so 1 to 4 can be written. The range bits also
    // set the width of the X positions below.
    b.put(std::uint64_t(multiplier - 1), 2).put(std::uint64_t(rangeBits), 4);
    for (const int x : xs)
        b.put(std::uint64_t(x), rangeBits);
    return b;
}

// A row of `passBooks` belongs to one classification and its columns are the passes; a negative
// number skips a pass. The row 1, -1, -1, 2 gives cascade 1 + 8 = 9: low three bits 1, the flag
// set, then 1 in five bits.
Bits residue(int type, std::uint32_t begin, std::uint32_t end, std::uint32_t partitionSize, int classbook,
             const std::vector<std::vector<int>>& passBooks) {
    Bits b;
    b.put(std::uint64_t(type), 16).put(begin, 24).put(end, 24).put(partitionSize - 1, 24);
    b.put(passBooks.size() - 1, 6).put(std::uint64_t(classbook), 8);
    for (const auto& row : passBooks) {
        int cascade = 0;
        for (size_t pass = 0; pass < row.size(); ++pass)
            if (row[pass] >= 0)
                cascade |= 1 << pass;
        b.put(std::uint64_t(cascade & 7), 3).flag((cascade >> 3) != 0);
        if ((cascade >> 3) != 0)
            b.put(std::uint64_t(cascade >> 3), 5);
    }
    // A second loop, because the cascades of all classifications come before the first book
    // number.
    for (const auto& row : passBooks)
        for (const int bookNumber : row)
            if (bookNumber >= 0)
                b.put(std::uint64_t(bookNumber), 8);
    return b;
}

// Channel numbers are ilog(channels - 1) bits wide: 1 bit for two channels, 2 for three. With a
// single submap no mux numbers are written.
Bits mapping(int channels, const std::vector<std::pair<int, int>>& coupling) {
    Bits b;
    b.put(0, 16).flag(false).flag(!coupling.empty());
    if (!coupling.empty()) {
        b.put(coupling.size() - 1, 8);
        const int bits = ilog(std::uint64_t(channels - 1));
        for (const auto& [magnitude, angle] : coupling)
            b.put(std::uint64_t(magnitude), bits).put(std::uint64_t(angle), bits);
    }
    return b.put(0, 2).put(0, 8).put(0, 8).put(0, 8);
}

Bits mode(bool longBlock, int mappingNumber) {
    return Bits().flag(longBlock).put(0, 16).put(0, 16).put(std::uint64_t(mappingNumber), 8);
}

// The smallest setup that decodes to something: book 0 has no values and serves as classbook, book
// 1 yields the value 1, and the residue is one partition of two values.
SetupSpec::SetupSpec(int channelCount) : channels(channelCount) {
    books = {book({.dimensions = 1, .lengths = {1}}), book({.dimensions = 1,
                                                            .lengths = {1},
                                                            .lookupType = 1,
                                                            .minimum = 0,
                                                            .delta = packedFloat(1, 0),
                                                            .valueBits = 1,
                                                            .multiplicands = {1}})};
    floors = {floor1(1, 8)};
    residues = {residue(1, 0, 2, 2, 0, {{1}})};
    mappings = {mapping(channels)};
    modes = {mode(true, 0), mode(false, 0)};
}

// Counts are stored less one, so no list may be empty. The order is fixed by the format, and later
// pieces refer by number to earlier ones.
Bits SetupSpec::body() const {
    Bits b;
    b.put(books.size() - 1, 8);
    for (const auto& piece : books)
        b.append(piece);
    b.put(times.size() - 1, 6);
    for (const auto t : times)
        b.put(t, 16);
    for (const auto* list : {&floors, &residues, &mappings, &modes}) {
        b.put(list->size() - 1, 6);
        for (const auto& piece : *list)
            b.append(piece);
    }
    return b.flag(framing);
}

// Fits the default setup alone: two modes make the mode number one bit, 0 for long and 1 for
// short. Short blocks carry no window flags.
Bytes audioPacket(const std::vector<int>& levels, bool longBlock, bool previousLong, bool nextLong) {
    Bits b;
    b.flag(false).put(longBlock ? 0 : 1, 1);
    if (longBlock)
        b.flag(previousLong).flag(nextLong);
    int decoded = 0;
    for (const int level : levels) {
        b.flag(level != 0);
        if (level != 0) {
            // The default floor has just its two end posts, 8 bits each at multiplier 1. The same
            // level at both ends gives a flat curve; level 0 sends a single clear bit and no
            // floor.
            b.put(std::uint64_t(level), 8).put(std::uint64_t(level), 8);
            ++decoded;
        }
    }
    // A classword and two values per decoded channel, one bit each.
    b.put(0, 3 * decoded);
    return b.bytes();
}

Bytes oggStream(const std::vector<Bytes>& headers, const std::vector<StreamPacket>& packets, std::uint32_t serial) {
    audio::MemoryOutputStream out;
    morvel::formats::ogg::PageWriter pages(out, serial, 4096);
    // The first header gets a page of its own, and the last one closes its page so that audio
    // starts on a new one, as Ogg Vorbis requires.
    for (size_t i = 0; i < headers.size(); ++i)
        pages.addPacket(headers[i].data(), headers[i].size(), 0, i == 0 || i + 1 == headers.size(),
                        packets.empty() && i + 1 == headers.size());
    for (size_t i = 0; i < packets.size(); ++i)
        pages.addPacket(packets[i].data.data(), packets[i].data.size(), packets[i].granule, packets[i].closePage,
                        i + 1 == packets.size());
    return out.bytes;
}

std::vector<Bytes> synthHeaders(int channels, std::uint8_t blockSizes) {
    return {identification(channels, 44100, blockSizes), comment(), SetupSpec(channels).packet()};
}

// `blockSize` sets the granule positions alone and has to match the long block in the headers.
// Packet 0 only primes the overlap and stands at 0; with 2048, packet 9 stands at 9 * 1024 = 9216.
// `perPage` must be above 0.
std::vector<StreamPacket> synthPackets(int channels, int count, int perPage, int blockSize) {
    std::vector<StreamPacket> packets;
    for (int i = 0; i < count; ++i) {
        std::vector<int> levels;
        for (int c = 0; c < channels; ++c)
            levels.push_back(100 + (i * 37 + c * 51) % 150);
        packets.push_back({audioPacket(levels), std::int64_t(i) * (blockSize / 2), (i + 1) % perPage == 0});
    }
    return packets;
}

}  // namespace ardel::test::vorbis
