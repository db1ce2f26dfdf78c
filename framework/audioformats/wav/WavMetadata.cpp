#include "framework/audioformats/wav/WavMetadata.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/core/ByteOrder.h"
#include "framework/core/Saturating.h"

namespace morvel::formats::wav {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Span = std::span<const std::uint8_t>;

struct InfoKey {
    const char* id;
    const char* key;
};

constexpr std::array<InfoKey, 10> kInfo = {{{"INAM", "title"},
                                            {"IART", "artist"},
                                            {"IPRD", "album"},
                                            {"ICMT", "comment"},
                                            {"ICRD", "date"},
                                            {"IGNR", "genre"},
                                            {"ITRK", "tracknumber"},
                                            {"ISFT", "software"},
                                            {"ICOP", "copyright"},
                                            {"IENG", "engineer"}}};

struct BextField {
    size_t offset, width;
    const char* key;
};

constexpr std::array<BextField, 5> kBextText = {{{0, 256, "description"},
                                                 {256, 32, "originator"},
                                                 {288, 32, "originatorReference"},
                                                 {320, 10, "originationDate"},
                                                 {330, 8, "originationTime"}}};
constexpr size_t kBextTimeReference = 338;
constexpr size_t kBextVersion = 346;
constexpr size_t kBextSize = 602;

constexpr size_t kCueEntry = 24;
constexpr size_t kSmplHeader = 36;
constexpr size_t kSmplLoop = 24;

// A text field: up to its first zero byte or its end, without trailing spaces.
std::string textOf(Span bytes) {
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
    std::string text(bytes.begin(), end);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Calls visit(id, body) for each subchunk of a list body from byte 4, while its header and
// body lie inside the list.
template <typename Visit>
void walkSubchunks(Span list, Visit visit) {
    size_t pos = 4;
    while (list.size() - pos >= 8) {
        const std::string_view id(reinterpret_cast<const char*>(list.data() + pos), 4);
        const std::uint32_t size = readLittleEndian32(list.data() + pos + 4);
        if (size > list.size() - pos - 8)
            return;
        visit(id, list.subspan(pos + 8, size));
        pos += 8 + size;
        if (size & 1) {
            if (pos == list.size())
                return;
            ++pos;
        }
    }
}

void parseList(Span body, AudioMetadata& metadata) {
    const std::string_view type(reinterpret_cast<const char*>(body.data()), 4);
    if (type == "INFO") {
        walkSubchunks(body, [&](std::string_view id, Span text) {
            for (const auto& row : kInfo)
                if (id == row.id)
                    metadata.set(row.key, textOf(text));
        });
    } else if (type == "adtl") {
        walkSubchunks(body, [&](std::string_view id, Span sub) {
            if (id != "labl" || sub.size() < 4)
                return;
            const std::uint32_t cueId = readLittleEndian32(sub.data());
            for (auto& cue : metadata.cues)
                if (cue.id == cueId) {
                    cue.label = textOf(sub.subspan(4));
                    break;
                }
        });
    }
}

void parseBext(Span body, AudioMetadata& metadata) {
    for (const auto& field : kBextText)
        if (std::string text = textOf(body.subspan(field.offset, field.width)); !text.empty())
            metadata.set(field.key, std::move(text));
    if (const std::uint64_t reference = readLittleEndian64(body.data() + kBextTimeReference); reference != 0)
        metadata.set("timeReference", std::to_string(reference));
}

void parseSmpl(Span body, AudioMetadata& metadata) {
    metadata.ensureInstrument();
    metadata.unityNote = std::int32_t(std::min<std::uint32_t>(readLittleEndian32(body.data() + 12), 127));
    metadata.fineTune = std::int32_t(std::round(double(readLittleEndian32(body.data() + 16)) / 4294967296.0 * 100.0));
    const std::uint32_t count = readLittleEndian32(body.data() + 28);
    for (size_t i = 0; i < count && kSmplHeader + kSmplLoop * (i + 1) <= body.size(); ++i) {
        const std::uint8_t* p = body.data() + kSmplHeader + kSmplLoop * i;
        const std::uint32_t type = readLittleEndian32(p + 4);
        LoopPoint loop;
        loop.cueId = readLittleEndian32(p);
        loop.type = type == 1 || type == 2 ? std::uint8_t(type) : std::uint8_t(0);
        loop.start = readLittleEndian32(p + 8);
        loop.end = std::uint64_t(readLittleEndian32(p + 12)) + 1;
        loop.playCount = readLittleEndian32(p + 20);
        metadata.loops.push_back(loop);
    }
}

void parseInst(Span body, AudioMetadata& metadata) {
    metadata.ensureInstrument();
    metadata.unityNote = body[0];
    metadata.fineTune = std::int8_t(body[1]);
    metadata.gain = std::int8_t(body[2]);
    metadata.lowNote = body[3];
    metadata.highNote = body[4];
    metadata.lowVel = body[5];
    metadata.highVel = body[6];
}

void parseCue(Span body, AudioMetadata& metadata) {
    const std::uint32_t count = readLittleEndian32(body.data());
    for (size_t i = 0; i < count && 4 + kCueEntry * (i + 1) <= body.size(); ++i) {
        const std::uint8_t* p = body.data() + 4 + kCueEntry * i;
        const std::uint32_t id = readLittleEndian32(p);
        const std::uint64_t position = readLittleEndian32(p + 20);
        auto existing =
            std::find_if(metadata.cues.begin(), metadata.cues.end(), [&](const CuePoint& cue) { return cue.id == id; });
        if (existing != metadata.cues.end())
            existing->position = position;
        else
            metadata.cues.push_back({id, position, {}});
    }
}

void parseClm(Span body, AudioMetadata& metadata) {
    const std::string text(body.begin(), body.end());
    const size_t marker = text.find("<!>");
    if (marker == std::string::npos)
        return;
    // As "%u" reads: white space, an optional sign, decimal digits.
    const char* start = text.c_str() + marker + 3;
    char* end = nullptr;
    const unsigned long value = std::strtoul(start, &end, 10);
    if (end != start && std::uint32_t(value) != 0) {
        metadata.wavetableCycle = std::uint32_t(value);
        metadata.hasWavetableCycle = true;
    }
}

void appendText(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// "timeReference" as written: leading spaces skipped, decimal digits up to the first other
// character; 0 when absent, without digits or beyond 64 bits.
std::uint64_t timeReferenceOf(const AudioMetadata& metadata) {
    const std::string* text = metadata.find("timeReference");
    if (text == nullptr)
        return 0;
    size_t i = text->find_first_not_of(' ');
    if (i == std::string::npos || (*text)[i] < '0' || (*text)[i] > '9')
        return 0;
    std::uint64_t value = 0;
    for (; i < text->size() && (*text)[i] >= '0' && (*text)[i] <= '9'; ++i)
        if (__builtin_mul_overflow(value, 10u, &value) ||
            __builtin_add_overflow(value, std::uint64_t((*text)[i] - '0'), &value))
            return 0;
    return value;
}

void putBext(Bytes& out, const AudioMetadata& metadata) {
    const bool any = metadata.find("description") || metadata.find("originator") ||
                     metadata.find("originatorReference") || metadata.find("originationDate");
    if (!any)
        return;
    Bytes body(kBextSize, 0);
    for (const auto& field : kBextText)
        if (const std::string* value = metadata.find(field.key))
            std::memcpy(body.data() + field.offset, value->data(), std::min(value->size(), field.width));
    const std::uint64_t reference = timeReferenceOf(metadata);
    writeLittleEndian32(body.data() + kBextTimeReference, std::uint32_t(reference));
    writeLittleEndian32(body.data() + kBextTimeReference + 4, std::uint32_t(reference >> 32));
    writeLittleEndian16(body.data() + kBextVersion, 1);
    putChunk(out, "bext", body);
}

void putInfo(Bytes& out, const AudioMetadata& metadata) {
    Bytes list;
    appendText(list, "INFO");
    for (const auto& row : kInfo)
        if (const std::string* value = metadata.find(row.key)) {
            Bytes text(value->begin(), value->end());
            text.push_back(0);
            putChunk(list, row.id, text);
        }
    if (list.size() > 4)
        putChunk(out, "LIST", list);
}

void putSmpl(Bytes& out, const AudioMetadata& metadata, double sampleRate) {
    if (metadata.loops.empty() && !metadata.hasInstrument)
        return;
    Bytes body;
    appendLittleEndian32(body, 0);  // manufacturer
    appendLittleEndian32(body, 0);  // product
    appendLittleEndian32(body, sampleRate > 0 ? convertSaturating<std::uint32_t>(std::round(1e9 / sampleRate)) : 0);
    appendLittleEndian32(body, metadata.hasInstrument ? std::uint32_t(std::clamp(metadata.unityNote, 0, 127)) : 60);
    const std::uint64_t fraction =
        metadata.fineTune >= 1 ? std::uint64_t(std::round(metadata.fineTune / 100.0 * 4294967296.0)) : 0;
    appendLittleEndian32(body, std::uint32_t(fraction));
    appendLittleEndian32(body, 0);  // SMPTE format
    appendLittleEndian32(body, 0);  // SMPTE offset
    appendLittleEndian32(body, std::uint32_t(metadata.loops.size()));
    appendLittleEndian32(body, 0);  // sampler data
    for (size_t i = 0; i < metadata.loops.size(); ++i) {
        const LoopPoint& loop = metadata.loops[i];
        appendLittleEndian32(body, loop.cueId != 0 ? loop.cueId : std::uint32_t(i));
        appendLittleEndian32(body, loop.type == 1 || loop.type == 2 ? loop.type : 0);
        appendLittleEndian32(body, std::uint32_t(loop.start));
        appendLittleEndian32(body, loop.end == 0 ? 0 : std::uint32_t(loop.end - 1));
        appendLittleEndian32(body, 0);  // fraction
        appendLittleEndian32(body, loop.playCount);
    }
    putChunk(out, "smpl", body);
}

void putInst(Bytes& out, const AudioMetadata& metadata) {
    if (!metadata.hasInstrument)
        return;
    const Bytes body = {std::uint8_t(metadata.unityNote), std::uint8_t(metadata.fineTune),
                        std::uint8_t(metadata.gain),      std::uint8_t(metadata.lowNote),
                        std::uint8_t(metadata.highNote),  std::uint8_t(metadata.lowVel),
                        std::uint8_t(metadata.highVel)};
    putChunk(out, "inst", body);
}

void putCues(Bytes& out, const AudioMetadata& metadata) {
    if (metadata.cues.empty())
        return;
    Bytes body;
    appendLittleEndian32(body, std::uint32_t(metadata.cues.size()));
    for (const auto& cue : metadata.cues) {
        appendLittleEndian32(body, cue.id);
        appendLittleEndian32(body, std::uint32_t(cue.position));
        appendText(body, "data");
        appendLittleEndian32(body, 0);  // chunk start
        appendLittleEndian32(body, 0);  // block start
        appendLittleEndian32(body, std::uint32_t(cue.position));
    }
    putChunk(out, "cue ", body);

    Bytes list;
    appendText(list, "adtl");
    for (const auto& cue : metadata.cues)
        if (!cue.label.empty()) {
            Bytes label;
            appendLittleEndian32(label, cue.id);
            appendText(label, cue.label);
            label.push_back(0);
            putChunk(list, "labl", label);
        }
    if (list.size() > 4)
        putChunk(out, "LIST", list);
}

void putClm(Bytes& out, const AudioMetadata& metadata) {
    if (!metadata.hasWavetableCycle)
        return;
    const std::string text = "<!>" + std::to_string(metadata.wavetableCycle) + " 00000000 wavetable";
    putChunk(out, "clm ", Span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace

void parseChunk(std::string_view id, Span body, double, AudioMetadata& metadata) {
    if (id == "LIST" && body.size() >= 12)
        parseList(body, metadata);
    else if (id == "bext" && body.size() >= kBextVersion)
        parseBext(body, metadata);
    else if (id == "smpl" && body.size() >= kSmplHeader)
        parseSmpl(body, metadata);
    else if (id == "inst" && body.size() >= 7)
        parseInst(body, metadata);
    else if (id == "cue " && body.size() >= 4)
        parseCue(body, metadata);
    else if (id == "clm " && body.size() >= 4)
        parseClm(body, metadata);
}

std::vector<std::uint8_t> buildChunks(const AudioMetadata& metadata, double sampleRate) {
    Bytes out;
    putBext(out, metadata);
    putInfo(out, metadata);
    putSmpl(out, metadata, sampleRate);
    putInst(out, metadata);
    putCues(out, metadata);
    putClm(out, metadata);
    return out;
}

void putChunk(std::vector<std::uint8_t>& out, std::string_view id, Span body) {
    out.insert(out.end(), id.begin(), id.begin() + 4);
    appendLittleEndian32(out, std::uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

}  // namespace morvel::formats::wav
