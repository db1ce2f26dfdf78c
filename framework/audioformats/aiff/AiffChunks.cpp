#include "framework/audioformats/aiff/AiffChunks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/core/ByteOrder.h"

namespace morvel::formats::aiff {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct TextKey {
    const char* id;
    const char* key;
};

constexpr TextKey kTextChunks[] = {{"NAME", "title"}, {"AUTH", "artist"}, {"(c) ", "copyright"}, {"ANNO", "comment"}};

constexpr size_t kInstrumentBytes = 20;
constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxMarkers = 0xFFFF;

// One of the instrument's two loops: sustain (cue id 0) or release (cue id 1).
void addLoop(const std::uint8_t* p, std::uint32_t cueId, const std::vector<Marker>& markers, AudioMetadata& metadata) {
    const auto playMode = std::int16_t(readBigEndian16(p));
    if (playMode == 0)
        return;
    auto find = [&](std::uint16_t id) {
        return std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == id; });
    };
    const auto begin = find(std::uint16_t(readBigEndian16(p + 2)));
    const auto end = find(std::uint16_t(readBigEndian16(p + 4)));
    if (begin == markers.end() || end == markers.end() || begin->position >= end->position)
        return;
    LoopPoint loop;
    loop.start = begin->position;
    loop.end = end->position;
    loop.type = playMode == 2 ? LoopPoint::alternating : LoopPoint::forward;
    loop.cueId = cueId;
    metadata.loops.push_back(loop);
}

void putMarker(Bytes& out, std::uint16_t id, std::uint64_t position, std::string_view name) {
    appendBigEndian16(out, id);
    appendBigEndian32(out, std::uint32_t(position));
    const size_t length = std::min(name.size(), kMaxNameBytes);
    out.push_back(std::uint8_t(length));
    out.insert(out.end(), name.begin(), name.begin() + std::ptrdiff_t(length));
    if (length % 2 == 0)
        out.push_back(0);
}

// A loop's play mode as stored: 0 without the loop, 2 alternating, 1 otherwise.
std::uint16_t playModeOf(const LoopPoint* loop) {
    if (loop == nullptr)
        return 0;
    return loop->type == LoopPoint::alternating ? 2 : 1;
}

}  // namespace

std::vector<Marker> parseMarkers(std::span<const std::uint8_t> body) {
    std::vector<Marker> markers;
    if (body.size() < 2)
        return markers;
    const std::uint32_t count = readBigEndian16(body.data());
    size_t pos = 2;
    for (std::uint32_t i = 0; i < count && body.size() >= pos && body.size() - pos >= 7; ++i) {
        Marker m;
        m.id = std::uint16_t(readBigEndian16(body.data() + pos));
        m.position = readBigEndian32(body.data() + pos + 2);
        const size_t length = body[pos + 6];
        const size_t start = pos + 7;
        const size_t taken = std::min(length, body.size() - start);
        m.name.assign(reinterpret_cast<const char*>(body.data() + start), taken);
        markers.push_back(std::move(m));
        pos = start + length + (length % 2 == 0 ? 1 : 0);
    }
    return markers;
}

void parseInstrument(std::span<const std::uint8_t> body, const std::vector<Marker>& markers, AudioMetadata& metadata) {
    if (body.size() < kInstrumentBytes)
        return;
    metadata.unityNote = std::int8_t(body[0]);
    metadata.fineTune = std::int8_t(body[1]);
    metadata.lowNote = std::int8_t(body[2]);
    metadata.highNote = std::int8_t(body[3]);
    metadata.lowVel = std::int8_t(body[4]);
    metadata.highVel = std::int8_t(body[5]);
    metadata.gain = std::int16_t(readBigEndian16(body.data() + 6));
    metadata.hasInstrument = true;
    addLoop(body.data() + 8, 0, markers, metadata);
    addLoop(body.data() + 14, 1, markers, metadata);
}

void parseText(std::string_view id, std::span<const std::uint8_t> body, AudioMetadata& metadata) {
    for (const auto& chunk : kTextChunks)
        if (id == chunk.id) {
            std::string text(body.begin(), body.end());
            while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
                text.pop_back();
            metadata.set(chunk.key, std::move(text));
        }
}

std::vector<std::uint8_t> buildChunks(const AudioMetadata& metadata) {
    Bytes out;
    const LoopPoint* sustain = metadata.loops.size() > 0 ? &metadata.loops[0] : nullptr;
    const LoopPoint* release = metadata.loops.size() > 1 ? &metadata.loops[1] : nullptr;
    const size_t loopMarkers = (sustain ? 2 : 0) + (release ? 2 : 0);
    // Marker ids are 16-bit: cue points beyond that room are not written.
    const size_t cueMarkers = std::min(metadata.cues.size(), kMaxMarkers - loopMarkers);

    Bytes marks;
    appendBigEndian16(marks, std::uint32_t(cueMarkers + loopMarkers));
    std::uint16_t nextId = 1;
    for (size_t i = 0; i < cueMarkers; ++i)
        putMarker(marks, nextId++, metadata.cues[i].position, metadata.cues[i].label);
    const std::uint16_t sustainId = nextId;
    if (sustain != nullptr) {
        putMarker(marks, nextId++, sustain->start, "loop start");
        putMarker(marks, nextId++, sustain->end, "loop end");
    }
    const std::uint16_t releaseId = nextId;
    if (release != nullptr) {
        putMarker(marks, nextId++, release->start, "release start");
        putMarker(marks, nextId++, release->end, "release end");
    }
    if (cueMarkers + loopMarkers > 0)
        putChunk(out, "MARK", marks);

    if (metadata.hasInstrument || sustain != nullptr) {
        const bool has = metadata.hasInstrument;
        Bytes inst = {std::uint8_t(has ? metadata.unityNote : 60), std::uint8_t(has ? metadata.fineTune : 0),
                      std::uint8_t(has ? metadata.lowNote : 0),    std::uint8_t(has ? metadata.highNote : 127),
                      std::uint8_t(has ? metadata.lowVel : 1),     std::uint8_t(has ? metadata.highVel : 127)};
        appendBigEndian16(inst, std::uint16_t(has ? metadata.gain : 0));
        appendBigEndian16(inst, playModeOf(sustain));
        appendBigEndian16(inst, sustain ? sustainId : 0);
        appendBigEndian16(inst, sustain ? sustainId + 1 : 0);
        appendBigEndian16(inst, playModeOf(release));
        appendBigEndian16(inst, release ? releaseId : 0);
        appendBigEndian16(inst, release ? releaseId + 1 : 0);
        putChunk(out, "INST", inst);
    }

    for (const auto& chunk : kTextChunks)
        if (const std::string* value = metadata.find(chunk.key))
            putChunk(out, chunk.id, std::span(reinterpret_cast<const std::uint8_t*>(value->data()), value->size()));
    return out;
}

void putChunk(std::vector<std::uint8_t>& out, std::string_view id, std::span<const std::uint8_t> body) {
    out.insert(out.end(), id.begin(), id.begin() + 4);
    appendBigEndian32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

double readExtended(const std::uint8_t* p) {
    const bool negative = (p[0] & 0x80) != 0;
    const int exponent = int(readBigEndian16(p) & 0x7FFF);
    const std::uint64_t mantissa = readBigEndian64(p + 2);
    if (exponent == 0 && mantissa == 0)
        return 0.0;
    const double magnitude =
        exponent == 0x7FFF ? std::numeric_limits<double>::infinity() : std::ldexp(double(mantissa), exponent - 16446);
    return negative ? -magnitude : magnitude;
}

void appendExtended(std::vector<std::uint8_t>& out, double value) {
    if (value == 0.0) {
        out.insert(out.end(), 10, 0);
        return;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    appendBigEndian16(out, std::uint32_t(exponent + 16382) | (value < 0 ? 0x8000u : 0u));
    appendBigEndian64(out, std::uint64_t(std::ldexp(fraction, 64)));
}

}  // namespace morvel::formats::aiff
