#include "framework/audioformats/vorbis/VorbisComment.h"

#include <cstdlib>
#include <optional>

#include "framework/core/AsciiCase.h"
#include "framework/core/ByteOrder.h"

namespace morvel::formats::vorbiscomment {

namespace {

// As the C library reads an unsigned decimal: leading space and a sign allowed, stops at the
// first non-digit, 0 without digits, the largest value on overflow.
std::uint64_t parseUnsigned(std::string_view text) {
    const std::string terminated(text);
    return std::strtoull(terminated.c_str(), nullptr, 10);
}

void appendText(std::vector<std::uint8_t>& out, std::string_view text) {
    appendLittleEndian32(out, std::uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

bool parse(std::span<const std::uint8_t> bytes, AudioMetadata& metadata, std::string* vendor) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    // The next length field and the bytes it announces, or nothing when they run past the end.
    auto nextText = [&]() -> std::optional<std::string_view> {
        if (left < 4)
            return std::nullopt;
        const std::uint32_t size = readLittleEndian32(p);
        if (size > left - 4)
            return std::nullopt;
        const std::string_view text(reinterpret_cast<const char*>(p + 4), size);
        p += 4 + std::size_t(size);
        left -= 4 + std::size_t(size);
        return text;
    };

    const auto vendorText = nextText();
    if (!vendorText)
        return false;
    if (vendor != nullptr)
        vendor->assign(*vendorText);
    if (left < 4)
        return false;
    const std::uint32_t count = readLittleEndian32(p);
    p += 4;
    left -= 4;

    std::optional<std::uint64_t> loopStart, loopLength, loopEnd;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto comment = nextText();
        if (!comment)
            return false;
        const std::size_t equals = comment->find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = comment->substr(0, equals), value = comment->substr(equals + 1);
        if (equalsIgnoringAsciiCase(key, "LOOPSTART"))
            loopStart = parseUnsigned(value);
        else if (equalsIgnoringAsciiCase(key, "LOOPLENGTH"))
            loopLength = parseUnsigned(value);
        else if (equalsIgnoringAsciiCase(key, "LOOPEND"))
            loopEnd = parseUnsigned(value);
        else
            metadata.tags.emplace_back(std::string(key), std::string(value));
    }

    if (loopStart && (loopLength || loopEnd) && metadata.loops.empty()) {
        const std::uint64_t end = loopLength ? *loopStart + *loopLength : *loopEnd;
        if (*loopStart < end) {
            LoopPoint loop;
            loop.start = *loopStart;
            loop.end = end;
            metadata.loops.push_back(loop);
        }
    }
    return true;
}

std::vector<std::uint8_t> build(const AudioMetadata& metadata, std::string_view vendor) {
    std::vector<std::string> comments;
    comments.reserve(metadata.tags.size() + 2);
    for (const auto& [key, value] : metadata.tags) {
        std::string comment;
        comment.reserve(key.size() + 1 + value.size());
        for (char c : key)
            comment += c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        comment += '=';
        comment += value;
        comments.push_back(std::move(comment));
    }
    if (!metadata.loops.empty()) {
        const LoopPoint& loop = metadata.loops.front();
        comments.push_back("LOOPSTART=" + std::to_string(loop.start));
        comments.push_back("LOOPLENGTH=" + std::to_string(loop.end - loop.start));
    }

    std::vector<std::uint8_t> out;
    appendText(out, vendor);
    appendLittleEndian32(out, std::uint32_t(comments.size()));
    for (const std::string& comment : comments)
        appendText(out, comment);
    return out;
}

}  // namespace morvel::formats::vorbiscomment
