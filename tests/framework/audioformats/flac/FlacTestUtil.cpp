/*
 * Builds FLAC test data along two paths and turns results back into samples for comparison.
 * Generated PCM goes either through the library's writer into memory or through the command-line
 * flac tool by way of files in a TempDir, and the decoding helpers return interleaved or raw
 * samples that can be matched against the input. The second path assembles streams bit by bit:
 * streamHeader wraps its STREAMINFO body with metadataBlock, while frameHeader and closeFrame
 * supply the two ends of a frame. Helpers that return file bytes or raw samples report a failed
 * tool or writer as an empty result, so callers must check for that before comparing.
 */
#include "tests/framework/audioformats/flac/FlacTestUtil.h"

#include <cmath>
#include <cstring>

#include "framework/audioformats/Crc.h"
#include "framework/audioformats/flac/FlacFormat.h"
#include "framework/core/ByteOrder.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::flac {

Pcm testSignal(int channels, int bits, size_t frames, int rate, std::uint32_t seed) {
    Pcm pcm;
    pcm.channels = channels;
    pcm.bits = bits;
    pcm.rate = rate;
    pcm.samples.resize(frames * size_t(channels));
    // Largest positive sample, 32767 at 16 bits. Since v is clamped to ±1 before scaling, the most
    // negative code, -32768, is never produced.
    const double full = std::ldexp(1.0, bits - 1) - 1;
    // The + 1 keeps seed 0 from giving state 0, where the xorshift below would stay stuck. Equal
    // arguments repeat the same noise.
    std::uint32_t state = seed * 2654435761u + 1;
    auto noise = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return double(state) / 4294967296.0 - 0.5;
    };
    // The two stretches cannot overlap: with 60000 frames, silence covers 20000 to 22999 and the
    // square 30000 to 31999. Below 20 frames the silence is empty, below 30 the square is too.
    const size_t silenceFrom = frames / 3, silenceTo = silenceFrom + frames / 20;
    const size_t squareFrom = frames / 2, squareTo = squareFrom + frames / 30;
    for (size_t f = 0; f < frames; ++f) {
        const double t = double(f) / rate;
        const double envelope = 0.55 + 0.4 * std::sin(2 * M_PI * 0.7 * t);
        const double common = envelope * (0.5 * std::sin(2 * M_PI * 220 * t) + 0.25 * std::sin(2 * M_PI * 331 * t + 1));
        for (int c = 0; c < channels; ++c) {
            // Noise is drawn once per channel and frame, even where the value is then replaced, so
            // the special stretches don't shift the random sequence after them.
            double v = common * (1.0 - 0.1 * c) + 0.15 * std::sin(2 * M_PI * (440 + 110 * c) * t) + 0.01 * noise();
            if (f >= squareFrom && f < squareTo)
                v = ((f / 50) % 2 == 0 ? 0.6 : -0.6);
            if (f >= silenceFrom && f < silenceTo)
                v = 0;
            pcm.samples[f * size_t(channels) + size_t(c)] = std::int32_t(std::lround(std::clamp(v, -1.0, 1.0) * full));
        }
    }
    return pcm;
}

Bytes rawBytes(const Pcm& pcm) {
    // Rounds up to whole bytes: 12 bits take 2 bytes, 20 bits take 3. The upper bits are copies of
    // the sign, so -2 at 16 bits becomes FE FF.
    const int width = (pcm.bits + 7) / 8;
    Bytes out;
    out.reserve(pcm.samples.size() * size_t(width));
    for (std::int32_t s : pcm.samples)
        for (int b = 0; b < width; ++b)
            out.push_back(std::uint8_t(std::uint32_t(s) >> (8 * b)));
    return out;
}

Bytes writeFlac(const Pcm& pcm, int quality, const morvel::AudioMetadata& metadata) {
    morvel::WriterOptions options;
    options.sampleRate = pcm.rate;
    options.numChannels = pcm.channels;
    options.bitsPerSample = pcm.bits;
    options.quality = quality;
    options.metadata = metadata;
    auto stream = std::make_unique<MemoryOutputStream>();
    // The writer takes ownership of the stream, so this pointer is good only while the writer
    // lives.
    MemoryOutputStream* sink = stream.get();
    auto writer = morvel::FlacFormat().createWriter(std::move(stream), options);
    if (writer.failed())
        return {};
    const size_t frames = pcm.frames(), channels = size_t(pcm.channels);
    std::vector<std::vector<std::int32_t>> planar(channels, std::vector<std::int32_t>(frames));
    std::vector<const std::int32_t*> pointers;
    for (size_t c = 0; c < channels; ++c) {
        // Moves right-aligned samples to the top of 32 bits, as writeInt is fed here: 1 at 16 bits
        // becomes 65536. The unsigned cast keeps negative values out of the signed shift.
        // readAllRightAligned undoes this.
        for (size_t f = 0; f < frames; ++f)
            planar[c][f] = std::int32_t(std::uint32_t(pcm.samples[f * channels + c]) << (32 - pcm.bits));
        pointers.push_back(planar[c].data());
    }
    // In uneven pieces, so blocks fill across calls.
    for (size_t done = 0; done < frames;) {
        // The first calls take 1000, 1223 and 1669 frames; the last one takes what is left.
        const size_t n = std::min<size_t>(frames - done, 1000 + done % 777);
        std::vector<const std::int32_t*> at;
        for (size_t c = 0; c < channels; ++c)
            at.push_back(pointers[c] + done);
        if (!writer.getValue()->writeInt(at.data(), n))
            return {};
        done += n;
    }
    if (!writer.getValue()->finish())
        return {};
    // Copied after finish() has succeeded and before the writer, which owns the sink, is
    // destroyed.
    Bytes out = sink->bytes;
    return out;
}

Bytes encodeWithFlacTool(const Pcm& pcm, const std::vector<std::string>& options) {
    TempDir dir;
    const Bytes raw = rawBytes(pcm);
    writeFile(dir / "in.raw", std::string(raw.begin(), raw.end()));
    // Raw input carries no header, so byte order, sign, channels, width and rate must all be
    // given, and must agree with what rawBytes wrote.
    std::vector<std::string> args = {"flac",
                                     "--silent",
                                     "--force-raw-format",
                                     "--endian=little",
                                     "--sign=signed",
                                     "--channels=" + std::to_string(pcm.channels),
                                     "--bps=" + std::to_string(pcm.bits),
                                     "--sample-rate=" + std::to_string(pcm.rate)};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-o", (dir / "out.flac").string(), (dir / "in.raw").string()});
    if (run(args).exitCode != 0)
        return {};
    const std::string file = readFile(dir / "out.flac");
    return Bytes(file.begin(), file.end());
}

// The output has the layout of rawBytes, so the two can be compared byte for byte.
Bytes decodeWithFlacTool(const Bytes& file) {
    TempDir dir;
    writeFile(dir / "in.flac", std::string(file.begin(), file.end()));
    const auto result = run({"flac", "--silent", "-d", "--force-raw-format", "--endian=little", "--sign=signed", "-o",
                             (dir / "out.raw").string(), (dir / "in.flac").string()});
    if (result.exitCode != 0)
        return {};
    const std::string raw = readFile(dir / "out.raw");
    return Bytes(raw.begin(), raw.end());
}

bool testWithFlacTool(const Bytes& file, std::string* output) {
    TempDir dir;
    writeFile(dir / "in.flac", std::string(file.begin(), file.end()));
    const auto result = run({"flac", "-t", (dir / "in.flac").string()}, {}, true);
    // Filled in before the exit code is judged, so the tool's messages are available for a
    // rejected file too.
    if (output != nullptr)
        *output = result.output;
    return result.exitCode == 0;
}

// Commands work on a temporary copy, so an editing command leaves the caller's bytes as they were.
// The exit code is not passed on.
std::string metaflac(const Bytes& file, const std::vector<std::string>& args) {
    TempDir dir;
    writeFile(dir / "in.flac", std::string(file.begin(), file.end()));
    std::vector<std::string> argv = {"metaflac"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back((dir / "in.flac").string());
    return run(argv, {}, true).output;
}

std::vector<std::int32_t> readAllRightAligned(morvel::AudioFormatReader& reader) {
    std::vector<std::int32_t> out = audio::readAllInts(reader);
    // The signed shift keeps negative samples negative; at 16 bits, 65536 becomes 1 again.
    for (std::int32_t& s : out)
        s >>= 32 - reader.bitsPerSample;
    return out;
}

std::unique_ptr<morvel::AudioFormatReader> openFlac(const Bytes& file) {
    auto result = morvel::FlacFormat().createReader(audio::memoryStream(file));
    return result ? result.takeValue() : nullptr;
}

morvel::formats::flac::StreamInfo streamInfoOf(const Bytes& file) {
    auto stream = audio::memoryStream(file);
    auto header = morvel::formats::flac::readHeader(*stream);
    // An unreadable header gives a default StreamInfo, not an error.
    return header ? header.getValue().info : morvel::formats::flac::StreamInfo{};
}

Bytes frameHeader(const FrameSpec& spec) {
    morvel::formats::BitWriter w;
    // The sync code with the blocking strategy in the lowest bit; when that is set, the number
    // below counts samples instead of frames.
    w.write(0xFFF8 | (spec.variable ? 1 : 0), 16);
    w.write(spec.blockCode, 4);
    w.write(spec.rateCode, 4);
    w.write(spec.assignment, 4);
    w.write(spec.sizeCode, 3);
    w.write(0, 1);
    if (spec.number < 0x80) {
        w.write(std::uint32_t(spec.number), 8);
    } else {
        unsigned bytes = 2;
        // The number is coded like UTF-8, extended to 7 bytes: n bytes hold 5n + 1 bits, so 36 is
        // the limit. 5000 needs more than 11 bits, takes 3 bytes and is written as E1 8E 88.
        while (bytes < 7 && spec.number >> (5 * bytes + 1) != 0)
            ++bytes;
        w.write(((0xFF00u >> bytes) & 0xFF) | std::uint32_t(spec.number >> (6 * (bytes - 1))), 8);
        for (unsigned i = bytes - 1; i-- > 0;)
            w.write(0x80 | std::uint32_t(spec.number >> (6 * i) & 0x3F), 8);
    }
    // The size is stored minus one, so 16 is written as 15. With other block codes blockSize is
    // not written at all.
    if (spec.blockCode == 6)
        w.write(spec.blockSize - 1, 8);
    else if (spec.blockCode == 7)
        w.write(spec.blockSize - 1, 16);
    const std::uint8_t* b = w.bytes();
    const size_t n = w.byteCount();
    Bytes out(b, b + n);
    // Covers all header bytes from the sync code on. The fields add up to whole bytes, so no
    // padding is needed first.
    out.push_back(morvel::formats::crc::crc8(out.data(), out.size(), 0));
    return out;
}

Bytes closeFrame(morvel::formats::BitWriter& w) {
    w.alignToByte();
    // The CRC is computed before its own 16 bits are written, and over whole bytes, hence the
    // alignment first. Each call appends another CRC, so close a frame once.
    w.write(morvel::formats::crc::crc16(w.bytes(), w.byteCount(), 0), 16);
    const std::uint8_t* b = w.bytes();
    return Bytes(b, b + w.byteCount());
}

morvel::formats::flac::StreamInfo info(std::uint32_t channels, std::uint32_t bits, std::uint32_t blockSize,
                                       std::uint64_t total) {
    morvel::formats::flac::StreamInfo i;
    // Equal minimum and maximum describe a stream of fixed block size.
    i.minBlockSize = i.maxBlockSize = blockSize;
    i.sampleRate = 44100;
    i.channels = channels;
    i.bitsPerSample = bits;
    i.totalSamples = total;
    return i;
}

Bytes metadataBlock(std::uint8_t type, bool last, const Bytes& body) {
    // The length counts the body without these 4 bytes: 34 bytes give 00 00 22. Only 24 bits are
    // kept, so the body must stay below 16 MiB.
    Bytes out = {std::uint8_t(type | (last ? 0x80 : 0)), std::uint8_t(body.size() >> 16),
                 std::uint8_t(body.size() >> 8), std::uint8_t(body.size())};
    audio::append(out, body);
    return out;
}

Bytes streamHeader(const morvel::formats::flac::StreamInfo& i, bool last) {
    Bytes body;
    audio::appendBE16(body, i.minBlockSize);
    audio::appendBE16(body, i.maxBlockSize);
    // Frame sizes are 24 bits wide: the top byte, then the lower 16 bits.
    for (std::uint32_t size : {i.minFrameSize, i.maxFrameSize}) {
        body.push_back(std::uint8_t(size >> 16));
        audio::appendBE16(body, size);
    }
    // Packs 20 bits of rate, 3 of channels minus one, 5 of sample width minus one and 36 of total
    // samples. Nothing is masked, so a value too large for its field would spill into the one
    // above it; stereo is stored as 1, 16 bits as 15.
    morvel::appendBigEndian64(body, std::uint64_t(i.sampleRate) << 44 | std::uint64_t(i.channels - 1) << 41 |
                                        std::uint64_t(i.bitsPerSample - 1) << 36 | i.totalSamples);
    body.insert(body.end(), i.md5.begin(), i.md5.end());
    Bytes out = audio::bytesOf("fLaC");
    audio::append(out, metadataBlock(0, last, body));
    return out;
}

}  // namespace ardel::test::flac
