/*
 * Turns the ID3 tags around an MPEG stream into metadata keys and tells the caller how many bytes
 * each tag takes. readId3v2 loads a whole tag body, undoes what its header flags announce and
 * walks the frames: text frames go straight through decodeText, comments through readComment,
 * which strips the description first. A frame whose size overruns the body ends the walk, and the
 * keys found before it stay. readId3v1 works on the last 128 bytes and fills only missing keys, so
 * it has to run after readId3v2 for the richer tag to win.
 */
#include "framework/audioformats/mp3/Id3Tags.h"

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "framework/core/ByteOrder.h"
#include "framework/core/Unicode.h"

namespace morvel::formats::mp3 {

namespace {

// Joins four 7-bit groups with the top bits masked off: 00 00 02 01 gives 2 * 128 + 1 = 257. The
// result stays below 2^28, so the 64-bit sums built on it cannot overflow.
std::uint32_t synchsafe(const std::uint8_t* p) noexcept {
    return std::uint32_t(p[0] & 0x7F) << 21 | std::uint32_t(p[1] & 0x7F) << 14 | std::uint32_t(p[2] & 0x7F) << 7 |
           std::uint32_t(p[3] & 0x7F);
}

struct FrameKey {
    const char* id;
    const char* key;
};

// clang-format off
constexpr FrameKey kFrameKeys[] = {
    {"TIT2", "title"}, {"TPE1", "artist"}, {"TALB", "album"}, {"TYER", "date"}, {"TDRC", "date"},
    {"TCON", "genre"}, {"TRCK", "tracknumber"}, {"TCOP", "copyright"}, {"TSSE", "encoder"},
    {"TENC", "encoder"},
    {"TT2", "title"}, {"TP1", "artist"}, {"TAL", "album"}, {"TYE", "date"}, {"TCO", "genre"},
    {"TRK", "tracknumber"},
};
// clang-format on

// The metadata key of a text frame; three-character identifiers count in version 2 tags only,
// four-character ones in the others.
const char* keyFor(std::string_view id, bool version2) {
    for (const auto& entry : kFrameKeys)
        if (std::strlen(entry.id) == (version2 ? 3u : 4u) && id == entry.id)
            return entry.key;
    return nullptr;
}

void trimTrailing(std::string& text) {
    while (!text.empty() && (text.back() == '\0' || text.back() == ' '))
        text.pop_back();
}

// Drops the zero byte of every FF 00 pair.
void removeUnsynchronisation(std::vector<std::uint8_t>& body) {
    // Works in place: out never runs ahead of i, so no unread byte is overwritten. FF 00 00
    // becomes FF 00, because only the one zero right after FF is skipped.
    std::size_t out = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        body[out++] = body[i];
        if (body[i] == 0xFF && i + 1 < body.size() && body[i + 1] == 0)
            ++i;
    }
    body.resize(out);
}

// The body is one encoding byte, three bytes passed over, a zero-ended description and the text.
// With encoding 0 and "x", zero, "hi" from index 4 on, end becomes 6 and "hi" is decoded.
void readComment(const std::uint8_t* body, std::size_t size, AudioMetadata& metadata) {
    if (size < 5)
        return;
    const std::uint8_t encoding = body[0];
    std::size_t end = 4;  // past the terminator of the description
    bool terminated = false;
    // Two-byte encodings need a zero pair on a unit boundary, hence the step of 2; a byte-wise
    // search could take the halves of two neighbouring characters for the terminator.
    if (encoding == 1 || encoding == 2) {
        for (std::size_t i = 4; i + 1 < size; i += 2)
            if (body[i] == 0 && body[i + 1] == 0) {
                end = i + 2;
                terminated = true;
                break;
            }
    } else {
        for (std::size_t i = 4; i < size; ++i)
            if (body[i] == 0) {
                end = i + 1;
                terminated = true;
                break;
            }
    }
    // Without a terminator there is no telling where the text starts, so the frame yields nothing.
    if (!terminated || end >= size)
        return;
    // decodeText expects the encoding byte directly before the text, so the two are joined in a
    // copy that leaves the description out.
    std::vector<std::uint8_t> text;
    text.reserve(size - end + 1);
    text.push_back(encoding);
    text.insert(text.end(), body + end, body + size);
    std::string value = decodeText(text.data(), text.size());
    if (!value.empty())
        metadata.set("comment", std::move(value));
}

void readFrames(const std::vector<std::uint8_t>& body, std::size_t start, int major, AudioMetadata& metadata) {
    const bool version2 = major == 2;
    const std::size_t headerBytes = version2 ? 6 : 10;
    std::size_t pos = start;
    // This condition also keeps the subtraction in the size check below from wrapping. Each round
    // advances by at least the header, so empty frames cannot stall the walk.
    while (pos + headerBytes <= body.size()) {
        const std::uint8_t* h = body.data() + pos;
        if (h[0] == 0)
            break;  // padding
        // The same four bytes mean different sizes by version: 00 00 01 7F is 255 in version 4,
        // where each byte holds 7 bits, and 383 in version 3. Version 2 has three plain bytes.
        std::uint64_t size;
        if (version2)
            size = std::uint32_t(h[3]) << 16 | std::uint32_t(h[4]) << 8 | h[5];
        else
            size = major == 4 ? synchsafe(h + 4) : readBigEndian32(h + 4);
        if (size > body.size() - pos - headerBytes)
            break;
        const std::string_view id(reinterpret_cast<const char*>(h), version2 ? 3 : 4);
        const std::uint8_t* frame = h + headerBytes;
        if (const char* key = keyFor(id, version2)) {
            std::string value = decodeText(frame, std::size_t(size));
            if (!value.empty())
                metadata.set(key, std::move(value));
        } else if (id == (version2 ? "COM" : "COMM")) {
            readComment(frame, std::size_t(size), metadata);
        }
        pos += headerBytes + std::size_t(size);
    }
}

void appendLatin1(std::string& out, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && bytes[i] != 0; ++i)
        utf8::append(out, bytes[i]);
}

}  // namespace

// Text ends at the first zero character in each encoding, so whatever follows it is dropped. An
// encoding byte above 3 takes the UTF-16 branch as little-endian.
std::string decodeText(const std::uint8_t* bytes, std::size_t size) {
    std::string out;
    if (size == 0)
        return out;
    const std::uint8_t encoding = bytes[0];
    const std::uint8_t* text = bytes + 1;
    std::size_t n = size - 1;
    if (encoding == 0) {
        appendLatin1(out, text, n);
    } else if (encoding == 3) {
        const auto* zero = static_cast<const std::uint8_t*>(std::memchr(text, 0, n));
        out.assign(reinterpret_cast<const char*>(text), zero != nullptr ? std::size_t(zero - text) : n);
    } else {
        bool bigEndian = encoding == 2;
        // Encoding 1 without a byte-order mark is read as little-endian. A mark is stepped over so
        // that it does not become part of the text.
        if (encoding == 1 && n >= 2) {
            if (text[0] == 0xFE && text[1] == 0xFF) {
                bigEndian = true;
                text += 2, n -= 2;
            } else if (text[0] == 0xFF && text[1] == 0xFE) {
                text += 2, n -= 2;
            }
        }
        auto unitAt = [&](std::size_t i) -> char32_t {
            return bigEndian ? char32_t(text[i]) << 8 | text[i + 1] : char32_t(text[i + 1]) << 8 | text[i];
        };
        for (std::size_t i = 0; i + 1 < n; i += 2) {
            char32_t unit = unitAt(i);
            if (unit == 0)
                break;
            // Only a high surrogate followed by a low one is a pair; a lone surrogate is written
            // as U+FFFD by the encoder and the unit after it stays a character of its own.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < n) {
                const char32_t low = unitAt(i + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // For D83D DE00 this is 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600. The extra
                    // step of i passes over the low half.
                    unit = (unit - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
                    i += 2;
                }
            }
            utf8::append(out, unit);
        }
    }
    trimTrailing(out);
    return out;
}

// A nonzero result lets the caller step over the tag even when its body is too large, cannot be
// allocated or is cut short; the metadata is then untouched.
std::uint64_t readId3v2(InputStream& stream, std::uint64_t offset, AudioMetadata& metadata) {
    std::uint8_t header[10];
    if (!stream.seek(offset) || !stream.readFully(header, sizeof header) || std::memcmp(header, "ID3", 3) != 0 ||
        header[3] > 4)
        return 0;
    const int major = header[3];
    const std::uint8_t flags = header[5];
    const std::uint64_t size = synchsafe(header + 6);
    // The size field counts neither the header nor the footer: a size of 257 with a footer makes
    // 277.
    const std::uint64_t total = 10 + size + ((flags & 0x10) != 0 ? 10 : 0);
    if (size > kMaxId3v2Body)
        return total;

    std::vector<std::uint8_t> body;
    try {
        body.resize(std::size_t(size));
    } catch (const std::bad_alloc&) {
        return total;  // the tag is skipped like a damaged one
    }
    if (!stream.readFully(body.data(), body.size()))
        return total;
    // This has to come before any parsing, since the extended header and the frames are located in
    // the body as it stands afterwards.
    if ((flags & 0x80) != 0 && major <= 3)
        removeUnsynchronisation(body);
    std::size_t start = 0;
    // In version 4 the stored size includes its own four bytes, in version 3 it does not: a
    // version 3 value of 6 starts the frames at 10. A size beyond the body is clamped, which
    // leaves readFrames nothing to walk.
    if ((flags & 0x40) != 0 && major >= 3 && body.size() >= 4) {
        const std::uint64_t extended =
            major == 4 ? synchsafe(body.data()) : std::uint64_t(readBigEndian32(body.data())) + 4;
        start = extended > body.size() ? body.size() : std::size_t(extended);
    }
    readFrames(body, start, major, metadata);
    return total;
}

std::uint64_t readId3v1(InputStream& stream, AudioMetadata& metadata) {
    const std::int64_t length = stream.length();
    std::uint8_t tag[kId3v1Bytes];
    // The signed comparison also refuses a negative length, so the subtraction in the seek cannot
    // wrap.
    if (length < std::int64_t(kId3v1Bytes) || !stream.seek(std::uint64_t(length) - kId3v1Bytes) ||
        !stream.readFully(tag, sizeof tag) || std::memcmp(tag, "TAG", 3) != 0)
        return 0;
    // Offsets into the 128-byte tag. The comment stops at byte 124, which keeps the track marker
    // at 125 and the number at 126 out of it.
    struct Field {
        std::size_t at, size;
        const char* key;
    };
    constexpr Field kFields[] = {
        {3, 30, "title"}, {33, 30, "artist"}, {63, 30, "album"}, {93, 4, "date"}, {97, 28, "comment"}};
    for (const auto& field : kFields) {
        std::string value;
        appendLatin1(value, tag + field.at, field.size);
        while (!value.empty() && value.back() == ' ')
            value.pop_back();
        if (!value.empty() && metadata.find(field.key) == nullptr)
            metadata.set(field.key, std::move(value));
    }
    if (tag[125] == 0 && tag[126] != 0 && metadata.find("tracknumber") == nullptr)
        metadata.set("tracknumber", std::to_string(tag[126]));
    return kId3v1Bytes;
}

}  // namespace morvel::formats::mp3
