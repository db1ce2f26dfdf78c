// UTF-8 decoding, validation, conversions and case mapping, judged by Python's codecs where
// they apply. Python's 'replace' handler substitutes maximal subparts; ours consumes exactly
// one byte per malformed sequence, so the reference decoder below asks Python's strict codec
// only whether one sequence (of the length its lead byte announces) is well formed.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/Unicode.h"
#include "tests/support/TestSupport.h"

namespace {

namespace u = morvel::unicode;

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

std::u32string decodeAll(std::string_view text) {
    std::u32string out;
    std::size_t offset = 0;
    while (offset < text.size())
        out.push_back(u::decodeUTF8(text, offset));
    return out;
}

std::string toHex(std::string_view s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Byte strings that exercise every branch of the decoder: ASCII, well-formed sequences of every
// length, stray continuation bytes, cut-off sequences, overlong forms, surrogates, values past
// U+10FFFF and the bytes F8-FF.
std::vector<std::string> craftedAndRandomInputs() {
    std::vector<std::string> inputs = {
        "",
        "plain ascii",
        bytes({0xEF, 0xBF, 0xBD}),
        bytes({0xC0, 0x80}),
        bytes({0xC1, 0xBF}),
        bytes({0xE0, 0x80, 0x80}),
        bytes({0xE0, 0x9F, 0xBF}),
        bytes({0xED, 0xA0, 0x80}),
        bytes({0xED, 0xBF, 0xBF}),
        bytes({0xED, 0x9F, 0xBF}),
        bytes({0xF0, 0x8F, 0xBF, 0xBF}),
        bytes({0xF4, 0x8F, 0xBF, 0xBF}),
        bytes({0xF4, 0x90, 0x80, 0x80}),
        bytes({0xF5, 0x80, 0x80, 0x80}),
        bytes({0xF7, 0xBF, 0xBF, 0xBF}),
        bytes({0xF8, 0x88, 0x80, 0x80, 0x80}),
        bytes({0xFE, 0xFF}),
        bytes({0xE2, 0x82}),
        bytes({0xE2, 0x82, 0x41}),
        bytes({0xF0, 0x9F, 0x98}),
        bytes({0x80, 0xBF, 0x80}),
        bytes({0xC3, 0xA4, 0xA4}),
        bytes({0x61, 0x00, 0x62}),
    };
    std::mt19937_64 rng(20240601);
    const int structured[] = {0x00, 0x41, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                              0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF7, 0xF8, 0xFF};
    for (int n = 0; n < 600; ++n) {
        std::string s;
        const int length = 1 + static_cast<int>(rng() % 12);
        for (int i = 0; i < length; ++i) {
            switch (rng() % 4) {
                case 0:
                    s.push_back(static_cast<char>(rng() % 256));
                    break;
                case 1:
                    s.push_back(static_cast<char>(structured[rng() % std::size(structured)]));
                    break;
                case 2:
                    s.push_back(static_cast<char>(0x80 + rng() % 64));
                    break;
                default: {
                    // The encoder's form of a random value, possibly a surrogate or out of range
                    // (which the encoder turns into EF BF BD).
                    const char32_t c = static_cast<char32_t>(rng() % 0x110100);
                    u::appendUTF8(s, c);
                }
            }
        }
        inputs.push_back(std::move(s));
    }
    return inputs;
}

TEST(UnicodeDecode, EdgeCases) {
    struct Case {
        std::string input;
        std::u32string expected;
    };
    const Case cases[] = {
        {bytes({0x00}), std::u32string(1, 0)},
        {bytes({0xC0, 0x80}), U"\uFFFD\uFFFD"},
        {bytes({0xED, 0xA0, 0x80}), U"\uFFFD\uFFFD\uFFFD"},
        {bytes({0xF4, 0x90, 0x80, 0x80}), U"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {bytes({0xF0, 0x9F, 0x98, 0x80}), U"\U0001F600"},
        {bytes({0xE2, 0x82}), U"\uFFFD\uFFFD"},
        {bytes({0xE2, 0x82, 0x41}), U"\uFFFD\uFFFDA"},
        {bytes({0xF8, 0x41}), U"\uFFFDA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeAll(c.input), c.expected) << toHex(c.input);

    std::size_t offset = 4;
    const std::string four = bytes({0xF0, 0x9F, 0x98, 0x80});
    EXPECT_EQ(u::decodeUTF8(four, offset), 0u);
    EXPECT_EQ(offset, 4u);
    offset = 0;
    EXPECT_EQ(u::decodeUTF8(four, offset), 0x1F600u);
    EXPECT_EQ(offset, 4u);
}

TEST(UnicodeDecode, AgreesWithPythonCodec) {
    const auto inputs = craftedAndRandomInputs();
    std::string lines;
    for (const auto& s : inputs)
        lines += toHex(s) + "\n";
    // For each input: strict validity, then the code points decoded with one U+FFFD per
    // malformed byte, each sequence judged by Python's strict UTF-8 decoder.
    const char* script = "framework/core/utf8_decode.py";
    auto result = ardel::test::runPythonScript(script, {}, lines);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream expected(result.output);
    for (const auto& s : inputs) {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line));
        std::ostringstream ours;
        ours << (u::isValidUTF8(s) ? 1 : 0) << ' ';
        bool first = true;
        for (char32_t c : decodeAll(s)) {
            ours << (first ? "" : " ") << std::hex << static_cast<std::uint32_t>(c);
            first = false;
        }
        EXPECT_EQ(ours.str(), line) << toHex(s);
        // The converters decode by the same rule.
        EXPECT_EQ(u::utf8ToUTF32(s), decodeAll(s));
        EXPECT_EQ(u::utf8ToWide(s).size(), decodeAll(s).size());
        EXPECT_EQ(u::utf32ToUTF8(u::utf8ToUTF32(s)) == s, u::isValidUTF8(s)) << toHex(s);
        EXPECT_EQ(u::toValidUTF8(s), u::utf32ToUTF8(u::utf8ToUTF32(s))) << toHex(s);
    }
}

TEST(UnicodeDecode, ValidationAndCounting) {
    EXPECT_TRUE(u::isValidUTF8(""));
    EXPECT_TRUE(u::isValidUTF8(bytes({0xEF, 0xBF, 0xBD})));
    EXPECT_FALSE(u::isValidUTF8(bytes({0xC0, 0x80})));
    EXPECT_FALSE(u::isValidUTF8(bytes({0xED, 0xA0, 0x80})));
    EXPECT_FALSE(u::isValidUTF8(bytes({0x80})));
    // The ASCII fast path must not skip a bad byte at any position of an 8-byte word.
    for (std::size_t at = 0; at < 19; ++at) {
        std::string s(19, 'a');
        s[at] = static_cast<char>(0xFF);
        EXPECT_FALSE(u::isValidUTF8(s)) << at;
    }

    // countCodepoints works in blocks of 32 and 8: lengths around every block edge, with a
    // continuation byte in every lane of the block code.
    std::mt19937 rng(7);
    for (std::size_t n = 0; n < 4200; n += (n < 80 ? 1 : 97)) {
        std::string s(n, '\0');
        std::size_t expected = 0;
        for (auto& c : s) {
            c = static_cast<char>(rng() % 256);
            expected += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }
        EXPECT_EQ(u::countCodepoints(s), expected) << n;
    }
}

TEST(UnicodeDecode, TruncationKeepsWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    const std::string micro = "\xC2\xB5s";                   // µs
    const std::string turkish = "\xC4\x9F\xC3\xBC\xC5\x9F";  // ğüş
    const std::string emoji = "a\xF0\x9F\x8E\xB5";           // a and a four-byte character
    const Case cases[] = {
        {micro, 1, ""},
        {micro, 2, "\xC2\xB5"},
        {micro, 3, micro},
        {micro, 9, micro},
        {turkish, 5, "\xC4\x9F\xC3\xBC"},
        {emoji, 4, "a"},
        {emoji, 5, emoji},
        {"abc", 0, ""},
        {"ab\x80\x80"
         "c",
         3, "ab\x80"},              // stray continuation bytes count one each
        {"a\xE2\x82", 2, "a\xE2"},  // so does a sequence cut off by the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(u::truncateUTF8(c.text, c.maxBytes), c.expected) << c.text << " " << c.maxBytes;
}

TEST(UnicodeEncode, ReplacementAndForms) {
    struct Case {
        char32_t value;
        std::string expected;
    };
    const Case cases[] = {
        {0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, bytes({0xC2, 0x80})},
        {0x7FF, bytes({0xDF, 0xBF})},
        {0x800, bytes({0xE0, 0xA0, 0x80})},
        {0xFFFF, bytes({0xEF, 0xBF, 0xBF})},
        {0x10000, bytes({0xF0, 0x90, 0x80, 0x80})},
        {0x10FFFF, bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {0xD800, bytes({0xEF, 0xBF, 0xBD})},
        {0xDFFF, bytes({0xEF, 0xBF, 0xBD})},
        {0x110000, bytes({0xEF, 0xBF, 0xBD})},
        {0xFFFFFFFF, bytes({0xEF, 0xBF, 0xBD})},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        u::appendUTF8(out, c.value);
        EXPECT_EQ(out, "x" + c.expected) << std::hex << static_cast<std::uint32_t>(c.value);
        std::string viaAlias;
        morvel::utf8::append(viaAlias, c.value);
        EXPECT_EQ(viaAlias, c.expected);
    }
}

TEST(UnicodeConvert, UTF16BothWays) {
    EXPECT_EQ(u::utf16ToUTF8(u"\xD83D\xDE00"), bytes({0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(u::utf16ToUTF8(std::u16string{0xDE00, 0xD83D}), bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD}));
    // A lone high surrogate consumes one unit; the unit after it is read on its own.
    EXPECT_EQ(u::utf16ToUTF8(std::u16string{0xD83D, 0x41}), bytes({0xEF, 0xBF, 0xBD, 0x41}));
    EXPECT_EQ(u::utf8ToUTF16(bytes({0xF0, 0x9F, 0x98, 0x80})), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(u::utf8ToUTF16(bytes({0xC3, 0xA4, 0x80})), (std::u16string{0xE4, 0xFFFD}));

    // Random unit sequences rich in surrogates, against Python's UTF-16 codec with lone
    // surrogates passed through and then replaced.
    std::mt19937 rng(99);
    std::vector<std::u16string> inputs;
    for (int n = 0; n < 300; ++n) {
        std::u16string s;
        for (int i = 0, len = 1 + static_cast<int>(rng() % 10); i < len; ++i) {
            switch (rng() % 4) {
                case 0:
                    s.push_back(static_cast<char16_t>(0xD800 + rng() % 0x400));
                    break;
                case 1:
                    s.push_back(static_cast<char16_t>(0xDC00 + rng() % 0x400));
                    break;
                default:
                    s.push_back(static_cast<char16_t>(rng() % 0x10000));
                    break;
            }
        }
        inputs.push_back(std::move(s));
    }
    std::string lines;
    for (const auto& s : inputs) {
        std::string le;
        for (char16_t unit : s) {
            le.push_back(static_cast<char>(unit & 0xFF));
            le.push_back(static_cast<char>(unit >> 8));
        }
        lines += toHex(le) + "\n";
    }
    const char* script = "framework/core/utf16_to_utf8.py";
    auto result = ardel::test::runPythonScript(script, {}, lines);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream expected(result.output);
    for (const auto& s : inputs) {
        std::string line;
        ASSERT_TRUE(std::getline(expected, line));
        const std::string utf8 = u::utf16ToUTF8(s);
        EXPECT_EQ(toHex(utf8), line);
        // Text without lone surrogates survives the way back.
        if (utf8.find(bytes({0xEF, 0xBF, 0xBD})) == std::string::npos) {
            EXPECT_EQ(u::utf8ToUTF16(utf8), s);
        }
    }
}

TEST(UnicodeConvert, WideText) {
    EXPECT_EQ(u::wideToUTF8(L"a\u00E4\U0001F600"), "a\xC3\xA4\xF0\x9F\x98\x80");
    EXPECT_EQ(u::wideToUTF8(std::wstring{static_cast<wchar_t>(0xD800)}), bytes({0xEF, 0xBF, 0xBD}));
    EXPECT_EQ(u::utf8ToWide("a\xC3\xA4\xF0\x9F\x98\x80"), L"a\u00E4\U0001F600");
}

TEST(UnicodeCase, TableEdgeCases) {
    EXPECT_EQ(u::toUpper(0xFF), 0x178u);
    EXPECT_EQ(u::toLower(0x178), 0xFFu);
    EXPECT_EQ(u::toUpper(0xDF), 0xDFu);
    EXPECT_TRUE(u::isLowerCase(0xDF));
    EXPECT_FALSE(u::isUpperCase(0xDF));
    EXPECT_TRUE(u::isUpperCase(0x1C5));
    EXPECT_TRUE(u::isLowerCase(0x1C5));
    EXPECT_EQ(u::toLower(0x130), U'i');
    EXPECT_EQ(u::toUpper(U'i'), U'I');
    EXPECT_EQ(u::toLower(U'I'), U'i');
    EXPECT_EQ(u::toUpper(0x131), U'I');
    EXPECT_EQ(u::toLower(0x1E9E), 0xDFu);
    EXPECT_EQ(u::toUpper(0xB5), 0x39Cu);
    EXPECT_EQ(u::toUpper(0x17F), U'S');
    EXPECT_EQ(u::toUpper(0x3C2), 0x3A3u);
    EXPECT_EQ(u::toLower(0xD7), 0xD7u);
    EXPECT_EQ(u::toUpper(0xF7), 0xF7u);
    // Values the table leaves alone although Unicode maps them.
    for (char32_t c : {0x180u, 0x1C3u, 0x234u, 0x24Fu, 0x250u, 0x1F00u, 0x10A0u, 0x13A0u, 0x10400u, 0x1E9Bu})
        EXPECT_TRUE(u::toLower(c) == c && u::toUpper(c) == c) << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_EQ(u::toUpperUTF8("stra\xC3\x9F"
                             "e \xC4\xB1"),
              "STRA\xC3\x9F"
              "E I");
    EXPECT_EQ(u::toLowerUTF8("\xC4\xB0"), "i");  // two bytes become one
    EXPECT_EQ(u::toUpperUTF8(bytes({0x80})), bytes({0xEF, 0xBF, 0xBD}));
}

// Every pair the mapping makes is one that Unicode makes too (with the listed one-way
// exceptions); an off-by-one in a range's parity would pair a letter with a stranger.
TEST(UnicodeCase, EveryMappingAgreesWithPython) {
    std::string lines;
    int mapped = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const char32_t lower = u::toLower(c), upper = u::toUpper(c);
        if (lower != c || upper != c) {
            lines += std::to_string(c) + " " + std::to_string(lower) + " " + std::to_string(upper) + "\n";
            ++mapped;
        }
        EXPECT_EQ(u::isUpperCase(c), lower != c);
    }
    EXPECT_GT(mapped, 1000);
    // Python's str.lower()/upper() give the full mapping; where that is one character it is
    // the simple one. U+0130 lowers to "i" + U+0307 there, U+1E9E has no simple lower in
    // Python's sense of a round trip but lowers to U+00DF in both.
    const char* script = "framework/core/case_mapping.py";
    auto result = ardel::test::runPythonScript(script, {}, lines);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "\n");
}

TEST(UnicodeClasses, LettersDigitsWhitespace) {
    struct Case {
        char32_t c;
        bool letter;
    };
    const Case letters[] = {
        {U'A', true},    {U'z', true},     {U'5', false},  {0xAA, true},   {0xB5, true},   {0xBA, true},
        {0xD7, false},   {0xF7, false},    {0x100, true},  {0x24F, true},  {0x250, false}, {0x370, true},
        {0x375, false},  {0x37E, false},   {0x387, false}, {0x3FF, true},  {0x482, false}, {0x489, false},
        {0x48A, true},   {0x52F, true},    {0x530, false}, {0x587, true},  {0x5D0, true},  {0x5EB, false},
        {0x64B, false},  {0x671, true},    {0x6D4, false}, {0x1E00, true}, {0x1FFF, true}, {0x2000, false},
        {0x3040, true},  {0x30FF, true},   {0x4E00, true}, {0x9FFF, true}, {0xAC00, true}, {0xD7A3, true},
        {0xD7A4, false}, {0x1F600, false},
    };
    for (const auto& c : letters)
        EXPECT_EQ(u::isLetter(c.c), c.letter) << std::hex << static_cast<std::uint32_t>(c.c);
    EXPECT_TRUE(u::isLetterOrDigit(U'7'));
    EXPECT_FALSE(u::isDigit(0x0661));  // Arabic-Indic digit one

    const char32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,
                               0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    int count = 0;
    for (char32_t c = 0; c < 0x10000; ++c)
        count += u::isWhitespace(c);
    EXPECT_EQ(count, static_cast<int>(std::size(spaces)) + 9);  // U+2001 to U+2009 as well
    for (char32_t c : spaces)
        EXPECT_TRUE(u::isWhitespace(c)) << std::hex << static_cast<std::uint32_t>(c);
    for (char32_t c : {0x200Bu, 0x180Eu, 0xFEFFu, 0x08u, 0x0Eu})
        EXPECT_FALSE(u::isWhitespace(c)) << std::hex << static_cast<std::uint32_t>(c);
}

}  // namespace
