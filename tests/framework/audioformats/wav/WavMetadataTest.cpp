// WAV metadata chunks: each chunk's reading and writing rules, and a round trip through our
// writer and reader that ffprobe can also read.
#include <gtest/gtest.h>

#include <array>

#include "framework/audioformats/wav/WavFormat.h"
#include "framework/audioformats/wav/WavMetadata.h"
#include "tests/framework/audioformats/AudioTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::AudioMetadata;
namespace wav = morvel::formats::wav;

// Feeds hand-built chunk bodies to the WAV chunk parser, compares what the chunk builder makes
// byte by byte, and sends one metadata object through a real file. The small builders below lay
// out chunk bodies, so a test can give sizes, counts and ids that disagree with the contents.
// Parsing adds to the metadata object it is given, and several tests pass the same object again to
// pin down how a later chunk changes what an earlier one set. The parsing here uses a fixed rate
// of 44100.
void parse(std::string_view id, const Bytes& body, AudioMetadata& m) {
    wav::parseChunk(id, body, 44100, m);
}

// Gives a missing tag a text of its own, so that a tag present with an empty value ("") and an
// absent one do not compare equal.
std::string tag(const AudioMetadata& m, std::string_view key) {
    const std::string* value = m.find(key);
    return value ? *value : "<none>";
}

// A LIST body starts with its four-byte type; the subchunks follow directly.
Bytes list(std::string_view type, const Bytes& subchunks) {
    Bytes b = bytesOf(type);
    append(b, subchunks);
    return b;
}

// A broadcast body of the fixed 602 bytes: description at 0, originator at 256, the time reference
// at 338 as eight bytes, low byte first. Short texts stay padded with zeros. Nothing checks
// lengths, so the description must fit in 256 bytes and the originator in 32, or they run into the
// next field.
Bytes bext(const std::string& description, const std::string& originator, std::uint64_t timeReference) {
    Bytes b(602, 0);
    std::copy(description.begin(), description.end(), b.begin());
    std::copy(originator.begin(), originator.end(), b.begin() + 256);
    for (int i = 0; i < 8; ++i)
        b[size_t(338 + i)] = std::uint8_t(timeReference >> (8 * i));
    return b;
}

// Nine 32-bit words, the fourth and fifth being the note and the pitch fraction, then six words
// per loop: id, type, start, end, fraction, play count. The default count of ~0u means the number
// of loops given; another value makes the header disagree with the loops that follow. 22676 is 1e9
// / 44100 rounded, in nanoseconds.
Bytes smpl(std::uint32_t unityNote, std::uint32_t fraction, std::vector<std::array<std::uint32_t, 6>> loops,
           std::uint32_t count = ~0u) {
    Bytes b;
    for (std::uint32_t v :
         {0u, 0u, 22676u, unityNote, fraction, 0u, 0u, count == ~0u ? std::uint32_t(loops.size()) : count, 0u})
        appendLE32(b, v);
    for (const auto& loop : loops)
        for (std::uint32_t v : loop)
            appendLE32(b, v);
    return b;
}

// Each point takes 24 bytes and carries its position twice, as second and as last word, so these
// tests hold whichever of the two is read.
Bytes cue(std::vector<std::pair<std::uint32_t, std::uint32_t>> points) {
    Bytes b;
    appendLE32(b, std::uint32_t(points.size()));
    for (auto [id, position] : points) {
        appendLE32(b, id);
        appendLE32(b, position);
        append(b, bytesOf("data"));
        appendLE32(b, 0);
        appendLE32(b, 0);
        appendLE32(b, position);
    }
    return b;
}

// Unlike the builders above, this returns a whole subchunk with its header, ready to go inside an
// "adtl" list.
Bytes labl(std::uint32_t id, std::string_view text) {
    Bytes b;
    appendLE32(b, id);
    append(b, bytesOf(text));
    b.push_back(0);
    return chunk("labl", b);
}

TEST(WavMetadata, ReadsInfoAndBroadcastFields) {
    AudioMetadata m;
    // Trailing spaces are padding and get trimmed; the empty IART after it still makes a tag, and
    // the unknown IXYZ makes none.
    Bytes info = chunk("INAM", bytesOf("Take   "));
    append(info, chunk("IART", {}));
    append(info, chunk("IXYZ", bytesOf("ignored")));
    append(info, chunk("ICMT", bytesOf("cut"), 100));  // runs past the list: the walk ends
    parse("LIST", list("INFO", info), m);
    EXPECT_EQ(tag(m, "title"), "Take");
    EXPECT_EQ(tag(m, "artist"), "");
    EXPECT_EQ(tag(m, "comment"), "<none>");
    EXPECT_EQ(m.tags.size(), 2u);

    AudioMetadata b;
    // In a broadcast chunk a blank field makes no tag, whether filled with spaces or zeros, and a
    // time reference of 0 counts as absent too.
    parse("bext", bext(std::string(256, ' '), "Ardel", 0), b);
    EXPECT_EQ(tag(b, "description"), "<none>");
    EXPECT_EQ(tag(b, "originator"), "Ardel");
    EXPECT_EQ(tag(b, "timeReference"), "<none>");
    // The largest 64-bit value must come out as unsigned decimal; read as signed it would be -1.
    parse("bext", bext("Scene 4", "", 18446744073709551615ull), b);
    EXPECT_EQ(tag(b, "description"), "Scene 4");
    EXPECT_EQ(tag(b, "timeReference"), "18446744073709551615");
    AudioMetadata shortBext;
    // The time reference ends at 338 + 8 = 346, so 345 bytes are one too few, and then not even
    // the filled text fields are taken.
    parse("bext", Bytes(345, 'x'), shortBext);
    EXPECT_TRUE(shortBext.tags.empty());
}

TEST(WavMetadata, ReadsSamplerInstrumentCueAndWavetableChunks) {
    AudioMetadata m;
    // Note 200 is limited to 127, and the fraction 0x80000000 is half of 2^32, half a semitone or
    // 50 cents. The count of 2 wins over the three loops present. The stored end 1999 is the
    // loop's last sample, while the metadata keeps the end as one past it, 2000.
    parse("smpl", smpl(200, 0x80000000, {{7, 1, 1000, 1999, 0, 3}, {0, 9, 5, 6, 0, 0}, {1, 2, 3, 4, 5, 6}}, 2), m);
    EXPECT_TRUE(m.hasInstrument);
    EXPECT_EQ(m.unityNote, 127);
    EXPECT_EQ(m.fineTune, 50);
    EXPECT_EQ(m.highVel, 127);
    ASSERT_EQ(m.loops.size(), 2u);
    EXPECT_EQ(m.loops[0].start, 1000u);
    EXPECT_EQ(m.loops[0].end, 2000u);
    EXPECT_EQ(m.loops[0].type, 1);
    EXPECT_EQ(m.loops[0].playCount, 3u);
    EXPECT_EQ(m.loops[0].cueId, 7u);
    EXPECT_EQ(m.loops[1].type, 0);  // unknown types read as forward
    AudioMetadata cut;
    parse("smpl", smpl(60, 0, {{1, 0, 0, 1, 0, 0}}, 1000), cut);  // the count runs past the chunk
    EXPECT_EQ(cut.loops.size(), 1u);

    // Seven single bytes, with tuning and gain signed: 0xFE is -2 and 0xFA is -6. Parsed into the
    // same object, they replace the note 127 and the tuning 50 that "smpl" set.
    parse("inst", {64, 0xFE, 0xFA, 10, 100, 20, 120}, m);
    EXPECT_EQ(m.unityNote, 64);
    EXPECT_EQ(m.fineTune, -2);
    EXPECT_EQ(m.gain, -6);
    EXPECT_EQ(m.lowNote, 10);
    EXPECT_EQ(m.highVel, 120);

    AudioMetadata c;
    parse("LIST", list("adtl", labl(1, "early")), c);  // before its cue point: lost
    parse("cue ", cue({{1, 100}, {2, 200}}), c);
    parse("LIST", list("adtl", labl(2, "two")), c);
    // A second cue chunk merges by id: point 2 moves from 200 to 250 and keeps its label, and the
    // new id 3 is appended, making three cues and not four.
    parse("cue ", cue({{2, 250}, {3, 300}}), c);
    ASSERT_EQ(c.cues.size(), 3u);
    EXPECT_EQ(c.cues[0].label, "");
    EXPECT_EQ(c.cues[1].position, 250u);
    EXPECT_EQ(c.cues[1].label, "two");
    EXPECT_EQ(c.cues[2].position, 300u);

    // The cycle is the number after "<!>", wherever the marker stands, and a space or plus sign
    // before the digits is accepted. A zero, a missing number or a missing marker leaves the cycle
    // unset.
    const struct {
        const char* text;
        bool has;
        std::uint32_t cycle;
    } clm[] = {{"<!>2048 00000000 wavetable", true, 2048},
               {"<!>0 00000000 wavetable", false, 0},
               {"x<!> +77", true, 77},
               {"no marker 2048", false, 0},
               {"<!>", false, 0}};
    for (const auto& t : clm) {
        AudioMetadata w;
        parse("clm ", bytesOf(t.text), w);
        EXPECT_EQ(w.hasWavetableCycle, t.has) << t.text;
        EXPECT_EQ(w.wavetableCycle, t.cycle) << t.text;
    }
}

TEST(WavMetadata, BuildsChunksInTheirOrderWithTheirRules) {
    AudioMetadata title;
    title.set("title", "Take");
    // INAM has size 5, "Take" and its closing zero; the pad byte after it is left out of that 5
    // but counted in the list's size: 4 for "INFO" + 8 for the header + 6 = 18.
    EXPECT_EQ(wav::buildChunks(title, 44100), (Bytes{'L', 'I', 'S', 'T', 18, 0, 0, 0,   'I', 'N', 'F', 'O', 'I',
                                                     'N', 'A', 'M', 5,   0,  0, 0, 'T', 'a', 'k', 'e', 0,   0}));
    EXPECT_TRUE(wav::buildChunks(AudioMetadata{}, 44100).empty());

    // A time reference and an origination time alone do not bring about a broadcast chunk.
    AudioMetadata onlyTime;
    onlyTime.set("timeReference", "12345");
    onlyTime.set("originationTime", "10:00:00");
    EXPECT_TRUE(wav::buildChunks(onlyTime, 44100).empty());

    AudioMetadata tuned;
    tuned.ensureInstrument();
    tuned.fineTune = 50;
    tuned.unityNote = 300;
    const Bytes chunks = wav::buildChunks(tuned, 48000);
    ASSERT_EQ(std::string(chunks.begin(), chunks.begin() + 4), "smpl");
    // The first 8 skips the chunk header, the second is the offset in the body. 1e9 / 48000 =
    // 20833.3, cut to 20833.
    EXPECT_EQ(le32(chunks, 8 + 8), 20833u);  // sample period in nanoseconds
    EXPECT_EQ(le32(chunks, 8 + 12), 127u);
    EXPECT_EQ(le32(chunks, 8 + 16), 0x80000000u);
    // Without loops "smpl" takes 8 + 36 = 44 bytes, so the next chunk starts there.
    EXPECT_EQ(std::string(chunks.begin() + 44, chunks.begin() + 48), "inst");
    // The pitch fraction is unsigned and cannot hold a value below zero.
    tuned.fineTune = -10;
    EXPECT_EQ(le32(wav::buildChunks(tuned, 48000), 8 + 16), 0u);  // negative tuning only in "inst"
}

TEST(WavMetadata, SurviveOurWriterAndReaderAndFfprobeSeesTheTags) {
    AudioMetadata m;
    const std::pair<const char*, const char*> info[] = {
        {"title", "Take 1"}, {"artist", "Ayşe"}, {"album", "Sessions"}, {"comment", "room tone"},
        {"date", "2024"},    {"genre", "Foley"}, {"tracknumber", "3"},  {"software", "Ardel"},
        {"copyright", "CC"}, {"engineer", "Ege"}};
    for (auto [key, value] : info)
        m.set(key, value);
    m.set("description", "Scene 4, take 1");
    m.set("originator", "Ardel");
    m.set("originatorReference", "ARDEL0001");
    m.set("originationDate", "2024-05-01");
    m.set("originationTime", "10:11:12");
    m.set("timeReference", "  480000 samples");
    // The middle cue has no label and must come back with an empty one, not with its neighbour's.
    m.cues = {{1, 100, "start"}, {2, 900, ""}, {7, 4000, "end"}};
    m.loops = {{100, 200, 1, 0, 0}, {300, 400, 2, 5, 9}};
    m.ensureInstrument();
    m.unityNote = 64;
    m.fineTune = -3;
    m.gain = -2;
    m.lowNote = 10;
    m.highNote = 90;
    m.lowVel = 5;
    m.highVel = 100;
    m.hasWavetableCycle = true;
    m.wavetableCycle = 2048;

    TempDir dir;
    const auto path = dir / "meta.wav";
    morvel::WriterOptions o;
    o.sampleRate = 48000;
    o.numChannels = 1;
    o.bitsPerSample = 16;
    o.metadata = m;
    {
        // No call finishes the file; that is left to the writer's destruction at the end of this
        // block, which therefore has to close before the reader opens the path.
        auto writer = basicFormats().createWriterFor(path, o).takeValue();
        const float silence[10] = {};
        const float* channels[1] = {silence};
        ASSERT_TRUE(writer->write(channels, 10));
    }
    auto reader = basicFormats().createReaderFor(path).takeValue();
    const AudioMetadata& r = reader->metadata;
    for (auto [key, value] : info)
        EXPECT_EQ(tag(r, key), value) << key;
    for (const char* key : {"description", "originator", "originatorReference", "originationDate", "originationTime"})
        EXPECT_EQ(tag(r, key), tag(m, key)) << key;
    EXPECT_EQ(tag(r, "timeReference"), "480000");  // as a number
    ASSERT_EQ(r.cues.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.cues[i].id, m.cues[i].id);
        EXPECT_EQ(r.cues[i].position, m.cues[i].position);
        EXPECT_EQ(r.cues[i].label, m.cues[i].label);
    }
    ASSERT_EQ(r.loops.size(), 2u);
    // The parser adds one to a stored loop end, so equal ends here show that the writer takes one
    // off: 200 is stored as 199.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(r.loops[i].start, m.loops[i].start);
        EXPECT_EQ(r.loops[i].end, m.loops[i].end);
        EXPECT_EQ(r.loops[i].type, m.loops[i].type);
        EXPECT_EQ(r.loops[i].playCount, m.loops[i].playCount);
    }
    EXPECT_EQ(r.loops[0].cueId, 0u);  // a loop without a cue id is written with its index
    EXPECT_EQ(r.loops[1].cueId, 9u);
    EXPECT_TRUE(r.hasInstrument);
    EXPECT_EQ(r.unityNote, 64);
    EXPECT_EQ(r.fineTune, -3);
    EXPECT_EQ(r.gain, -2);
    EXPECT_EQ(r.lowNote, 10);
    EXPECT_EQ(r.highNote, 90);
    EXPECT_EQ(r.lowVel, 5);
    EXPECT_EQ(r.highVel, 100);
    EXPECT_TRUE(r.hasWavetableCycle);
    EXPECT_EQ(r.wavetableCycle, 2048u);
    EXPECT_EQ(reader->lengthInSamples, 10u);

    // An independent reader catches a mistake that our writer and reader share and that the round
    // trip would hide.
    const auto probe =
        run({"ffprobe", "-v", "error", "-show_format", "-of", "default=noprint_wrappers=1", path.string()});
    ASSERT_EQ(probe.exitCode, 0);
    // ffprobe uses its own names for some tags: "tracknumber" shows up as track and "software" as
    // encoder.
    for (const char* line :
         {"TAG:title=Take 1", "TAG:artist=Ayşe", "TAG:album=Sessions", "TAG:comment=room tone", "TAG:date=2024",
          "TAG:genre=Foley", "TAG:track=3", "TAG:encoder=Ardel", "TAG:copyright=CC"})
        EXPECT_NE(probe.output.find(line), std::string::npos) << line << "\n" << probe.output;
}

}  // namespace
