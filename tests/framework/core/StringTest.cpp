// morvel::String: the edge cases of its units (bytes against characters), its search, cut,
// replace, trim and number members, and malformed text read one byte at a time.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/core/String.h"
#include "framework/core/StringArray.h"
#include "framework/core/Unicode.h"
#include "tests/framework/core/StringPrinting.h"

namespace {

using morvel::String;

const std::string kReplacement = "\xEF\xBF\xBD";

TEST(StringBasics, ConstructionAndConversion) {
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).isEmpty());
    EXPECT_TRUE(String(static_cast<const wchar_t*>(nullptr)).isEmpty());
    EXPECT_EQ(String(std::string_view("a\0b", 3)).sizeInBytes(), 3u);
    EXPECT_EQ(String(u"\xD83D\xDE00!"), "\xF0\x9F\x98\x80!");
    EXPECT_EQ(String(std::u16string{0xDC00}), kReplacement);
    EXPECT_EQ(String(std::u32string{0x110000, U'a'}), kReplacement + "a");
    EXPECT_EQ(String(L"\u00E4"), "\xC3\xA4");
    EXPECT_EQ(String("\xF0\x9F\x98\x80").toUTF16(), (std::u16string{0xD83D, 0xDE00}));
    EXPECT_EQ(String("a\x80").toUTF32(), U"a\uFFFD");
    EXPECT_EQ(String("\xC3\xA4").toWideString(), L"\u00E4");

    EXPECT_EQ(String::fromCodepoint(0xD800), kReplacement);
    EXPECT_EQ(String::fromCodepoint(U'\u00E4'), "\xC3\xA4");
    String s("a");
    s += U'\U0001F600';
    s += 0x110000;
    s += "b";
    s += std::string("c");
    EXPECT_EQ(s, "a\xF0\x9F\x98\x80" + kReplacement + "bc");

    EXPECT_EQ("x" + String("y"), "xy");
    EXPECT_EQ(static_cast<const char*>(nullptr) + String("y"), "y");
    EXPECT_EQ(String("x") + "y" + std::string("z") + String("w"), "xyzw");
    EXPECT_EQ(String("x") + std::string_view("y"), "xy");
}

TEST(StringBasics, OrderEqualityAndHash) {
    // Bytes are compared unsigned: "\xC3\xA4" sorts after "z".
    EXPECT_EQ(String("z").compare("\xC3\xA4"), -1);
    EXPECT_LT(String("z"), String("\xC3\xA4"));
    EXPECT_EQ(String("ab").compare("abc"), -1);
    EXPECT_EQ(String("abc").compare("ab"), 1);
    EXPECT_EQ(String("ab").compare("ab"), 0);
    EXPECT_TRUE(String("a") == "a");
    EXPECT_TRUE("a" == String("a"));
    EXPECT_TRUE(String("a") != std::string("b"));

    EXPECT_EQ(String().hash(), 0x14650FB0739D0383ull);
    // FNV-1a by its definition, over lengths that cover the word loop and the tail.
    std::mt19937 rng(3);
    for (std::size_t n : {1u, 7u, 8u, 9u, 16u, 31u, 100u}) {
        std::string bytes(n, '\0');
        for (auto& c : bytes)
            c = static_cast<char>(rng());
        std::uint64_t h = 0x14650FB0739D0383ull;
        for (unsigned char c : bytes)
            h = (h ^ c) * 0x100000001B3ull;
        EXPECT_EQ(String(bytes).hash(), h) << n;
        EXPECT_EQ(std::hash<String>()(String(bytes)), static_cast<std::size_t>(h));
    }
    std::unordered_set<String> set{String("a"), String("b")};
    EXPECT_TRUE(set.count(String("a")));
}

TEST(StringBasics, EmptyString) {
    const String e;
    EXPECT_EQ(e.length(), 0);
    EXPECT_EQ(e[0], 0u);
    EXPECT_EQ(e.getLastCharacter(), 0u);
    EXPECT_TRUE(e.containsOnly("abc"));
    EXPECT_FALSE(e.isQuotedString());
    EXPECT_FALSE(e.isIntegerString());
    EXPECT_FALSE(e.startsWithChar(0));
    EXPECT_FALSE(e.endsWithChar(U'a'));
    EXPECT_EQ(e.getTrailingIntValue(), 0);
    EXPECT_EQ(e.substring(0, 5), "");
    EXPECT_EQ(e.unquoted(), "");
}

TEST(StringCharacters, LengthAndAccessOnMalformedText) {
    const String stray("\x80");
    EXPECT_EQ(stray.length(), 0);
    EXPECT_EQ(stray[0], 0xFFFDu);
    EXPECT_EQ(stray.toUpperCase(), kReplacement);

    const String ae("\xC3\xA4");
    EXPECT_EQ(ae.length(), 1);
    EXPECT_EQ(ae.substring(0, 1), "\xC3");
    EXPECT_EQ(ae.substringChars(0, 1), "\xC3\xA4");

    const String mixed("a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(mixed.length(), 5);
    const char32_t expected[] = {U'a', 0xE4, 0x20AC, 0x1F600, U'z', 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mixed[i], expected[i]) << i;
    EXPECT_EQ(mixed[-1], 0u);
    EXPECT_EQ(mixed.getLastCharacter(), U'z');
    EXPECT_EQ(String("a\xE2\x82\xAC").getLastCharacter(), 0x20ACu);
    EXPECT_EQ(mixed.substringChars(1, 2), "\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(mixed.substringChars(4, 10), "z");
    EXPECT_EQ(mixed.substringChars(9, 1), "");
    EXPECT_EQ(mixed.dropLastCharacters(2), "a\xC3\xA4\xE2\x82\xAC");
    EXPECT_EQ(mixed.getLastCharacters(2), "\xF0\x9F\x98\x80z");
    EXPECT_EQ(mixed.dropLastCharacters(5), "");
    EXPECT_EQ(mixed.dropLastCharacters(0), mixed);
    EXPECT_EQ(mixed.getLastCharacters(5), mixed);
    EXPECT_EQ(mixed.getLastCharacters(0), "");
    EXPECT_EQ(mixed.reversed(),
              "z\xF0\x9F\x98\x80\xE2\x82\xAC\xC3\xA4"
              "a");
    EXPECT_EQ(String("a\xFF").reversed(), kReplacement + "a");

    // Length counts lead bytes in blocks; check it across block sizes against a plain count.
    std::mt19937 rng(11);
    for (std::size_t n : {0u, 1u, 7u, 8u, 31u, 32u, 33u, 40u, 63u, 64u, 65u, 4096u, 4097u + 31u}) {
        std::string bytes(n, '\0');
        int count = 0;
        for (auto& c : bytes) {
            c = static_cast<char>(rng());
            count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }
        EXPECT_EQ(String(bytes).length(), count) << n;
    }
}

TEST(StringCompare, IgnoreCaseAndNatural) {
    struct Case {
        const char* a;
        const char* b;
        int ignoreCase;
    };
    const Case caseless[] = {
        {"\xC4\xB0", "i", 0},         // İ lowers to i
        {"\xC3\x9F", "SS", 1},        // ß stays ß: above "s"
        {"\xC7\x85", "\xC7\x86", 0},  // ǅ and ǆ
        {"ABC", "abc", 0},           {"abc", "ABCD", -1}, {"abcd", "ABC", 1}, {"", "", 0},
        {"\x80", "\xEF\xBF\xBD", 0},  // a malformed byte reads as U+FFFD
    };
    for (const auto& c : caseless)
        EXPECT_EQ(String(c.a).compareIgnoreCase(c.b), c.ignoreCase) << c.a << " / " << c.b;

    struct Natural {
        const char* a;
        const char* b;
        int result;
    };
    const Natural natural[] = {
        {"file007", "file7", 0},
        {"File10", "file9", 1},
        {"", "a", -1},
        {"a", "", 1},
        {"", "", 0},
        {"file9", "file10", -1},
        {"a", "A", 0},
        {"x2", "x10", -1},
        {"1a", "01b", -1},
        {"0", "00", 0},
        {"5", "a", -1},
        {"abc", "ab", 1},
        {"ab", "abc", -1},
        {"img12b", "img12a", 1},
        {"99999999999999999999", "100000000000000000000", -1},
        // A shared start that ends inside a number or a character still compares it whole.
        {"/fonts/a10", "/fonts/a1x", 1},
        {"/fonts/a19", "/fonts/a110", -1},
        {"/fonts/a007", "/fonts/a07", 0},
        {"/fonts/\xc3\xa9", "/fonts/\xc3\x89", 0},  // é against É
        {"/fonts/\xc3\xa9", "/fonts/\xc3\xa8", 1},
        {"/fonts/x", "/fonts/x", 0},
        {"/fonts/x", "/fonts/x2", -1},
        {"/fonts/x2", "/fonts/x", 1},
    };
    for (const auto& c : natural)
        EXPECT_EQ(String(c.a).compareNatural(c.b), c.result) << c.a << " / " << c.b;
}

TEST(StringSearch, CaseInsensitiveAndSets) {
    const String text(
        "Stra\xC3\x9F"
        "e \xC3\x84pfel \xC4\xB0stanbul");
    EXPECT_EQ(text.indexOfIgnoreCase("\xC3\xA4PFEL"), 8);
    EXPECT_EQ(text.indexOfIgnoreCase("istanbul"), 15);  // İ (two bytes) against i
    EXPECT_EQ(text.indexOfIgnoreCase("STRASSE"), -1);
    EXPECT_EQ(text.indexOfIgnoreCase("s", 1), 17);
    EXPECT_TRUE(text.containsIgnoreCase("APFEL") == false);
    EXPECT_TRUE(text.containsIgnoreCase("\xC3\xA4pFeL"));
    const int size = static_cast<int>(text.sizeInBytes());
    EXPECT_EQ(text.indexOfIgnoreCase("", size), size);
    EXPECT_EQ(text.indexOfIgnoreCase("", size + 1), -1);
    EXPECT_EQ(text.indexOfIgnoreCase("a", size + 1), -1);
    EXPECT_EQ(String("aab").indexOfIgnoreCase("AB"), 1);
    EXPECT_EQ(String("abab").indexOfIgnoreCase("BA"), 1);

    EXPECT_TRUE(text.startsWithIgnoreCase("STRA\xC3\x9F"));
    EXPECT_FALSE(text.startsWithIgnoreCase("STRASSE"));
    EXPECT_TRUE(text.endsWithIgnoreCase("ISTANBUL"));
    EXPECT_TRUE(text.startsWithIgnoreCase(""));
    EXPECT_FALSE(String("ab").startsWithIgnoreCase("abc"));

    EXPECT_TRUE(text.containsChar(0xDF));
    EXPECT_FALSE(text.containsChar(U'x'));
    EXPECT_TRUE(String("a\x80").containsChar(0xFFFD));
    EXPECT_FALSE(String("a").containsChar(0xD800));
    EXPECT_TRUE(text.containsAnyOf("xyz\xC3\x84"));
    EXPECT_FALSE(text.containsAnyOf("xyz"));
    EXPECT_TRUE(String("aabba").containsOnly("ab"));
    EXPECT_FALSE(String("aAb").containsOnly("ab"));  // sets compare exactly
    EXPECT_TRUE(String(" \xC2\xA0\t").containsNonWhitespaceChars() == false);
    EXPECT_TRUE(String(" \xE2\x80\x8B").containsNonWhitespaceChars());  // U+200B is not whitespace
    EXPECT_EQ(text.indexOfAnyOf("\xC3\x84"), 8);
    EXPECT_EQ(text.indexOfAnyOf("e", 6), 6);
    EXPECT_EQ(text.indexOfAnyOf("e", 7), 12);
    EXPECT_EQ(text.indexOfAnyOf("S", size), -1);

    EXPECT_TRUE(String("\xC3\xA4x").startsWithChar(0xE4));
    EXPECT_TRUE(String("x\xC3\xA4").endsWithChar(0xE4));
    EXPECT_FALSE(String("x\xC3\xA4").endsWithChar(U'x'));
    EXPECT_TRUE(String(kReplacement).startsWithChar(0xD800));  // encoded with replacement

    EXPECT_TRUE(String("  \"a").isQuotedString());
    EXPECT_TRUE(String("\xC2\xA0'a").isQuotedString());
    EXPECT_FALSE(String("a'").isQuotedString());
}

TEST(StringSearch, Wildcards) {
    struct Case {
        const char* text;
        const char* pattern;
        bool ignoreCase;
        bool matches;
    };
    const Case cases[] = {
        {"", "*", false, true},
        {"", "?", false, false},
        {"", "", false, true},
        {"abc", "a*c", false, true},
        {"abc", "*", false, true},
        {"ABC", "a?c", false, false},
        {"ABC", "a?c", true, true},
        {"aXbYbc", "a*b*c", false, true},
        {"abcd", "a*c", false, false},
        {"\xC3\xA4", "?", false, true},
        {"\xC3\x84.TXT", "\xC3\xA4*.txt", true, true},
        {"ab", "a**b***", false, true},
        {"mississippi", "*sip*", false, true},
        {"mississippi", "m*iss*ppi", false, true},
        {"mississippi", "m*x*", false, false},
        {"a", "a?", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(String(c.text).matchesWildcard(c.pattern, c.ignoreCase), c.matches) << c.text << " ~ " << c.pattern;

    // Many stars against a long near-miss stays fast (no exponential backtracking).
    const String longText(std::string(5000, 'a'));
    EXPECT_FALSE(longText.matchesWildcard("*a*a*a*a*a*a*a*a*a*a*b", false));
}

// The streaming case-insensitive search and the one-star-backtracking wildcard matcher against
// their plain definitions (a decoded, lowered copy with offsets; recursive star expansion) on
// random short texts over an alphabet with case pairs, multi-byte and malformed bytes.
int referenceIndexOfIgnoreCase(const std::string& text, const std::string& needle, std::size_t start) {
    if (needle.empty())
        return start <= text.size() ? static_cast<int>(start) : -1;
    std::u32string lowered;
    std::vector<std::size_t> offsets;
    for (std::size_t offset = start; offset < text.size();) {
        offsets.push_back(offset);
        lowered.push_back(morvel::unicode::toLower(morvel::unicode::decodeUTF8(text, offset)));
    }
    const std::u32string n = morvel::unicode::utf8ToUTF32(morvel::unicode::toLowerUTF8(needle));
    const std::size_t found = lowered.find(n);
    return found == std::u32string::npos ? -1 : static_cast<int>(offsets[found]);
}

bool referenceWildcard(std::u32string_view t, std::u32string_view p) {
    if (p.empty())
        return t.empty();
    if (p[0] == U'*') {
        while (!p.empty() && p[0] == U'*')
            p.remove_prefix(1);
        if (p.empty())
            return true;
        for (std::size_t i = 0; i <= t.size(); ++i)
            if (referenceWildcard(t.substr(i), p))
                return true;
        return false;
    }
    return !t.empty() && (p[0] == U'?' || p[0] == t[0]) && referenceWildcard(t.substr(1), p.substr(1));
}

TEST(StringSearch, MatchesReferenceOnRandomText) {
    const char* pieces[] = {"a", "A", "b", "\xC3\xA4", "\xC3\x84", "\xC4\xB0", "i", "\x80", "\xC3", "\xFF", "*", "?"};
    std::mt19937 rng(2024);
    auto randomText = [&](int maxPieces) {
        std::string s;
        for (int i = 0, n = static_cast<int>(rng() % (maxPieces + 1)); i < n; ++i)
            s += pieces[rng() % std::size(pieces)];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string text = randomText(10), needle = randomText(3);
        const std::size_t start = rng() % (text.size() + 2);
        EXPECT_EQ(String(text).indexOfIgnoreCase(needle, static_cast<int>(start)),
                  referenceIndexOfIgnoreCase(text, needle, start))
            << text << " / " << needle << " @" << start;
        const std::string pattern = randomText(5);
        EXPECT_EQ(morvel::wildcardMatch(morvel::unicode::utf8ToUTF32(text), morvel::unicode::utf8ToUTF32(pattern)),
                  referenceWildcard(morvel::unicode::utf8ToUTF32(text), morvel::unicode::utf8ToUTF32(pattern)))
            << text << " ~ " << pattern;
    }
}

TEST(StringCut, SubstringsAndOccurrences) {
    const String s("hello");
    EXPECT_EQ(s.substring(1, 3), "el");
    EXPECT_EQ(s.substring(3, 100), "lo");
    EXPECT_EQ(s.substring(3, 3), "");
    EXPECT_EQ(s.substring(4, 2), "");
    EXPECT_EQ(s.substring(5), "");
    EXPECT_EQ(s.substring(-2, 2), "he");
    EXPECT_EQ(s.substring(-5, -1), "");
    EXPECT_EQ(s.substring(0, std::numeric_limits<int>::max()), "hello");

    const String dots("a.b.c");
    struct Case {
        String (String::*member)(std::string_view, bool, bool) const;
        const char* found;
        const char* foundDropped;
        const char* notFound;
        const char* emptyText;
    };
    const Case cases[] = {
        {&String::fromFirstOccurrenceOf, ".b.c", "b.c", "", "a.b.c"},
        {&String::fromLastOccurrenceOf, ".c", "c", "a.b.c", ""},
        {&String::upToFirstOccurrenceOf, "a.", "a", "a.b.c", ""},
        {&String::upToLastOccurrenceOf, "a.b.", "a.b", "a.b.c", "a.b.c"},
    };
    for (const auto& c : cases) {
        for (bool ignoreCase : {false, true}) {
            EXPECT_EQ((dots.*c.member)(".", true, ignoreCase), c.found);
            EXPECT_EQ((dots.*c.member)(".", false, ignoreCase), c.foundDropped);
            EXPECT_EQ((dots.*c.member)("x", true, ignoreCase), c.notFound);
            EXPECT_EQ((dots.*c.member)("", true, ignoreCase), c.emptyText);
        }
    }
    EXPECT_EQ(String("xAbyaBz").fromLastOccurrenceOf("ab", false, true), "z");
    EXPECT_EQ(String("xAbyaBz").upToFirstOccurrenceOf("ab", true, true), "xAb");
    EXPECT_EQ(String("xAbyaBz").fromLastOccurrenceOf("ab", false, false), "xAbyaBz");
}

TEST(StringEdit, ReplaceAndCharacterSets) {
    EXPECT_EQ(String("aaa").replace("aa", "b"), "ba");
    EXPECT_EQ(String("abc").replace("", "x"), "abc");
    EXPECT_EQ(String("a.b.c").replace(".", "::"), "a::b::c");
    EXPECT_EQ(String("Hello HELLO").replace("hello", "bye", true), "bye bye");
    // The match spans the characters of the text looked for, here one 2-byte İ against "i".
    EXPECT_EQ(String("\xC4\xB0x").replace("i", "-", true), "-x");
    EXPECT_EQ(String("AAA").replace("aa", "b", true), "bA");
    // A find text of only continuation bytes matches U+FFFD and still moves on.
    EXPECT_EQ(String("a\x80"
                     "b\xFF")
                  .replace("\x80", "#", true),
              "a#b#");

    EXPECT_EQ(String("a\\b\\c").replaceCharacter(U'\\', U'/'), "a/b/c");
    EXPECT_EQ(String("a\x80").replaceCharacter(U'a', U'b'), "b" + kReplacement);
    EXPECT_EQ(String("abc").replaceCharacters("abc", "x"), "xbc");
    EXPECT_EQ(String("a\xC3\xA4o").replaceCharacters("\xC3\xA4o", "ae"), "aae");
    EXPECT_EQ(String("a1b2\xC3\xA4").removeCharacters("12"), "ab\xC3\xA4");
    EXPECT_EQ(String("a1b2\xC3\xA4").retainCharacters("ab\xC3\xA4"), "ab\xC3\xA4");
}

TEST(StringEdit, TrimCasePadQuote) {
    const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80";
    EXPECT_EQ(String(" \t" + nbsp + "a b" + ideographic + "\n").trim(), "a b");
    EXPECT_EQ(String(" a ").trimStart(), "a ");
    EXPECT_EQ(String(" a ").trimEnd(), " a");
    EXPECT_EQ(String(" \n" + nbsp).trim(), "");
    EXPECT_EQ(String("a\x85").trimEnd(), "a\x85");  // a lone 0x85 byte is not U+0085
    EXPECT_EQ(String("xxaxx").trimCharactersAtStart("x"), "axx");
    EXPECT_EQ(String("xxaxx").trimCharactersAtEnd("x"), "xxa");
    EXPECT_EQ(String("xx").trimCharactersAtEnd(""), "xx");
    EXPECT_EQ(String("\xC3\xA4\xC3\xA4"
                     "a")
                  .trimCharactersAtStart("\xC3\xA4"),
              "a");

    EXPECT_EQ(String("stra\xC3\x9F"
                     "e")
                  .toUpperCase(),
              "STRA\xC3\x9F"
              "E");
    EXPECT_EQ(String("\xC4\xB0I").toLowerCase(), "ii");

    EXPECT_EQ(String("7").paddedLeft(U'0', 3), "007");
    EXPECT_EQ(String("1234").paddedLeft(U'0', 3), "1234");
    EXPECT_EQ(String("\xC3\xA4").paddedRight(U'\u00B7', 3), "\xC3\xA4\xC2\xB7\xC2\xB7");

    EXPECT_EQ(String("abc").quoted(), "\"abc\"");
    EXPECT_EQ(String("abc").quoted('\''), "'abc'");
    EXPECT_EQ(String("'abc\"").unquoted(), "abc");
    EXPECT_EQ(String("\"abc\"").unquoted(), "abc");
    EXPECT_EQ(String("\"").unquoted(), "");
    EXPECT_EQ(String("\"\"").unquoted(), "");
    EXPECT_EQ(String("abc'").unquoted(), "abc");
}

TEST(StringNumbers, ParsingMembers) {
    struct IntCase {
        const char* text;
        std::int64_t value;
    };
    const IntCase ints[] = {
        {"  -42abc", -42},
        {"+", 0},
        {"", 0},
        {"+17", 17},
        {"\t\n 5", 5},
        {"- 5", 0},
        {"x5", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"\xC2\xA0"
         "3",
         0},  // whitespace is tested per byte: 0xC2 is not whitespace
        {"\xA0"
         "3",
         3},  // ... and the lone byte 0xA0 reads as U+00A0
    };
    for (const auto& c : ints)
        EXPECT_EQ(String(c.text).getLargeIntValue(), c.value) << c.text;
    EXPECT_EQ(String("4294967297").getIntValue(), 1);
    EXPECT_EQ(String("2147483648").getIntValue(), std::numeric_limits<int>::min());

    EXPECT_EQ(String("#FF").getHexValue64(), 255u);
    EXPECT_EQ(String("0x1F").getHexValue64(), 31u);
    EXPECT_EQ(String("ff:01").getHexValue64(), 0xFF01u);
    EXPECT_EQ(String("123456789abcdef01").getHexValue64(), 0x23456789abcdef01u);

    EXPECT_EQ(String("Clip 12").getTrailingIntValue(), 12);
    EXPECT_EQ(String("take-3").getTrailingIntValue(), -3);
    EXPECT_EQ(String("12a").getTrailingIntValue(), 0);
    EXPECT_EQ(String("7").getTrailingIntValue(), 7);

    struct Check {
        const char* text;
        bool isInteger;
        bool isNumber;
    };
    const Check checks[] = {
        {" 12 ", true, true},
        {"-3", true, true},
        {"+", false, false},
        {"1.5", false, true},
        {"1e5", false, true},
        {"5.", false, true},
        {".5", false, true},
        {"0x1p4", false, true},
        {"inf", false, true},
        {"nan", false, true},
        {"12px", false, false},
        {"1 2", false, false},
        {"", false, false},
        {"--1", false, false},
        {"\xC2\xA0"
         "7\xE3\x80\x80",
         true, true},
    };
    for (const auto& c : checks) {
        EXPECT_EQ(String(c.text).isIntegerString(), c.isInteger) << c.text;
        EXPECT_EQ(String(c.text).isNumberString(), c.isNumber) << c.text;
    }
    EXPECT_EQ(String(" 1.5e3x").getDoubleValue(), 1500.0);
    EXPECT_EQ(String("0x10").getDoubleValue(), 16.0);
    EXPECT_EQ(String("abc").getDoubleValue(), 0.0);
}

TEST(StringNumbers, FormattingMembers) {
    EXPECT_EQ(String::fromNumber(-42), "-42");
    EXPECT_EQ(String::fromNumber(0), "0");
    EXPECT_EQ(String::fromNumber(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(String::fromNumber(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(String::fromNumber(12LL), "12");
    EXPECT_EQ(String::fromNumber(7u), "7");
    EXPECT_EQ(String::fromNumber(0.1), "0.1");
    EXPECT_EQ(String::fromNumber(2.0, 3), "2.000");
    EXPECT_EQ(String::fromNumber(0.3f, -1), "0.3");
    EXPECT_EQ(String::fromNumber(static_cast<double>(0.3f), -1), "0.30000001192092896");
    EXPECT_EQ(String::fromNumber(0.25f, 1), "0.2");  // the float widened, then "%.1f"

    EXPECT_EQ(String::toHexString(255, 4), "00ff");
    EXPECT_EQ(String::toHexString(0, 0), "0");
    EXPECT_EQ(String::toHexString(0, 1), "0");
    EXPECT_EQ(String::toHexString(0xDEADBEEFCAFEF00Dull), "deadbeefcafef00d");
    const unsigned char bytes[] = {0x0A, 0x1B, 0x2C, 0x3D, 0xFF};
    EXPECT_EQ(String::toHexString(bytes, 4, 2), "0a1b 2c3d");
    EXPECT_EQ(String::toHexString(bytes, 5, 0), "0a1b2c3dff");
    EXPECT_EQ(String::toHexString(bytes, 5, 1), "0a 1b 2c 3d ff");
    EXPECT_EQ(String::toHexString(bytes, 0, 2), "");

    EXPECT_EQ(String::formatted("%d-%s", 5, "x"), "5-x");
    EXPECT_EQ(String::formatted("%s", ""), "");
    EXPECT_EQ(String::formatted("%s", std::string(1000, 'y').c_str()).sizeInBytes(), 1000u);
    EXPECT_EQ(String::repeatedString("ab", 3), "ababab");
    EXPECT_EQ(String::repeatedString("ab", -1), "");
}

TEST(StringSplit, ForwardsToStringArray) {
    EXPECT_EQ(String("a;b").split(";"), (morvel::StringArray{"a", "b"}));
    EXPECT_EQ(String("a\r\nb\n").splitLines(), (morvel::StringArray{"a", "b"}));
}

}  // namespace
