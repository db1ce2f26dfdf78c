// The argument readers of the tool layer: every value an agent can send, hostile ones included,
// reads as the value meant or as the caller's default, and only the three lookups fail.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <string>

#include "app/mcp/tools/internal/ToolArguments.h"
#include "framework/core/JSON.h"

namespace ardel::mcp {
namespace {

using morvel::Var;

// {"v": value} from the value's JSON text.
Var argsWith(const std::string& valueJson) {
    // The value goes in as raw JSON text, so a row that means a string carries its own quotes:
    // "\"12\"" gives {"v":"12"}, while "12" gives {"v":12}.
    Var args = morvel::JSON::fromString("{\"v\":" + valueJson + "}");
    // Without this check a mistyped row could reach the readers with no usable "v" and still pass
    // wherever the default is expected.
    EXPECT_TRUE(args.isObject()) << valueJson;
    return args;
}

// Neither default equals a value that the number table expects, so falling back can't be mistaken
// for a successful read.
constexpr int kIntDefault = -77;
constexpr double kNumDefault = -7.5;

// asInt holds the value after rounding and saturation, asNum the value as sent: 2147483647.4 gives
// INT_MAX in the first and 2147483647.4 in the second.
struct NumberRow {
    const char* value;  // JSON text
    std::optional<int> asInt;
    std::optional<double> asNum;  // nothing: both readers take their defaults
};

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A text must be a number up to its
// last character, so a leading blank, an exponent or a hexadecimal form passes, but the trailing
// blank in "7 " refuses it.
TEST(ToolArguments, NumbersTableIncludingHostileValues) {
    const NumberRow rows[] = {
        {"2.5", 3, 2.5},
        {"-2.5", -3, -2.5},
        {"\"12.5\"", 13, 12.5},
        {"\" 7\"", 7, 7.0},
        {"\"7 \"", std::nullopt, std::nullopt},
        {"\"1e2\"", 100, 100.0},
        {"\"0x1p3\"", 8, 8.0},
        {"-0", 0, 0.0},  // an integer: no sign
        {"-0.0", 0, -0.0},
        {"true", std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt},
        {"\"\"", std::nullopt, std::nullopt},
        {"\"abc\"", std::nullopt, std::nullopt},
        {"[]", std::nullopt, std::nullopt},
        {"[1]", std::nullopt, std::nullopt},
        {"{}", std::nullopt, std::nullopt},
        {"{\"a\":1}", std::nullopt, std::nullopt},
        // Non-finite values never reach a handler.
        {"\"nan\"", std::nullopt, std::nullopt},
        {"\"NAN\"", std::nullopt, std::nullopt},
        {"\"inf\"", std::nullopt, std::nullopt},
        {"\"-infinity\"", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
        {"-1e400", std::nullopt, std::nullopt},
        {"\"1e400\"", std::nullopt, std::nullopt},
        // Beyond 32 bits an integer saturates; the number itself is kept.
        {"9223372036854775808", INT_MAX, 9223372036854775808.0},
        {"-9223372036854775809", INT_MIN, -9223372036854775809.0},
        {"9223372036854775807", INT_MAX, 9223372036854775807.0},
        {"2147483647.4", INT_MAX, 2147483647.4},
        {"2147483647.5", INT_MAX, 2147483647.5},
        {"-2147483648.5", INT_MIN, -2147483648.5},
        {"\"4294967297\"", INT_MAX, 4294967297.0},
        {"1.7976931348623157e308", INT_MAX, 1.7976931348623157e308},
    };
    for (const NumberRow& row : rows) {
        const Var args = argsWith(row.value);
        // For a refused row value_or puts the caller's default in as the expected result, so one
        // line covers both kinds of row.
        EXPECT_EQ(argInt(args, "v", kIntDefault), row.asInt.value_or(kIntDefault)) << row.value;
        const double num = argNum(args, "v", kNumDefault);
        EXPECT_EQ(num, row.asNum.value_or(kNumDefault)) << row.value;
        // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign needs its own check; it is what tells
        // the rows "-0" and "-0.0" apart.
        EXPECT_EQ(std::signbit(num), std::signbit(row.asNum.value_or(kNumDefault))) << row.value;
        // numberOf reports a refusal as an empty optional, which shows it directly rather than
        // through a default.
        EXPECT_EQ(numberOf(args["v"]).has_value(), row.asNum.has_value()) << row.value;
    }
    // A missing key gives the default, the same as the null row.
    EXPECT_EQ(argInt(Var::object(), "v", kIntDefault), kIntDefault);
    EXPECT_EQ(argNum(Var::object(), "v", kNumDefault), kNumDefault);
}

TEST(ToolArguments, NumberOfRefusesATextWithAnEmbeddedNul) {
    // The literal is split because "\05" would be read as a single octal escape. The length 3 is
    // needed because construction from a plain pointer would stop at the NUL and leave "1", a
    // valid number.
    EXPECT_FALSE(numberOf(Var(std::string("1\0"
                                          "5",
                                          3)))
                     .has_value());
    // The same digits without the NUL do read, so the refusal above comes from that byte alone.
    EXPECT_EQ(numberOf(Var(std::string("15"))), 15.0);
}

// Among the texts only "true" and "1" count as true, with no trimming and no other letter case.
// Numbers are true unless zero, and an empty array is false although an empty object is true.
TEST(ToolArguments, BoolsTable) {
    const std::pair<const char*, bool> rows[] = {
        {"\"yes\"", false}, {"\"True\"", false}, {"\"TRUE\"", false}, {"\"true\"", true}, {"\"1\"", true},
        {"\" 1\"", false},  {"\"\"", false},     {"2", true},         {"0", false},       {"0.5", true},
        {"true", true},     {"false", false},    {"[]", false},       {"[0]", true},      {"{}", true},
    };
    for (const auto& [value, expected] : rows) {
        // The default passed is the opposite of the expected value, so a row that merely fell back
        // to it would fail.
        EXPECT_EQ(argBool(argsWith(value), "v", !expected), expected) << value;
    }
    // Null and a missing key take the default; unlike "yes" or "", they are not read as false.
    EXPECT_TRUE(argBool(argsWith("null"), "v", true));
    EXPECT_FALSE(argBool(Var::object(), "v", false));
}

// Arrays and objects read as empty text, not as the default, so a caller can't tell them from "".
TEST(ToolArguments, StringsTable) {
    const std::pair<const char*, const char*> rows[] = {
        {"\"a b\"", "a b"}, {"12", "12"},  {"1.5", "1.5"},    {"true", "true"},
        {"false", "false"}, {"[1,2]", ""}, {"{\"a\":1}", ""}, {"\"\"", ""},
    };
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(argStr(argsWith(value), "v", "default").toStdString(), expected) << value;
    EXPECT_EQ(argStr(argsWith("null"), "v", "default").toStdString(), "default");
}

// At 30 fps "1:10" is 1 × 30 + 10 = 40. Digits without separators are packed in pairs from the
// right, so "150" is 1 second and 50 frames, 80, while the bare number 40 is a frame index.
// 9007199254740992 is 2^53, the largest magnitude accepted.
TEST(ToolArguments, FramesTable) {
    constexpr double kFps = 30.0;
    constexpr std::int64_t kDefault = 1234;
    const std::pair<const char*, std::int64_t> rows[] = {
        {"119.5", 120},
        {"-119.5", -120},
        {"40", 40},
        {"-5", -5},
        {"\"00:00:01:10\"", 40},
        {"\"1:10\"", 40},
        {"\"110\"", 40},  // packed: 1 second 10 frames, not frame 110
        {"\"150\"", 80},
        {"\"1;10\"", 40},
        {"\"1.10\"", 40},
        {"\" 0 1 : 1 0 \"", 40},
        {"\"01:00:00:00\"", 108000},
        {"\"99999:00:00:00\"", 10799892000},
        {"null", kDefault},
        {"9007199254740992", 9007199254740992},
        {"-9007199254740992", -9007199254740992},
    };
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(argFrame(argsWith(value), "v", kFps, kDefault), expected) << value;
    EXPECT_EQ(argFrame(Var::object(), "v", kFps, kDefault), kDefault);
}

// Unlike the number readers, argFrame throws on a value that is present but unreadable instead of
// taking the default. A signed text such as "-5" is refused, although the number -5 is a valid
// frame.
TEST(ToolArguments, FramesThatFailNameTheArgument) {
    const std::pair<const char*, const char*> rows[] = {
        {"\"abc\"", "Invalid frame / timecode: abc"},
        {"\"\"", "Invalid frame / timecode: "},
        {"\"-5\"", "Invalid frame / timecode: -5"},
        {"\"::\"", "Invalid frame / timecode: ::"},
        {"true", "Invalid frame / timecode: true"},
        {"false", "Invalid frame / timecode: false"},
        {"[]", "Invalid frame / timecode: "},
        {"[40]", "Invalid frame / timecode: "},
        {"{\"f\":40}", "Invalid frame / timecode: "},
        {"\"nan\"", "Invalid frame / timecode: nan"},
        {"\"99999999999999999999999\"", "Invalid frame / timecode: 99999999999999999999999"},
        // Beyond every frame a project can hold, and non-finite numbers.
        {"9007199254740993", "Invalid frame / timecode: 9007199254740993"},
        {"-9007199254740994", "Invalid frame / timecode: -9007199254740994"},
        {"1e300", nullptr},
        {"1e400", nullptr},
        {"-1e400", nullptr},
        {"9223372036854775808", nullptr},
    };
    for (const auto& [value, message] : rows) {
        try {
            const std::int64_t frame = argFrame(argsWith(value), "v", 30.0, 0);
            // Reached only when argFrame returned; without it a row that reads successfully would
            // pass unnoticed.
            ADD_FAILURE() << value << " read as " << frame;
        } catch (const ToolError& error) {
            const std::string what = error.what();
            // A null message marks numbers whose printed form the table leaves open; for these
            // only the start of the message is compared, as rfind with position 0 can match
            // nowhere else.
            if (message != nullptr)
                EXPECT_EQ(what, message) << value;
            else
                EXPECT_EQ(what.rfind("Invalid frame / timecode: ", 0), 0u) << value << ": " << what;
        }
    }
}

// Order and duplicates are kept, and a lone value reads as a list of one. An unreadable entry
// becomes 0 instead of being dropped, so the list keeps its length. Out-of-range ids become 0 too,
// where argInt would saturate: 2147483647.5 rounds to 2147483648 and gives 0.
TEST(ToolArguments, IdListsTable) {
    const std::pair<const char*, std::vector<std::int32_t>> rows[] = {
        {"null", {}},
        {"[]", {}},
        {"[3,1,3]", {3, 1, 3}},
        {"[2.5,\"-2.5\",\" 7\"]", {3, -3, 7}},
        {"7", {7}},
        {"\"9\"", {9}},
        {"[true,null,[1],{},\"x\",\"nan\",1e400]", {0, 0, 0, 0, 0, 0, 0}},
        {"[2147483647,2147483648,-2147483648,-2147483649,9223372036854775808]", {2147483647, 0, INT_MIN, 0, 0}},
        {"[2147483647.4,2147483647.5]", {2147483647, 0}},
        {"{\"a\":1}", {0}},
    };
    for (const auto& [value, expected] : rows)
        EXPECT_EQ(argIds(argsWith(value), "v"), expected) << value;
    EXPECT_TRUE(argIds(Var::object(), "v").empty());
}

// Names count from 1 and indices from 0, so "a12" is audio index 11. Text after the digits is
// ignored. A number beyond 32 bits must be refused, not wrapped: 4294967297 would wrap to 1 and
// silently name V1.
TEST(ToolArguments, TrackNamesTable) {
    const std::pair<const char*, std::optional<TrackRef>> rows[] = {
        {"V1", TrackRef{TrackType::video, 0}},
        {"V2", TrackRef{TrackType::video, 1}},
        {"v2", TrackRef{TrackType::video, 1}},
        {"V2x", TrackRef{TrackType::video, 1}},
        {"A1", TrackRef{TrackType::audio, 0}},
        {"a12", TrackRef{TrackType::audio, 11}},
        {"V 3", TrackRef{TrackType::video, 2}},
        {"V+2", TrackRef{TrackType::video, 1}},
        {"V007", TrackRef{TrackType::video, 6}},
        {"V2147483647", TrackRef{TrackType::video, 2147483646}},
        {"A0", std::nullopt},
        {"V-1", std::nullopt},
        {"X1", std::nullopt},
        {"V", std::nullopt},
        {"", std::nullopt},
        {"Vx", std::nullopt},
        {"V++1", std::nullopt},
        {"V2147483648", std::nullopt},
        {"V4294967297", std::nullopt},
        {"A99999999999999999999", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        if (expected) {
            EXPECT_EQ(parseTrack(text), *expected) << text;
            continue;
        }
        try {
            parseTrack(text);
            ADD_FAILURE() << text;
        } catch (const ToolError& error) {
            // The message quotes the text as given, even when it is empty.
            EXPECT_EQ(std::string(error.what()),
                      "Invalid track \"" + std::string(text) + "\" (use V1, V2, ... or A1, A2, ...)");
        }
    }
}

TEST(ToolArguments, TextForms) {
    EXPECT_EQ(trackName({TrackType::audio, 0}).toStdString(), "A1");
    EXPECT_EQ(trackName({TrackType::video, 9}).toStdString(), "V10");
    // The 1 has to be added in a type wider than 32 bits, as the largest index would overflow. The
    // resulting name is one that parseTrack refuses.
    EXPECT_EQ(trackName({TrackType::video, 2147483647}).toStdString(), "V2147483648");
    // Eight upper-case digits with alpha first; zeros are padded, so transparent black keeps its
    // full width.
    EXPECT_EQ(colourText(0x00000000).toStdString(), "#00000000");
    EXPECT_EQ(colourText(0xff2060c0).toStdString(), "#FF2060C0");

    // Empty parts between separators are kept, so "|" gives two empty names, but an empty text
    // gives no names at all.
    const std::pair<const char*, std::vector<std::string>> splits[] = {
        {"Low|Medium|High", {"Low", "Medium", "High"}},
        {"a||b", {"a", "", "b"}},
        {"|", {"", ""}},
        {"one", {"one"}},
        {"", {}},
    };
    for (const auto& [text, expected] : splits) {
        std::vector<std::string> got;
        for (const morvel::String& name : splitChoices(text))
            got.push_back(name.toStdString());
        EXPECT_EQ(got, expected) << text;
    }
}

}  // namespace
}  // namespace ardel::mcp
