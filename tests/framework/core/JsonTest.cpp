// JSON reader and writer: the exact error texts and positions, the nesting limit, what numbers
// and escapes read as, the writer's options, and round trips of random documents through
// Python's json module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/JSON.h"
#include "framework/core/Random.h"
#include "framework/core/Unicode.h"
#include "tests/support/TestSupport.h"

namespace {

using morvel::JSON;
using morvel::String;
using morvel::Var;

std::string errorOf(std::string_view text) {
    auto result = JSON::parse(text);
    return result ? "ok" : result.getError().toStdString();
}

Var parsed(std::string_view text) {
    auto result = JSON::parse(text);
    EXPECT_TRUE(result.succeeded()) << text << ": " << result.getError().toStdString();
    return result ? result.takeValue() : Var();
}

std::string write(const Var& v, JSON::FormatOptions options = {}) {
    return JSON::toString(v, options).toStdString();
}

uint64_t bitsOf(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return bits;
}

// Same kinds everywhere, doubles bit for bit, object pairs in the same order.
bool identical(const Var& a, const Var& b) {
    if (a.getKind() != b.getKind())
        return false;
    switch (a.getKind()) {
        case Var::Kind::floating:
            return bitsOf(a.toDouble()) == bitsOf(b.toDouble());
        case Var::Kind::array:
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!identical(a[i], b[i]))
                    return false;
            return true;
        case Var::Kind::object: {
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i) {
                const auto& pa = (*a.getObject())[i];
                const auto& pb = (*b.getObject())[i];
                if (pa.key != pb.key || !identical(pa.value, pb.value))
                    return false;
            }
            return true;
        }
        default:
            return a == b;
    }
}

TEST(JsonParse, ErrorTextsAndPositions) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"", "unexpected end (line 1, column 1)"},
        {"   ", "unexpected end (line 1, column 4)"},
        {"[1,", "unexpected end (line 1, column 4)"},
        {"{\"a\":", "unexpected end (line 1, column 6)"},
        {"\xEF\xBB\xBF", "unexpected end (line 1, column 4)"},
        {"\n  }", "bad number (line 2, column 3)"},
        {"1 2", "trailing characters (line 1, column 3)"},
        {"{} x", "trailing characters (line 1, column 4)"},
        {"true1", "trailing characters (line 1, column 5)"},
        {"[1,]", "bad number (line 1, column 4)"},
        {".5", "bad number (line 1, column 1)"},
        {"+1", "bad number (line 1, column 1)"},
        {"-", "bad number (line 1, column 2)"},
        {"-a", "bad number (line 1, column 2)"},
        {"1.", "bad number (line 1, column 3)"},
        {"1.e5", "bad number (line 1, column 3)"},
        {"1e", "bad number (line 1, column 3)"},
        {"1e+", "bad number (line 1, column 4)"},
        {"1E-x", "bad number (line 1, column 4)"},
        {"\xEF\xBB\xBFx", "bad number (line 1, column 4)"},
        {"[1,\r\n\r\tx]", "bad number (line 2, column 3)"},  // a carriage return is an ordinary byte
        {"tru", "bad literal (line 1, column 1)"},
        {"[nul]", "bad literal (line 1, column 2)"},
        {"{\n  \"a\": fals }", "bad literal (line 2, column 8)"},
        {"[true1]", "expected ',' or ']' (line 1, column 6)"},
        {"[1", "expected ',' or ']' (line 1, column 3)"},
        {"[1 x", "expected ',' or ']' (line 1, column 4)"},
        {"[1}", "expected ',' or ']' (line 1, column 3)"},
        {"{", "expected key (line 1, column 2)"},
        {"{\"a\":1,}", "expected key (line 1, column 8)"},
        {"{1:2}", "expected key (line 1, column 2)"},
        {"{\"a\"", "expected ':' (line 1, column 5)"},
        {"{\"a\" 1}", "expected ':' (line 1, column 6)"},
        {"{\"a\":1", "expected ',' or '}' (line 1, column 7)"},
        {"{\"a\":1]", "expected ',' or '}' (line 1, column 7)"},
        {"\"abc", "unterminated string (line 1, column 5)"},
        {"\"a\\", "unterminated string (line 1, column 4)"},
        {"{\"ke", "unterminated string (line 1, column 5)"},
        {"\"a\tb\"", "control character in string (line 1, column 3)"},
        {std::string("\"a\0\"", 4), "control character in string (line 1, column 3)"},
        {"\"\\x\"", "bad escape (line 1, column 4)"},
        {"\"\\U0041\"", "bad escape (line 1, column 4)"},
        {"\"\\u12\"", "bad \\u escape (line 1, column 4)"},
        {"\"\\u12x4\"", "bad \\u escape (line 1, column 7)"},
        {"\"\\ud800\\u12\"", "bad \\u escape (line 1, column 10)"},
        {"\"\\ud800\\uzzzz\"", "bad \\u escape (line 1, column 11)"},
        {"[\n\n  \"\\q\"]", "bad escape (line 3, column 6)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.text), c.error) << c.text;
    EXPECT_TRUE(JSON::fromString("[1,]").isNull());
    EXPECT_EQ(JSON::fromString(" [7] ")[0].toInt64(), 7);
}

TEST(JsonParse, NestingLimit) {
    const auto arrays = [](int n) { return std::string(size_t(n), '[') + std::string(size_t(n), ']'); };
    EXPECT_EQ(errorOf(arrays(512)), "ok");
    EXPECT_EQ(errorOf(arrays(513)), "nesting too deep (line 1, column 513)");
    EXPECT_EQ(errorOf(std::string(100000, '[')), "nesting too deep (line 1, column 513)");

    // A value inside 512 objects is refused where it was to begin, before whitespace.
    const auto objects = [](int n, const char* colon) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += std::string("{\"a\"") + colon;
        return s + "1" + std::string(size_t(n), '}');
    };
    EXPECT_EQ(errorOf(objects(511, ":")), "ok");
    EXPECT_EQ(errorOf(objects(512, ":")), "nesting too deep (line 1, column 2561)");
    EXPECT_EQ(errorOf(objects(512, ": ")), "nesting too deep (line 1, column 3072)");

    Var deep = parsed(arrays(512));
    int depth = 0;
    for (const Var* v = &deep; v->isArray(); v = &(*v)[0])
        if (++depth, v->size() == 0)
            break;
    EXPECT_EQ(depth, 512);
}

TEST(JsonParse, ValueLimit) {
    JSON::ParseOptions options;
    options.maxValues = 4;
    // The array, its two elements (one an object) and the object's member: four values.
    EXPECT_TRUE(JSON::parse("[1, {\"a\": 2}]", options));
    auto past = JSON::parse("[1, {\"a\": 2}, 3]", options);
    ASSERT_FALSE(past);
    EXPECT_EQ(past.getError().toStdString(), "too many values (line 1, column 15)");
    EXPECT_TRUE(past.getError().toStringView().starts_with(JSON::kTooManyValues));
    options.maxValues = 0;
    EXPECT_FALSE(JSON::parse("0", options));
    // Without options nothing is counted.
    std::string many = "[0";
    for (int i = 0; i < 100'000; ++i)
        many += ",0";
    EXPECT_EQ(parsed(many + "]").size(), 100'001u);
}

TEST(JsonParse, Values) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        Var::Kind kind;
        double number;  // the value of integers and doubles
    };
    const Case numbers[] = {
        {"\xEF\xBB\xBF"
         "1",
         Var::Kind::integer, 1},
        {"-0", Var::Kind::integer, 0},
        {"007", Var::Kind::integer, 7},
        {"-007.5", Var::Kind::floating, -7.5},
        {"5", Var::Kind::integer, 5},
        {"5.0", Var::Kind::floating, 5},
        {"5e0", Var::Kind::floating, 5},
        {"1E2", Var::Kind::floating, 100},
        {"1e400", Var::Kind::floating, inf},
        {"-1e400", Var::Kind::floating, -inf},
        {"1e-400", Var::Kind::floating, 0},
        {"5e-324", Var::Kind::floating, 5e-324},
        {"2.2250738585072011e-308", Var::Kind::floating, 2.2250738585072011e-308},
        {"0.30000000000000004", Var::Kind::floating, 0.30000000000000004},
        {"9007199254740993", Var::Kind::integer, 9007199254740993.0},
        {"12345678901234567890", Var::Kind::floating, 12345678901234567890.0},
        {"-9223372036854775809", Var::Kind::floating, -9223372036854775809.0},
        {"9223372036854775808", Var::Kind::floating, 9223372036854775808.0},
    };
    for (const auto& c : numbers) {
        const Var v = parsed(c.text);
        EXPECT_EQ(v.getKind(), c.kind) << c.text;
        EXPECT_EQ(v.toDouble(), c.number) << c.text;
    }
    EXPECT_EQ(parsed("9223372036854775807").toInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(parsed("-9223372036854775808").toInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(parsed("00000000000000000000009223372036854775807").toInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(parsed("9007199254740993").toInt64(), 9007199254740993);
    EXPECT_TRUE(std::signbit(parsed("-0.0").toDouble()));
    EXPECT_TRUE(parsed("-1e-400").isDouble());

    struct Text {
        std::string json;
        std::string bytes;
    };
    const Text strings[] = {
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\/\b\f\n\r\t"},
        {"\"\\u00e9\\u00C9\"", "\xc3\xa9\xc3\x89"},
        {"\"\\ud83d\\ude00\"", "\xf0\x9f\x98\x80"},
        {"\"\\ud83d\\u0041\"",
         "\xef\xbf\xbd"
         "A"},  // the high surrogate stands alone
        {"\"\\ud83d\\n\"", "\xef\xbf\xbd\n"},
        {"\"\\ude00\\ud83d\"", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"\"\\ud83d\\ud83d\\ude00\"", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {"\"\\u0000\"", std::string("\0", 1)},
        {"\"\xff\xfe\x80\"", "\xff\xfe\x80"},  // bytes are not validated
        {"\"plain text that is longer than sixteen bytes, with \\\"one\\\" escape\"",
         "plain text that is longer than sixteen bytes, with \"one\" escape"},
    };
    for (const auto& s : strings) {
        const Var v = parsed(s.json);
        EXPECT_TRUE(v.isString()) << s.json;
        EXPECT_EQ(v.toString().toStdString(), s.bytes) << s.json;
    }

    const Var dup = parsed(" {\"a\" : 1 , \"b\":2,\"a\":3}\r\n");
    ASSERT_EQ(dup.size(), 2u);
    EXPECT_EQ((*dup.getObject())[0].key, "a");
    EXPECT_EQ(dup["a"].toInt64(), 3);
    EXPECT_TRUE(
        identical(parsed("[true,false,null,[],{}]"), Var::array({true, false, Var(), Var::array(), Var::object()})));
}

// Large objects read with the same first-place, last-value rule.
TEST(JsonParse, LargeObjects) {
    std::string text = "{";
    for (int i = 0; i < 2000; ++i)
        text += "\"k" + std::to_string(i % 1500) + "\":" + std::to_string(i) + ",";
    text += "\"end\":true}";
    const Var v = parsed(text);
    ASSERT_EQ(v.size(), 1501u);
    EXPECT_EQ((*v.getObject())[3].key, "k3");
    EXPECT_EQ(v["k3"].toInt64(), 1503);
    EXPECT_EQ(v["k1499"].toInt64(), 1499);
    EXPECT_TRUE(v["end"].toBool());
}

TEST(JsonWrite, Scalars) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Var value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {Var(), -1, "null"},
        {Var(true), -1, "true"},
        {Var(false), -1, "false"},
        {Var(-5), -1, "-5"},
        {Var(std::numeric_limits<int64_t>::min()), -1, "-9223372036854775808"},
        {Var(1.0), -1, "1.0"},
        {Var(30.0), -1, "30.0"},
        {Var(-0.0), -1, "-0.0"},
        {Var(0.1), -1, "0.1"},
        {Var(100000.0), -1, "1e+05"},
        {Var(1e21), -1, "1e+21"},
        {Var(1.5e-7), -1, "1.5e-07"},
        {Var(5e-324), -1, "5e-324"},
        {Var(nan), -1, "null"},
        {Var(inf), -1, "null"},
        {Var(-inf), 3, "null"},
        {Var(2.0), 3, "2"},
        {Var(3.14159), 2, "3.14"},
        {Var(-0.0001), 2, "0"},
        {Var(2.5), 0, "2"},
        {Var(7), 3, "7"},
        {Var(morvel::MemoryBlock("ab", 2)), -1, "\"YWI=\""},
    };
    for (const auto& c : cases) {
        JSON::FormatOptions options;
        options.decimals = c.decimals;
        EXPECT_EQ(write(c.value, options), c.text);
    }
}

TEST(JsonWrite, Escaping) {
    struct Case {
        std::string text;
        bool nonAscii;
        std::string escaped;
    };
    const Case cases[] = {
        {"\"\\/", false, "\\\"\\\\/"},
        {"\b\t\n\f\r", false, "\\b\\t\\n\\f\\r"},
        {std::string("\x1b\x01\x00\x1f\x7f", 5), false, "\\u001b\\u0001\\u0000\\u001f\x7f"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", false, "caf\xc3\xa9 \xf0\x9f\x98\x80"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", true, "caf\\u00e9 \\ud83d\\ude00"},
        {"\xe2\x82\xac", true, "\\u20ac"},
        {"\xff"
         "a\xe2\x82",
         true, "\\ufffda\\ufffd\\ufffd"},  // malformed bytes one at a time
        {"\xff", false, "\xff"},
        {"a long run of plain text, then \"quotes\" and a tab\t at the end of it", false,
         "a long run of plain text, then \\\"quotes\\\" and a tab\\t at the end of it"},
        {"0123456789abcdef\xc3\xa9 after sixteen plain bytes", true,
         "0123456789abcdef\\u00e9 after sixteen plain bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JSON::escapeString(c.text, c.nonAscii).toStdString(), c.escaped) << c.text;
        JSON::FormatOptions options;
        options.escapeNonAscii = c.nonAscii;
        EXPECT_EQ(write(Var(c.text), options), "\"" + c.escaped + "\"");
    }
    JSON::FormatOptions ascii;
    ascii.escapeNonAscii = true;
    EXPECT_EQ(write(Var::object({{"\xc3\xa9", 1}}), ascii), "{\"\\u00e9\":1}");
}

// Long texts go sixteen bytes at a time, copying the plain run before each escape in one piece:
// an escape at every place of a block, runs of escapes, and the last bytes of a text (fewer than
// 32 are left to the plain walk), each byte read back as the table above writes it.
TEST(JsonWrite, EscapesInLongTextsAtEveryPlace) {
    const auto escapedByte = [](char c) -> std::string {
        switch (c) {
            case '"':
                return "\\\"";
            case '\\':
                return "\\\\";
            case '\n':
                return "\\n";
            case '\t':
                return "\\t";
            case '\x01':
                return "\\u0001";
            case '\x1f':
                return "\\u001f";
            default:
                return std::string(1, c);
        }
    };
    const auto expected = [&](const std::string& text) {
        std::string out;
        for (const char c : text)
            out += escapedByte(c);
        return out;
    };
    const std::string plain = "plain \xc3\xa9 text, long enough for several blocks of sixteen, and more";
    std::vector<std::string> texts;
    for (const char special : {'"', '\\', '\n', '\t', '\x01', '\x1f'}) {
        for (size_t at = 0; at < plain.size(); ++at) {
            std::string text = plain;
            text[at] = special;
            texts.push_back(text);
        }
        texts.push_back(std::string(47, special));  // every byte an escape
    }
    texts.push_back("{\n  \"a\": \"b\",\n  \"list\": [\n    1,\n    \"\x01\"\n  ]\n}\n{\n  \"a\": \"b\"\n}");
    for (const std::string& text : texts) {
        EXPECT_EQ(JSON::escapeString(text).toStdString(), expected(text)) << text;
        EXPECT_EQ(write(Var(text), {}), "\"" + expected(text) + "\"") << text;
    }
}

// Short texts take a path of their own: every length around the 16 bytes it reads at once, a
// byte to escape at every place, as keys and as values, and bytes left past the end of a text
// that was shortened in place (which must not be taken for part of it).
TEST(JsonWrite, ShortTextsAsTheGeneralPath) {
    const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\0'), "\x1f", "\xc3\xa9"};
    for (const bool nonAscii : {false, true}) {
        JSON::FormatOptions options;
        options.escapeNonAscii = nonAscii;
        for (size_t length = 0; length <= 17; ++length) {
            std::vector<std::string> texts = {std::string(length, 'a')};
            for (const auto& special : specials)
                for (size_t at = 0; at < length; ++at)
                    texts.push_back(std::string(at, 'a') + special + std::string(length - at - 1, 'b'));
            for (const auto& text : texts) {
                const std::string escaped = "\"" + JSON::escapeString(text, nonAscii).toStdString() + "\"";
                EXPECT_EQ(write(Var(text), options), escaped);
                Var object = Var::objectWithCapacity(1);
                object.appendProperty(text, 1);
                EXPECT_EQ(write(object, options), "{" + escaped + ":1}");
            }
        }
    }
    std::string shortened(15, '"');
    shortened.resize(3, 'x');
    shortened.replace(0, 3, "abc");
    EXPECT_EQ(write(Var(shortened)), "\"abc\"");
    EXPECT_EQ(write(Var::object({{shortened, 1}})), "{\"abc\":1}");
}

TEST(JsonWrite, Layouts) {
    const Var doc = Var::object({{"b", 1},
                                 {"B", Var::array({1, Var::object({{"x", Var()}}), Var::array()})},
                                 {"a", Var::object()},
                                 {"ab", "s"}});
    EXPECT_EQ(write(doc), "{\"b\":1,\"B\":[1,{\"x\":null},[]],\"a\":{},\"ab\":\"s\"}");

    JSON::FormatOptions sorted;
    sorted.sortKeys = true;
    EXPECT_EQ(write(doc, sorted), "{\"B\":[1,{\"x\":null},[]],\"a\":{},\"ab\":\"s\",\"b\":1}");

    JSON::FormatOptions indented;
    indented.layout = JSON::Layout::indented;
    EXPECT_EQ(write(doc, indented),
              "{\n"
              "  \"b\": 1,\n"
              "  \"B\": [\n"
              "    1,\n"
              "    {\n"
              "      \"x\": null\n"
              "    },\n"
              "    []\n"
              "  ],\n"
              "  \"a\": {},\n"
              "  \"ab\": \"s\"\n"
              "}");
    indented.indent = 4;
    EXPECT_EQ(write(Var::array({1, 2}), indented), "[\n    1,\n    2\n]");
    indented.indent = 0;
    EXPECT_EQ(write(Var::object({{"k", Var::array({1})}}), indented), "{\n\"k\": [\n1\n]\n}");
    indented.indent = -3;
    EXPECT_EQ(write(Var::array({1}), indented), "[\n1\n]");
    EXPECT_EQ(write(Var::array(), indented), "[]");
    EXPECT_EQ(write(Var("x"), indented), "\"x\"");
}

// Output spread over many buffer chunks, with single pieces larger than a chunk.
TEST(JsonWrite, LargeOutput) {
    Var doc = Var::array();
    for (int i = 0; i < 3000; ++i)
        doc.append(Var::object({{"item", i}, {"name", "clip \"" + std::to_string(i) + "\""}}));
    std::string big(1 << 20, 'x');
    for (size_t i = 0; i < big.size(); i += 1000)
        big[i] = '\n';
    doc.append(big);
    for (auto layout : {JSON::Layout::compact, JSON::Layout::indented}) {
        JSON::FormatOptions options;
        options.layout = layout;
        options.indent = 40;
        const std::string text = write(doc, options);
        EXPECT_TRUE(identical(parsed(text), doc));
        EXPECT_EQ(text.back(), ']');
    }
}

// Random documents: ours -> text -> Python -> text -> ours must give back the very same value,
// in the compact and the indented layout, with non-ASCII escaped or not.
class DocumentMaker {
public:
    explicit DocumentMaker(uint64_t seed) : random_(seed) {}

    Var make(int depth) {
        const int kind = random_.nextInt(depth > 3 ? 6 : 9);
        switch (kind) {
            case 0:
                return Var();
            case 1:
                return Var(random_.nextInt(2) == 1);
            case 2:
                return integer();
            case 3:
            case 4:
                return floating();
            case 5:
                return Var(text());
            case 6:
            case 7: {
                Var a = Var::array();
                for (int n = random_.nextInt(6); n > 0; --n)
                    a.append(make(depth + 1));
                return a;
            }
            default: {
                Var o = Var::object();
                for (int n = random_.nextInt(6); n > 0; --n)
                    o.setProperty(text(), make(depth + 1));
                return o;
            }
        }
    }

private:
    Var integer() {
        static const int64_t kEdges[] = {
            0, -1, 1, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), 9007199254740993};
        if (random_.nextInt(4) == 0)
            return Var(kEdges[random_.nextInt(6)]);
        return Var(random_.nextInt64() >> random_.nextInt(64));
    }

    Var floating() {
        static const double kEdges[] = {0.0,
                                        -0.0,
                                        0.1,
                                        1.0,
                                        100000.0,
                                        1e21,
                                        5e-324,
                                        2.2250738585072014e-308,
                                        1.7976931348623157e308,
                                        0.30000000000000004,
                                        123456.0,
                                        1e-7};
        if (random_.nextInt(3) == 0)
            return Var(kEdges[random_.nextInt(12)]);
        for (;;) {  // any finite bit pattern
            uint64_t bits = uint64_t(random_.nextInt64());
            double d;
            std::memcpy(&d, &bits, 8);
            if (random_.nextInt(2) == 0)
                d = double(float(d));  // values with few digits
            if (std::isfinite(d))
                return Var(d);
        }
    }

    std::string text() {
        static const char32_t kPieces[] = {'a',  'Z',  ' ',  '"',    '\\',   '/',     '\n',     '\t',  0x01,
                                           0x1f, 0x7f, 0xe9, 0x20ac, 0xfffd, 0x1f600, 0x10ffff, 0x800, 0};
        std::string s;
        for (int n = random_.nextInt(12); n > 0; --n) {
            if (random_.nextInt(3) == 0)
                s += char('a' + random_.nextInt(26));
            else
                morvel::unicode::appendUTF8(s, kPieces[random_.nextInt(18)]);
        }
        return s;
    }

    morvel::Random random_;
};

TEST(JsonRoundTrip, RandomDocumentsThroughPython) {
    DocumentMaker maker(2024);
    std::vector<Var> docs;
    std::string input;
    for (int i = 0; i < 300; ++i) {
        docs.push_back(maker.make(0));
        JSON::FormatOptions options;
        options.layout = i % 2 ? JSON::Layout::indented : JSON::Layout::compact;
        options.escapeNonAscii = i % 3 == 0;
        const std::string text = write(docs.back(), options);
        // Our own reader first.
        EXPECT_TRUE(identical(parsed(text), docs.back())) << text;
        input += text;
        input += '\0';
    }
    // Python reads each text and writes it back in its own form, one line each.
    const char* script = "framework/core/json_roundtrip.py";
    auto result = ardel::test::runPythonScript(script, {}, input);
    ASSERT_EQ(result.exitCode, 0);
    std::istringstream lines(result.output);
    std::string line;
    for (const Var& doc : docs) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_TRUE(identical(parsed(line), doc)) << line;
    }
}

}  // namespace
