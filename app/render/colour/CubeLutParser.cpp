// The ".cube" reader. The text comes from outside: the size line may promise 256³ triples that
// the text cannot hold, so room is reserved only for what the remaining bytes could carry.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <new>

#include "app/base/Language.h"
#include "app/render/colour/CubeLut.h"

namespace ardel {

namespace {

// The shortest text of one triple: "0 0 0" and its line feed.
constexpr std::size_t kMinTripleBytes = 6;
constexpr std::int64_t kMinSize = 2, kMaxSize = 256;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

void skipBlanks(std::string_view& s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    s.remove_prefix(i);
}

// The next number of s, as a stream would read it (a leading '+' allowed); false when there
// is none, or when it is not a finite float.
bool readFloat(std::string_view& s, float& value) {
    skipBlanks(s);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || !std::isfinite(value))
        return false;
    s.remove_prefix(std::size_t(end - s.data()));
    return true;
}

// The integer after a keyword, 0 when there is none.
std::int64_t readSize(std::string_view s) {
    skipBlanks(s);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    std::int64_t value = 0;
    if (std::from_chars(s.data(), s.data() + s.size(), value).ec != std::errc())
        return 0;
    return value;
}

// Up to three numbers; a missing or non-finite one reads as 0, like the rest after it.
std::array<float, 3> readTriple(std::string_view s) {
    std::array<float, 3> v{0, 0, 0};
    for (float& x : v)
        if (!readFloat(s, x)) {
            x = 0;
            break;
        }
    return v;
}

std::shared_ptr<const CubeLut> fail(morvel::String* error, morvel::String message) {
    if (error != nullptr)
        *error = std::move(message);
    return nullptr;
}

std::shared_ptr<const CubeLut> parse(std::string_view text, morvel::String* error) {
    auto lut = std::make_shared<CubeLut>();
    std::vector<float>& data = lut->data;
    std::int64_t size = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        std::string_view rest = line.substr(first);
        const char lead = rest[0];
        if ((lead >= '0' && lead <= '9') || lead == '-' || lead == '.') {
            float r = 0, g = 0, b = 0;
            if (!readFloat(rest, r) || !readFloat(rest, g) || !readFloat(rest, b))
                return fail(error, trf("malformed line: {}", line));
            data.insert(data.end(), {r, g, b});
            continue;
        }
        std::size_t wordEnd = 0;
        while (wordEnd < rest.size() && !isBlank(rest[wordEnd]))
            ++wordEnd;
        const std::string_view word = rest.substr(0, wordEnd), after = rest.substr(wordEnd);
        if (word == "TITLE") {
            const std::size_t open = line.find('"'), close = line.rfind('"');
            if (open != std::string_view::npos && close != open)
                lut->title = std::string(line.substr(open + 1, close - open - 1));
        } else if (word == "LUT_3D_SIZE") {
            size = readSize(after);
            if (size < kMinSize || size > kMaxSize)
                return fail(error, tr("Invalid LUT_3D_SIZE"));
            const std::size_t wanted = std::size_t(size * size * size);
            const std::size_t room = data.size() / 3 + (text.size() - std::min(pos, text.size())) / kMinTripleBytes;
            data.reserve(3 * std::min(wanted, room));
        } else if (word == "LUT_1D_SIZE") {
            return fail(error, tr("1D LUTs are not supported (3D .cube only)"));
        } else if (word == "DOMAIN_MIN") {
            lut->domainMin = readTriple(after);
        } else if (word == "DOMAIN_MAX") {
            lut->domainMax = readTriple(after);
        }
    }
    if (size == 0)
        return fail(error, tr("LUT_3D_SIZE missing"));
    const std::size_t expected = std::size_t(size * size * size), found = data.size() / 3;
    if (found != expected)
        return fail(error, trf("expected {} lines, found {}", expected, found));
    lut->size = std::int32_t(size);
    data.shrink_to_fit();
    return lut;
}

}  // namespace

std::shared_ptr<const CubeLut> parseCubeLut(std::string_view text, morvel::String* error) {
    try {
        return parse(text, error);
    } catch (const std::bad_alloc&) {
        return fail(error, tr("out of memory"));
    }
}

}  // namespace ardel
