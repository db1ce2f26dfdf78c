// The format registry: lookups by extension and name, content sniffing past ID3v2 tags, the
// fallbacks to the extension and to path-only formats, and every failure text.
#include <gtest/gtest.h>

#include "framework/audioformats/AudioFormatManager.h"
#include "framework/audioformats/aiff/AiffFormat.h"
#include "framework/audioformats/wav/WavFormat.h"
#include "framework/core/MemoryBlock.h"
#include "framework/system/File.h"
#include "framework/system/MemoryInputStream.h"
#include "framework/system/MemoryOutputStream.h"
#include "tests/framework/audioformats/AudioTestUtil.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ardel::test;
using namespace ardel::test::audio;
using morvel::AudioFormat;
using morvel::AudioFormatManager;
using morvel::AudioFormatReader;
using morvel::AudioReaderResult;

// A format for the registry's own behaviour: recognises `magic` at byte 0, remembers what it
// was shown and where the stream stood when handed over, and fails or succeeds as told.
class ProbeFormat : public AudioFormat {
public:
    ProbeFormat(std::string name, std::vector<std::string> extensions, std::string magic, bool opens = true,
                bool pathOnly = false)
        : name_(std::move(name)),
          extensions_(std::move(extensions)),
          magic_(std::move(magic)),
          opens_(opens),
          pathOnly_(pathOnly) {}

    std::string name() const override { return name_; }
    std::vector<std::string> extensions() const override { return extensions_; }
    bool canRead(const std::uint8_t* header, size_t size) const override {
        seen = std::string(reinterpret_cast<const char*>(header), size);
        return !magic_.empty() && seen.compare(0, magic_.size(), magic_) == 0;
    }
    AudioReaderResult createReader(std::unique_ptr<morvel::formats::InputStream> stream) const override {
        handedAt = stream->position();
        if (!opens_ || pathOnly_)
            return AudioReaderResult::fail(name_ + ": cannot decode");
        auto reader = std::make_unique<AudioFormatReader>();
        reader->formatName = name_;
        return AudioReaderResult::ok(std::move(reader));
    }
    bool readsFilesByPathOnly() const override { return pathOnly_; }
    AudioReaderResult createReaderForFile(const std::filesystem::path&) const override {
        if (!pathOnly_ || !opens_)
            return AudioReaderResult::fail(name_ + ": no track");
        auto reader = std::make_unique<AudioFormatReader>();
        reader->formatName = name_ + " by path";
        return AudioReaderResult::ok(std::move(reader));
    }

    mutable std::string seen;
    mutable std::uint64_t handedAt = 99;

private:
    std::string name_;
    std::vector<std::string> extensions_;
    std::string magic_;
    bool opens_, pathOnly_;
};

Bytes id3Tag(std::uint32_t size, bool footer = false) {
    Bytes b = bytesOf("ID3");
    append(b, {4, 0, std::uint8_t(footer ? 0x10 : 0)});
    for (int shift : {21, 14, 7, 0})
        b.push_back(std::uint8_t((size >> shift) & 0x7F));
    b.resize(10 + size + (footer ? 10 : 0), 0);
    return b;
}

TEST(AudioFormatRegistry, FindsFormatsByExtensionAndName) {
    AudioFormatManager manager;
    EXPECT_EQ(manager.wildcardForAllFormats(), "");
    manager.registerFormat(nullptr);
    EXPECT_TRUE(manager.getFormats().empty());
    manager.registerBasicFormats();
    ASSERT_EQ(manager.getFormats().size(), 7u);
    EXPECT_EQ(manager.wildcardForAllFormats(),
              "*.wav;*.wave;*.bwf;*.rf64;*.aif;*.aiff;*.aifc;*.flac;*.fla;*.ogg;*.oga;*.mp3;*.mp2;*.mp1;*.mpga;"
              "*.m4a;*.m4b;*.m4r;*.mp4;*.aac;*.adts;*.caf;*.mov;*.qt;*.mp4;*.m4v");

    const std::pair<const char*, const char*> lookups[] = {
        {"wav", "WAV"},
        {".wav", "WAV"},
        {"Take 1.WAV", "WAV"},
        {"/a/b/take.wav", "WAV"},
        {"C:\\x\\y.AIFC", "AIFF"},
        {"rf64", "WAV"},
        {"Bwf", "WAV"},
        {"name.", ""},
        {"", ""},
        {"x.wav/", ""},
        {"..wav", "WAV"},
        {"a.b.aif", "AIFF"},
        {"Take.FLA", "FLAC"},
        {"wav.mp3", "MP3"},
        {"wav.ogg", "Ogg Vorbis"},
        {"x.OGA", "Ogg Vorbis"},
        {"\xC3\xA4.wav", "WAV"},
    };
    for (auto [text, name] : lookups) {
        const AudioFormat* format = manager.findFormatForExtension(text);
        EXPECT_EQ(format ? format->name() : "", name) << text;
    }
    EXPECT_EQ(manager.findFormatByName("aiff"), manager.getFormats()[1].get());
    EXPECT_EQ(manager.findFormatByName("Wav"), manager.getFormats()[0].get());
    EXPECT_EQ(manager.findFormatByName("WAVE"), nullptr);
    EXPECT_TRUE(manager.getFormats()[0]->handlesExtension(".WAVE"));
    EXPECT_FALSE(manager.getFormats()[0]->handlesExtension("..wav"));

    manager.registerBasicFormats();
    EXPECT_EQ(manager.getFormats().size(), 14u);
    const AudioFormat& wav = *manager.getFormats()[0];
    EXPECT_EQ(wav.possibleBitDepths(), (std::vector<int>{8, 16, 24, 32}));
    EXPECT_TRUE(wav.canWrite() && wav.canWriteFloat() && !wav.readsFilesByPathOnly());
    EXPECT_EQ(wav.defaultQuality(), -1);
    EXPECT_TRUE(wav.getQualityOptions().empty());
    EXPECT_EQ(wav.createReaderForFile("/x.wav").getError(), "WAV: cannot open files by path");
}

TEST(AudioFormatRegistry, SniffsContentPastLargeId3TagsAndHandsTheStreamOverUnmoved) {
    AudioFormatManager manager;
    auto probe = std::make_unique<ProbeFormat>("Probe", std::vector<std::string>{"prb"}, "FAKE");
    ProbeFormat* p = probe.get();
    manager.registerFormat(std::move(probe));
    const struct {
        Bytes head;
        bool found;
    } cases[] = {
        {id3Tag(10000), true},       // sniffed on the bytes after the tag
        {id3Tag(4086), true},        // 10 + 4086 = 4096 is skipped
        {id3Tag(4085), false},       // a smaller tag stays in the sniffed bytes
        {id3Tag(4076, true), true},  // the footer counts
        {Bytes{}, true},
    };
    for (const auto& c : cases) {
        Bytes file = c.head;
        append(file, bytesOf("FAKE and more"));
        p->handedAt = 99;
        auto result = manager.createReaderFor(memoryStream(file), "");
        EXPECT_EQ(bool(result), c.found) << c.head.size();
        if (c.found) {
            EXPECT_EQ(p->handedAt, 0u);
            EXPECT_EQ(result.getValue()->formatName, "Probe");
        } else {
            EXPECT_EQ(result.getError(), "unrecognised audio format");
        }
    }
    // Nine bytes are never looked at for a tag; the probe sees them as they are.
    EXPECT_FALSE(manager.createReaderFor(memoryStream(bytesOf("ID3\4\0\0\0\0\1")), ""));
    EXPECT_EQ(p->seen, "ID3\4\0\0\0\0\1");
    // The stream is handed over where it stood, not at 0.
    Bytes offset = bytesOf("xxFAKE");
    auto stream = memoryStream(offset);
    stream->seek(2);
    EXPECT_TRUE(manager.createReaderFor(std::move(stream), ""));
    EXPECT_EQ(p->handedAt, 2u);
}

TEST(AudioFormatRegistry, PrefersContentThenTheExtensionThenPathOnlyFormats) {
    TempDir dir;
    AudioFormatManager manager;
    // The probes stand in for the platform's readers.
    manager.registerFormat(std::make_unique<morvel::WavFormat>());
    manager.registerFormat(std::make_unique<morvel::AiffFormat>());
    auto system = std::make_unique<ProbeFormat>("System", std::vector<std::string>{"m4a", "mov"}, "....ftyp", false);
    auto movie = std::make_unique<ProbeFormat>("Movie", std::vector<std::string>{"mov"}, "", true, true);
    manager.registerFormat(std::move(system));
    manager.registerFormat(std::move(movie));

    Bytes wav = chunk("fmt ", fmtBody(1, 1, 8000, 2, 16));
    append(wav, chunk("data", Bytes(4)));
    writeFile(dir / "take.aiff", std::string(reinterpret_cast<const char*>(wavFile(wav).data()), wavFile(wav).size()));
    writeFile(dir / "noise.WAV", "not audio at all");
    writeFile(dir / "noise", "not audio at all");
    writeFile(dir / "clip.mov", "....ftypqt  ");
    writeFile(dir / "clip.m4a", "....ftypM4A ");

    const struct {
        const char* name;
        const char* formatOrError;
    } cases[] = {
        {"take.aiff", "WAV"},                        // content wins over the extension
        {"noise.WAV", "WAV: not a RIFF/WAVE file"},  // no content match: the extension's format
        {"noise", "unrecognised audio format"},
        {"clip.mov", "Movie by path"},  // the decoder refuses, the path-only reader opens it
        {"clip.m4a", "System: cannot decode"},
    };
    for (const auto& c : cases) {
        auto result = manager.createReaderFor(dir / c.name);
        EXPECT_EQ(result ? result.getValue()->formatName : result.getError().toStdString(), c.formatOrError) << c.name;
    }
    // When the path-only reader fails too, the first failure is the answer.
    manager = AudioFormatManager();
    manager.registerFormat(std::make_unique<ProbeFormat>("System", std::vector<std::string>{"mov"}, "....ftyp", false));
    manager.registerFormat(std::make_unique<ProbeFormat>("Movie", std::vector<std::string>{"mov"}, "", false, true));
    EXPECT_EQ(manager.createReaderFor(dir / "clip.mov").getError(), "System: cannot decode");

    const std::string missing = (dir / "missing.wav").string();
    EXPECT_EQ(manager.createReaderFor(dir / "missing.wav").getError(), "cannot open " + missing);
    AudioFormatManager basic;
    basic.registerBasicFormats();
    EXPECT_EQ(basic.createReaderFor(morvel::File(missing.c_str())), nullptr);
    EXPECT_EQ(basic.createReaderFor(morvel::File(dir.path().string().c_str())), nullptr);
    auto byFile = basic.createReaderFor(morvel::File((dir / "take.aiff").string().c_str()));
    ASSERT_NE(byFile, nullptr);
    EXPECT_EQ(byFile->formatName, "WAV");
}

TEST(AudioFormatRegistry, ReadsAndWritesThroughTheFrameworksStreams) {
    AudioFormatManager manager;
    manager.registerBasicFormats();
    manager.registerFormat(std::make_unique<ProbeFormat>("MP3", std::vector<std::string>{"mp3"}, "ID3"));
    EXPECT_EQ(manager.createReaderFor(std::unique_ptr<morvel::formats::InputStream>(), "wav").getError(), "no stream");
    EXPECT_EQ(manager.createReaderFor(std::unique_ptr<morvel::InputStream>(), "wav").getError(), "no stream");

    morvel::WriterOptions options;
    options.numChannels = 1;
    morvel::MemoryBlock block;
    auto written = manager.createWriterFor(std::make_unique<morvel::MemoryOutputStream>(block, false), "WAV", options);
    ASSERT_TRUE(written);
    const float samples[3] = {0.5f, -0.5f, 0.25f};
    const float* channels[1] = {samples};
    ASSERT_TRUE(written.getValue()->write(channels, 3));
    ASSERT_TRUE(written.getValue()->finish());
    written = morvel::AudioWriterResult::fail("gone");  // the stream is flushed and deleted
    const Bytes file(block.getData(), block.getData() + block.getSize());
    morvel::MemoryBlock scratch;

    auto read =
        manager.createReaderFor(std::make_unique<morvel::MemoryInputStream>(file.data(), file.size(), true), "");
    ASSERT_TRUE(read);
    float back[3];
    float* dest[1] = {back};
    EXPECT_EQ(read.getValue()->read(dest, 1, 0, 3), 3u);
    EXPECT_EQ(back[2], 0.25f);

    EXPECT_EQ(manager.createWriterFor(std::make_unique<morvel::MemoryOutputStream>(scratch, false), "xyz", options)
                  .getError(),
              "no format for extension xyz");
    EXPECT_EQ(manager.createWriterFor(std::make_unique<morvel::MemoryOutputStream>(scratch, false), ".mp3", options)
                  .getError(),
              "MP3 cannot be written");
    EXPECT_EQ(manager.createWriterFor(std::unique_ptr<morvel::OutputStream>(), "aiff", options).getError(),
              "no stream");

    TempDir dir;
    EXPECT_EQ(manager.createWriterFor(dir / "song.mp3", options).getError(), "MP3 cannot be written");
    EXPECT_TRUE(manager.createWriterFor(dir / "song.ogg", options));
    auto nine = options;
    nine.numChannels = 9;
    EXPECT_EQ(manager.createWriterFor(dir / "nine.oga", nine).getError(),
              "Ogg Vorbis: unsupported settings (1-8 channels, 8-192 kHz) or cannot write header");
    EXPECT_EQ(manager.createWriterFor(dir / "song.opus", options).getError(),
              "no format for " + (dir / "song.opus").string());
    EXPECT_EQ(manager.createWriterFor(dir / "no" / "folder.wav", options).getError(),
              "cannot create " + (dir / "no" / "folder.wav").string());
    EXPECT_FALSE(std::filesystem::exists(dir / "song.mp3"));

    // The raw-stream helpers of a format.
    const AudioFormat& wav = *manager.getFormats()[0];
    EXPECT_EQ(wav.createReaderFor(nullptr, true), nullptr);
    auto raw = wav.createReaderFor(new morvel::MemoryInputStream(file.data(), file.size(), true), false);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->lengthInSamples, 3u);
    EXPECT_EQ(wav.createReaderFor(new morvel::MemoryInputStream("junk", 4, true), false), nullptr);

    std::unique_ptr<morvel::OutputStream> out = std::make_unique<morvel::MemoryOutputStream>(scratch, false);
    const AudioFormat& mp3 = *manager.getFormats().back();
    EXPECT_EQ(mp3.createWriterFor(out, options), nullptr);
    EXPECT_NE(out, nullptr);  // untouched when the format cannot write
    EXPECT_EQ(mp3.createWriter(nullptr, options).getError(), "MP3: writing is not supported");
    morvel::WriterOptions refused = options;
    refused.numChannels = 0;
    EXPECT_EQ(wav.createWriterFor(out, refused), nullptr);
    EXPECT_EQ(out, nullptr);  // taken and deleted with the refused writer
    out = std::make_unique<morvel::MemoryOutputStream>(scratch, false);
    EXPECT_NE(wav.createWriterFor(out, options), nullptr);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
