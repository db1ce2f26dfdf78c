// Ogg pages: what the page writer lays out (its CRCs judged by python3-crcmod), reading pages
// back, resynchronising after damage, assembling packets across pages, and following one
// logical stream among others.
#include <gtest/gtest.h>

#include "framework/audioformats/vorbis/OggPacketReader.h"
#include "framework/audioformats/vorbis/OggPage.h"
#include "framework/audioformats/vorbis/OggPageWriter.h"
#include "tests/framework/audioformats/AudioTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::formats::ogg::Packet;
using morvel::formats::ogg::PacketReader;
using morvel::formats::ogg::Page;
using morvel::formats::ogg::PageWriter;

Bytes filled(size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = std::uint8_t(seed + i * 7);
    return b;
}

// Every page of a file in order.
std::vector<Page> pagesOf(const Bytes& file) {
    auto stream = memoryStream(file);
    std::vector<Page> pages;
    Page page;
    while (morvel::formats::ogg::readPageAt(*stream, page))
        pages.push_back(page);
    return pages;
}

std::vector<Packet> packetsOf(const Bytes& file, std::uint32_t serial, std::uint64_t from = 0) {
    auto stream = memoryStream(file);
    PacketReader reader(*stream, serial);
    reader.seekToPage(from);
    std::vector<Packet> packets;
    Packet packet;
    while (reader.next(packet))
        packets.push_back(packet);
    return packets;
}

TEST(OggPages, LacingAndPageBreaks) {
    MemoryOutputStream out;
    PageWriter writer(out, 77, 4096);
    const Bytes p255 = filled(255, 1), big = filled(70000, 2), small = filled(10, 3);
    ASSERT_TRUE(writer.addPacket(p255.data(), p255.size(), 5, true, false));
    ASSERT_TRUE(writer.addPacket(nullptr, 0, 6, true, false));
    ASSERT_TRUE(writer.addPacket(big.data(), big.size(), 7, false, false));
    ASSERT_TRUE(writer.addPacket(small.data(), small.size(), 8, false, true));
    const auto pages = pagesOf(out.bytes);
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0].lacing, (Bytes{255, 0}));
    EXPECT_EQ(pages[0].flags, Page::kFirst);
    EXPECT_EQ(pages[0].granule, 5);
    EXPECT_EQ(pages[1].lacing, Bytes{0});
    // 70000 bytes: 255 lacing values of 255 on a page whose packet does not end there, then a
    // continued page that ends it, closed since its body passed the target size.
    EXPECT_EQ(pages[2].lacing, Bytes(255, 255));
    EXPECT_EQ(pages[2].granule, -1);
    EXPECT_EQ(pages[2].flags, 0);
    EXPECT_EQ(pages[3].flags, Page::kContinued);
    EXPECT_EQ(pages[3].granule, 7);
    EXPECT_EQ(pages[3].lacing.size(), 20u);
    EXPECT_EQ(pages[3].lacing.back(), 70000 % 255);
    EXPECT_EQ(pages[4].flags, Page::kLast);
    EXPECT_EQ(pages[4].lacing, Bytes{10});
    EXPECT_EQ(writer.bytesWritten(), out.bytes.size());
    EXPECT_EQ(writer.sequence(), 5u);

    const auto packets = packetsOf(out.bytes, 77);
    ASSERT_EQ(packets.size(), 4u);
    EXPECT_EQ(packets[0].data, p255);
    EXPECT_TRUE(packets[0].bos);
    EXPECT_EQ(packets[1].data, Bytes());
    EXPECT_EQ(packets[2].data, big);
    EXPECT_EQ(packets[2].granule, 7);  // completed on the page of granule 7
    EXPECT_EQ(packets[3].data, small);
    EXPECT_EQ(packets[3].granule, 8);
    EXPECT_TRUE(packets[3].eos);

    // Each page's CRC as python3-crcmod computes the Ogg checksum.
    if (!havePythonModules({"crcmod"}))
        GTEST_SKIP() << "python3-crcmod is not installed";
    const auto result = runPython(
        "import sys, crcmod; d = sys.stdin.buffer.read(); f = crcmod.mkCrcFun(0x104C11DB7, 0, False, 0); i = 0\n"
        "while i < len(d):\n"
        "    n = d[i + 26]; size = 27 + n + sum(d[i + 27:i + 27 + n]); p = bytearray(d[i:i + size]); stored = "
        "p[22:26]\n"
        "    p[22:26] = b'\\0' * 4; print(int.from_bytes(stored, 'little') == f(bytes(p))); i += size",
        {}, std::string(out.bytes.begin(), out.bytes.end()));
    EXPECT_EQ(result.output, "True\nTrue\nTrue\nTrue\nTrue\n");
}

TEST(OggPages, AnEmptyEndOfStreamPage) {
    MemoryOutputStream out;
    PageWriter writer(out, 9, 4096);
    ASSERT_TRUE(writer.writeEmptyEos(1234));
    ASSERT_EQ(out.bytes.size(), 27u);
    const auto pages = pagesOf(out.bytes);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].flags, Page::kFirst | Page::kLast);
    EXPECT_EQ(pages[0].granule, 1234);
    EXPECT_TRUE(pages[0].lacing.empty());

    MemoryOutputStream pending;
    PageWriter second(pending, 9, 4096);
    const Bytes data = filled(5, 4);
    second.addPacket(data.data(), data.size(), 3, false, false);
    ASSERT_TRUE(second.writeEmptyEos(10));
    const auto two = pagesOf(pending.bytes);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].granule, 3);
    EXPECT_FALSE(two[0].last());
    EXPECT_TRUE(two[1].last());
    pending.failWrites = true;
    EXPECT_FALSE(second.addPacket(data.data(), data.size(), 3, true, false));
    EXPECT_EQ(second.sequence(), 3u);  // counted although it failed
}

// Pages of two serials, interleaved; each packet of stream 1 spans two pages.
Bytes twoStreams() {
    MemoryOutputStream out;
    PageWriter a(out, 1, 100), b(out, 2, 100);
    for (int i = 0; i < 6; ++i) {
        const Bytes pa = filled(70000, std::uint8_t(i)), pb = filled(30, std::uint8_t(100 + i));
        a.addPacket(pa.data(), pa.size(), 1000 + i, false, i == 5);
        b.addPacket(pb.data(), pb.size(), 2000 + i, true, i == 5);
    }
    return out.bytes;
}

TEST(OggPacketReader, FollowsOneSerialAndSkipsDamage) {
    const Bytes file = twoStreams();
    const auto ones = packetsOf(file, 1), twos = packetsOf(file, 2);
    ASSERT_EQ(ones.size(), 6u);
    ASSERT_EQ(twos.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ones[size_t(i)].data, filled(70000, std::uint8_t(i)));
        EXPECT_EQ(twos[size_t(i)].data, filled(30, std::uint8_t(100 + i)));
        EXPECT_EQ(twos[size_t(i)].granule, 2000 + i);
    }
    EXPECT_TRUE(ones[5].eos);

    // One flipped bit in a page of stream 2: its packet is gone, the rest reads on.
    const auto pages = pagesOf(file);
    Bytes damaged = file;
    const Page& third = pages[2];
    ASSERT_EQ(third.serial, 2u);
    damaged[size_t(third.offset) + 40] ^= 0x10;
    auto stream = memoryStream(damaged);
    stream->seek(third.offset);
    Page page;
    EXPECT_FALSE(morvel::formats::ogg::readPageAt(*stream, page));
    EXPECT_TRUE(morvel::formats::ogg::findNextPage(*stream, third.offset, damaged.size(), page));
    EXPECT_EQ(page.offset, pages[3].offset);
    const auto survivors = packetsOf(damaged, 2);
    ASSERT_EQ(survivors.size(), 5u);
    EXPECT_EQ(survivors[1].data, filled(30, 102));
    EXPECT_EQ(packetsOf(damaged, 1).size(), 6u);
    // Junk before a page: found by the search, which stops at its limit.
    Bytes junk(10000, 'O');
    audio::append(junk, file);
    auto junkStream = memoryStream(junk);
    EXPECT_TRUE(morvel::formats::ogg::findNextPage(*junkStream, 0, junk.size(), page));
    EXPECT_EQ(page.offset, 10000u);
    EXPECT_FALSE(morvel::formats::ogg::findNextPage(*junkStream, 0, 10000, page));
}

TEST(OggPacketReader, StartsAtAPageBoundary) {
    // Stream 1's second page begins with the tail of its first packet: that tail is dropped.
    const Bytes file = twoStreams();
    const auto pages = pagesOf(file);
    std::vector<Page> ones;
    for (const auto& p : pages)
        if (p.serial == 1)
            ones.push_back(p);
    ASSERT_TRUE(ones[1].continued());
    const auto fromSecond = packetsOf(file, 1, ones[1].offset);
    ASSERT_FALSE(fromSecond.empty());
    EXPECT_EQ(fromSecond[0].data, filled(70000, 1));
    EXPECT_EQ(fromSecond.size(), 5u);
}

}  // namespace
