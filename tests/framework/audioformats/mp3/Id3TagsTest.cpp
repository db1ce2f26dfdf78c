// ID3 tags: tags written by python3-mutagen (which also judges the hand-unsynchronised one),
// hand-built tags for the frame walk's edge cases, UTF-16 with its surrogates, ID3v1 and
// ID3v1.1, and an APEv2 tag before ID3v1 kept out of the audio.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>

#include "framework/audioformats/mp3/Id3Tags.h"
#include "framework/audioformats/mp3/Mp3Format.h"
#include "tests/framework/audioformats/mp3/Mp3TestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::AudioMetadata;
using morvel::formats::mp3::decodeText;
using morvel::formats::mp3::readId3v1;
using morvel::formats::mp3::readId3v2;

std::string tag(const AudioMetadata& metadata, const char* key) {
    const std::string* value = metadata.find(key);
    return value != nullptr ? *value : "<none>";
}

// Looks at the listed keys alone. Extra tags go unnoticed here, so a test that must rule them out
// also checks the number of tags.
void expectTags(const AudioMetadata& metadata, std::initializer_list<std::pair<const char*, const char*>> expected) {
    for (const auto& [key, value] : expected)
        EXPECT_EQ(tag(metadata, key), value) << key;
}

// Seven bits go into each byte, highest first, so the top bit stays clear: 200 becomes 0, 0, 1,
// 72, because 200 = 1 * 128 + 72. Four bytes hold 28 bits; a larger value would lose its top bits.
Bytes synchsafe(std::uint32_t v) {
    return {std::uint8_t(v >> 21 & 0x7F), std::uint8_t(v >> 14 & 0x7F), std::uint8_t(v >> 7 & 0x7F),
            std::uint8_t(v & 0x7F)};
}

// A tag of the given version and flags around the frames.
Bytes id3v2(int major, std::uint8_t flags, const Bytes& body) {
    Bytes out = bytesOf("ID3");
    append(out, {std::uint8_t(major), 0, flags});
    // The size covers the body alone, without the ten header bytes, whatever the version.
    append(out, synchsafe(std::uint32_t(body.size())));
    append(out, body);
    return out;
}

// The header's layout follows major: version 2 has a three-byte size and no flags, version 3 a
// plain big-endian size and version 4 a synchsafe one, both followed by two flag bytes. The
// identifier is written as given, so the caller must pass three letters for version 2 and four for
// the others to get a well-formed frame. Bodies under 128 bytes give the same size bytes in
// versions 3 and 4.
Bytes frame(std::string_view id, const Bytes& body, int major = 3) {
    Bytes out = bytesOf(id);
    if (major == 2) {
        append(out, {std::uint8_t(body.size() >> 16), std::uint8_t(body.size() >> 8), std::uint8_t(body.size())});
    } else {
        if (major == 4)
            append(out, synchsafe(std::uint32_t(body.size())));
        else
            appendBE32(out, std::uint32_t(body.size()));
        append(out, {0, 0});
    }
    append(out, body);
    return out;
}

// The encoding byte is put in front and nothing is converted, so s must already hold bytes in that
// encoding: 0 is ISO-8859-1, 1 UTF-16 with a byte-order mark, 2 UTF-16BE, 3 UTF-8.
Bytes text(std::uint8_t encoding, std::string_view s) {
    Bytes out{encoding};
    append(out, bytesOf(s));
    return out;
}

// Starts from empty metadata on each call, so what a test finds can only come from this one tag.
// The length that readId3v2 returns goes out through total when the caller asks for it.
AudioMetadata readTag(const Bytes& bytes, std::uint64_t* total = nullptr) {
    AudioMetadata metadata;
    auto stream = memoryStream(bytes);
    const std::uint64_t length = readId3v2(*stream, 0, metadata);
    if (total != nullptr)
        *total = length;
    return metadata;
}

TEST(Id3Text, Encodings) {
    const struct {
        const char* what;
        Bytes bytes;
        // The replacement character EF BF BD stands for each unpaired surrogate. Its literal is
        // split before a following A or B because a hex escape takes every hex digit after it. The
        // valid pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which is F0 9F 98
        // 80 in UTF-8.
        std::string expected;
    } cases[] = {
        {"ISO-8859-1", {0, 'c', 'a', 0xE9, 0, 'x'}, "ca\xC3\xA9"},
        {"UTF-8 to the zero", {3, 0xC3, 0xA9, ' ', ' ', 0, 'x'}, "\xC3\xA9"},
        {"UTF-16 BOM little-endian", {1, 0xFF, 0xFE, 'h', 0, 'i', 0}, "hi"},
        {"UTF-16 BOM big-endian", {1, 0xFE, 0xFF, 0, 'h', 0, 'i'}, "hi"},
        {"UTF-16 without BOM", {1, 'h', 0, 'i', 0}, "hi"},
        {"UTF-16BE", {2, 0, 'h', 0, 'i', 0, 0, 0, 'x'}, "hi"},
        {"surrogate pair", {1, 0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},
        {"high surrogate then a letter",
         {1, 0xFF, 0xFE, 0x3D, 0xD8, 'A', 0},
         "\xEF\xBF\xBD"
         "A"},
        {"lone low surrogate",
         {2, 0xDE, 0x00, 0, 'B'},
         "\xEF\xBF\xBD"
         "B"},
        {"high surrogate at the end", {2, 0, 'C', 0xD8, 0x3D}, "C\xEF\xBF\xBD"},
        {"two high surrogates then a low", {2, 0xD8, 0x3D, 0xD8, 0x3D, 0xDE, 0x00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"trailing spaces", {0, 'a', ' ', ' '}, "a"},
        {"encoding only", {1}, ""},
    };
    // The length is passed along with the pointer because many cases hold zero bytes inside the
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(decodeText(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
    // No bytes at all, not even the encoding byte, must give an empty string without the pointer
    // being read.
    EXPECT_EQ(decodeText(nullptr, 0), "");
}

TEST(Id3v2, FrameWalk) {
    std::uint64_t total = 0;

    // Version 2.2 identifiers count in version 2.2 tags only.
    EXPECT_EQ(tag(readTag(id3v2(2, 0, frame("TT2", text(0, "Old"), 2))), "title"), "Old");
    // The frame has the version 3 layout with a three-letter name, so the four identifier bytes
    // are TT2 and the first zero of the size.
    EXPECT_EQ(tag(readTag(id3v2(3, 0, frame("TT2", text(0, "Old")))), "title"), "<none>");
    // The body is the encoding, the language eng, an empty description ended by its zero, and then
    // the text.
    EXPECT_EQ(tag(readTag(id3v2(2, 0, frame("COM", Bytes{0, 'e', 'n', 'g', 0, 'h', 'i'}, 2))), "comment"), "hi");

    // Empty and footer-flagged tags.
    EXPECT_TRUE(readTag(id3v2(4, 0, {}), &total).tags.empty());
    // The returned length includes the ten header bytes, so even an empty tag moves the start of
    // the audio.
    EXPECT_EQ(total, 10u);
    readTag(id3v2(4, 0x10, Bytes(30, 0)), &total);
    // 10 bytes of header, 30 of body and 10 of footer. The footer is not part of the size field,
    // so the flag alone accounts for the last ten.
    EXPECT_EQ(total, 50u);

    // The later of TYER and TDRC wins; a genre number stays as it stands; padding ends the walk.
    Bytes frames = frame("TYER", text(0, "1999"));
    append(frames, frame("TDRC", text(0, "2001")));
    append(frames, frame("TCON", text(0, "(17)")));
    append(frames, Bytes(20, 0));
    append(frames, frame("TIT2", text(0, "after padding")));
    auto metadata = readTag(id3v2(3, 0, frames));
    EXPECT_EQ(tag(metadata, "date"), "2001");
    EXPECT_EQ(tag(metadata, "genre"), "(17)");
    EXPECT_EQ(tag(metadata, "title"), "<none>");

    // A frame reaching past the body stops the walk.
    Bytes truncated = frame("TIT2", text(0, "ok"));
    Bytes long_ = frame("TALB", text(0, "album"));
    // Byte 7 is the lowest byte of the size, after the four identifier bytes. The frame now claims
    // 200 bytes where six follow.
    long_[7] = 200;
    append(truncated, long_);
    // Frames before the broken one keep their values; the walk stops without discarding them.
    EXPECT_EQ(tag(readTag(id3v2(3, 0, truncated)), "title"), "ok");
    EXPECT_EQ(tag(readTag(id3v2(3, 0, truncated)), "album"), "<none>");

    // Extended headers: version 3 counts its size field apart, version 4 includes it.
    Bytes ext3 = {0, 0, 0, 6, 0, 0, 0, 0, 0, 0};
    // The size of 6 covers the two flag bytes and the four bytes of padding size, so the first
    // frame starts at 4 + 6 = 10.
    append(ext3, frame("TIT2", text(0, "three")));
    EXPECT_EQ(tag(readTag(id3v2(3, 0x40, ext3)), "title"), "three");
    // Here 6 is the whole extended header: four size bytes, the count of flag bytes and one flag
    // byte. The first frame starts at 6; adding the size field again would land inside its
    // identifier.
    Bytes ext4 = {0, 0, 0, 6, 1, 0};
    append(ext4, frame("TIT2", text(0, "four"), 4));
    EXPECT_EQ(tag(readTag(id3v2(4, 0x40, ext4)), "title"), "four");

    // Unsynchronisation is undone in version 3 and left alone in version 4.
    // Frame sizes count the bytes after the pairs are undone.
    Bytes unsynced = frame("TIT2", Bytes{0, 'a', 0xFF, 'b'});
    // The frame header takes bytes 0 to 9, then come the encoding at 10, the letter a at 11 and
    // 0xFF at 12. The zero goes in at 13, right after 0xFF, while the frame's size field still
    // says 4. The tag's own size, written by id3v2 afterwards, counts the extra byte.
    unsynced.insert(unsynced.begin() + 13, 0x00);
    EXPECT_EQ(tag(readTag(id3v2(3, 0x80, unsynced)), "title"),
              "a\xC3\xBF"
              "b");
    // The zero after 0xFF stays in the data, where it ends the ISO-8859-1 text, so the b behind it
    // is not part of the title.
    EXPECT_EQ(tag(readTag(id3v2(4, 0x80, frame("TIT2", Bytes{0, 'a', 0xFF, 0x00, 'b'}, 4))), "title"), "a\xC3\xBF");

    // Comments: an empty UTF-16 description, then the text; a description without an end.
    const Bytes comment = {1, 'e', 'n', 'g', 0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'y', 0, 'o', 0};
    // In UTF-16 the description ends with two zero bytes, here straight after its byte-order mark.
    // The text then carries a mark of its own.
    EXPECT_EQ(tag(readTag(id3v2(3, 0, frame("COMM", comment))), "comment"), "yo");
    const Bytes unterminated = {0, 'e', 'n', 'g', 'd', 'e', 's', 'c'};
    // With no zero after the description there is no place where the text begins, so no comment is
    // set.
    EXPECT_EQ(tag(readTag(id3v2(3, 0, frame("COMM", unterminated))), "comment"), "<none>");

    // Not a tag, a version above 4, a short read.
    EXPECT_EQ(readId3v2(*memoryStream(bytesOf("ID")), 0, metadata), 0u);
    Bytes five = id3v2(5, 0, {});
    // A length of 0 means that there is no tag to pass over.
    EXPECT_EQ(readId3v2(*memoryStream(five), 0, metadata), 0u);
    Bytes cut = id3v2(3, 0, frame("TIT2", text(0, "cut off")));
    cut.resize(cut.size() - 3);
    AudioMetadata none;
    // The length is the one the header declares, three bytes more than the stream holds, although
    // no frame of the incomplete body is taken.
    EXPECT_EQ(readId3v2(*memoryStream(cut), 0, none), cut.size() + 3);
    EXPECT_TRUE(none.tags.empty());
}

// Builds the fixed 128 bytes: 3 for the mark, three fields of 30, 4 for the year, 30 for comment
// and track, and 1 for the genre. The comment starts at byte 97, so its bytes 28 and 29 are bytes
// 125 and 126 of the tag.
Bytes id3v1(std::string_view title, std::string_view album, const Bytes& commentAndTrack) {
    Bytes out = bytesOf("TAG");
    // Pads a short string with zeros and cuts a long one at n. A string that fills the field has
    // no terminator.
    auto field = [&](std::string_view s, size_t n) {
        Bytes b(n, 0);
        std::memcpy(b.data(), s.data(), std::min(n, s.size()));
        append(out, b);
    };
    field(title, 30);
    // The two spaces are there to be stripped: the test expects plain "Artist".
    field("Artist  ", 30);
    field(album, 30);
    field("1987", 4);
    Bytes rest = commentAndTrack;
    rest.resize(30, 0);
    append(out, rest);
    out.push_back(17);  // genre, not read
    return out;
}

TEST(Id3v1, Fields) {
    Bytes comment28 = bytesOf("A comment of 28 bytes exact.");
    // The length matters because the zero and the track number appended next must land on bytes
    // 125 and 126, where ID3v1.1 keeps them.
    ASSERT_EQ(comment28.size(), 28u);
    Bytes v11 = comment28;
    append(v11, {0, 7});
    // Filler in front puts the tag at offset 200, so it has to be found from the end of the
    // stream.
    Bytes file(200, 0x55);
    append(file, id3v1("Title", "Album", v11));
    AudioMetadata metadata;
    // A title is already present, as if an ID3v2 tag had been read first. ID3v1 may fill missing
    // keys but must not replace this one.
    metadata.set("title", "From ID3v2");
    EXPECT_EQ(readId3v1(*memoryStream(file), metadata), 128u);
    expectTags(metadata, {{"title", "From ID3v2"},
                          {"album", "Album"},
                          {"artist", "Artist"},
                          {"date", "1987"},
                          {"comment", "A comment of 28 bytes exact."},
                          {"tracknumber", "7"}});

    // ID3v1.0: the comment fills bytes 125 and 126.
    Bytes v10 = bytesOf("A comment that fills 30 bytes");
    // The string has 29 characters and this makes 30, so byte 125 is the letter s and not the zero
    // that would announce a track number.
    v10.push_back('!');
    Bytes file10(10, 0);
    append(file10, id3v1("T", "", v10));
    AudioMetadata plain;
    readId3v1(*memoryStream(file10), plain);
    EXPECT_EQ(tag(plain, "tracknumber"), "<none>");
    // 28 bytes are taken as the comment even without a track number, so the final s and the
    // exclamation mark are left out.
    EXPECT_EQ(tag(plain, "comment"), "A comment that fills 30 byte");
    // An empty field sets no key, rather than a key with an empty value.
    EXPECT_EQ(tag(plain, "album"), "<none>");

    // Both streams are shorter than the 128 bytes of a tag; the second even begins with the right
    // mark.
    EXPECT_EQ(readId3v1(*memoryStream(Bytes(100, 0)), plain), 0u);
    EXPECT_EQ(readId3v1(*memoryStream(bytesOf("TAG")), plain), 0u);
}

// Tags written by mutagen onto one small MP3, and mutagen's own reading of them.
class MutagenTags : public ToolFilesSuite {
protected:
    // The -t option keeps lame from writing its Info frame, so the plain file holds nothing but
    // audio frames, and its size and length can serve as the reference for the tagged copies.
    static void SetUpTestSuite() {
        makeFolder();
        const auto source = makeSource(dir(), "s", 2, 44100, 1);
        runTool({"lame", "--quiet", "-t", "-b", "128", source.string(), (dir() / "plain.mp3").string()});
    }
    // Runs a mutagen script on a fresh copy of the plain file; its path is sys.argv[1].
    static std::filesystem::path tagged(const std::string& name, const std::string& script) {
        // Each test passes its own name, so the copies do not disturb one another or the plain
        // file.
        const auto path = dir() / name;
        std::filesystem::copy_file(dir() / "plain.mp3", path, std::filesystem::copy_options::overwrite_existing);
        const auto result = runPython(
            "import sys\nfrom mutagen.id3 import ID3, TIT2, TPE1, TALB, TDRC, TCON, TRCK, TCOP, TSSE, COMM, TXXX, "
            "delete\nfrom mutagen.apev2 import APEv2\n" +
                script,
            {path.string()});
        // The Python asserts in the scripts surface here: a failed one ends the interpreter with a
        // nonzero code, and its message is in the output. ASSERT_EQ cannot be used in a function
        // that returns a value.
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return path;
    }
    static std::unique_ptr<morvel::Mp3Reader> open(const std::filesystem::path& path) {
        auto result = morvel::Mp3Reader::open(memoryStream(fileBytes(path)));
        EXPECT_TRUE(result) << result.getError().toStdString();
        // The failure is already recorded, and the null pointer lets the calling test stop with
        // its own ASSERT_TRUE.
        return result ? result.takeValue() : nullptr;
    }
};

TEST_F(MutagenTags, Version24AndComment) {
    const auto path = tagged("v24.mp3", R"(
t = ID3()
t.add(TIT2(encoding=3, text='Título'))
t.add(TPE1(encoding=3, text='Artist'))
t.add(TALB(encoding=0, text='Album'))
t.add(TDRC(encoding=3, text='2024-05-01'))
t.add(TCON(encoding=3, text='(17)'))
t.add(TRCK(encoding=3, text='3/12'))
t.add(TCOP(encoding=3, text='Copyright'))
t.add(TSSE(encoding=3, text='Encoder'))
t.add(COMM(encoding=3, lang='eng', desc='', text='A comment'))
t.add(TXXX(encoding=3, desc='user', text='not read'))
t.save(sys.argv[1])
)");
    auto reader = open(path);
    ASSERT_TRUE(reader);
    const auto& m = reader->metadata;
    expectTags(m, {{"title", "Título"},
                   {"artist", "Artist"},
                   {"album", "Album"},
                   {"date", "2024-05-01"},
                   {"genre", "(17)"},
                   {"tracknumber", "3/12"},
                   {"copyright", "Copyright"},
                   {"encoder", "Encoder"},
                   {"comment", "A comment"}});
    // Nine keys were listed above, so nine in total shows that the TXXX frame added none.
    EXPECT_EQ(m.tags.size(), 9u);
    auto plain = open(dir() / "plain.mp3");
    // The tag in front must not change how many samples the audio has.
    EXPECT_EQ(reader->lengthInSamples, plain->lengthInSamples);
}

// The script adds a zero after each 0xFF that is last or is followed by 0 or by 0xE0 and above,
// then sets flag 0x80 and rewrites the tag size. The mark FF FE becomes FF 00 FE, and U+00FF,
// stored as FF 00, becomes FF 00 00. Its assert on the lengths makes sure that at least one pair
// was really split.
TEST_F(MutagenTags, Version23Utf16UnsynchronisedByHand) {
    // mutagen writes UTF-16 with a byte-order mark (FF FE, which unsynchronisation splits) and
    // a surrogate pair; the tag is then unsynchronised here and mutagen must still read it.
    const auto path = tagged("v23.mp3", R"(
t = ID3()
t.add(TIT2(encoding=1, text='smile \U0001F600 \u00ff'))
t.add(COMM(encoding=1, lang='eng', desc='d', text='utf16 comment'))
t.save(sys.argv[1], v2_version=3)
d = bytearray(open(sys.argv[1], 'rb').read())
size = (d[6] << 21) | (d[7] << 14) | (d[8] << 7) | d[9]
body, rest = d[10:10 + size], d[10 + size:]
out = bytearray()
for i, b in enumerate(body):
    out.append(b)
    if b == 0xFF and (i + 1 == len(body) or body[i + 1] == 0 or body[i + 1] >= 0xE0):
        out.append(0)
assert len(out) > len(body)
n = len(out)
head = bytearray(d[:10])
head[5] |= 0x80
head[6:10] = bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
open(sys.argv[1], 'wb').write(head + out + rest)
t = ID3(sys.argv[1])
assert t.version == (2, 3, 0)
assert str(t['TIT2']) == 'smile \U0001F600 \u00ff', str(t['TIT2'])
)");
    auto reader = open(path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(tag(reader->metadata, "title"), "smile \xF0\x9F\x98\x80 \xC3\xBF");
    // The description d is passed over and does not become part of the comment.
    EXPECT_EQ(tag(reader->metadata, "comment"), "utf16 comment");
}

// With v1=2 mutagen creates an ID3v1 tag, and the delete call then removes the ID3v2 one. The
// first three values can therefore only come from the last 128 bytes.
TEST_F(MutagenTags, Id3v1TrackAndApeBeforeIt) {
    const auto v1 = tagged("v1.mp3", R"(
t = ID3()
t.add(TIT2(encoding=3, text='Old Title'))
t.add(TPE1(encoding=3, text='Old Artist'))
t.add(TRCK(encoding=3, text='9'))
t.save(sys.argv[1], v1=2, v2_version=3)
delete(sys.argv[1], delete_v1=False, delete_v2=True)
assert open(sys.argv[1], 'rb').read()[-128:-125] == b'TAG'
)");
    auto reader = open(v1);
    ASSERT_TRUE(reader);
    expectTags(reader->metadata, {{"title", "Old Title"}, {"artist", "Old Artist"}, {"tracknumber", "9"}});

    const auto both = tagged("ape.mp3", R"(
a = APEv2()
a['Artist'] = 'APE artist'
a.save(sys.argv[1])
t = ID3()
t.add(TIT2(encoding=3, text='Title'))
t.save(sys.argv[1], v1=2, v2_version=4)
d = open(sys.argv[1], 'rb').read()
assert d[-128:-125] == b'TAG' and d[-160:-152] == b'APETAGEX'
)");
    reader = open(both);
    ASSERT_TRUE(reader);
    const Bytes bytes = fileBytes(both);
    // Works out the length of the ID3v2 tag from its synchsafe size plus the ten header bytes,
    // independently of the reader.
    const std::uint64_t id3 =
        10 + (std::uint64_t(bytes[6]) << 21 | std::uint64_t(bytes[7]) << 14 | std::uint64_t(bytes[8]) << 7 | bytes[9]);
    // The end is an offset in the whole file: the leading tag plus the untouched audio. Had the
    // APE tag been counted as audio, it would lie further on.
    EXPECT_EQ(reader->audioEnd(), id3 + std::filesystem::file_size(dir() / "plain.mp3"));
    EXPECT_EQ(tag(reader->metadata, "title"), "Title");
    EXPECT_EQ(tag(reader->metadata, "artist"), "<none>");  // APE items are not read
    auto plain = open(dir() / "plain.mp3");
    EXPECT_EQ(reader->lengthInSamples, plain->lengthInSamples);
}

}  // namespace
