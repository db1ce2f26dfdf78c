// The helpers of the editing tools: loose names, colour arguments (hostile numbers included)
// and the duration step of the creating tools.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/editor/Editor.h"
#include "app/mcp/tools/internal/EditingHelpers.h"
#include "app/mcp/tools/internal/ToolArguments.h"
#include "framework/core/JSON.h"
#include "tests/app/editor/EditorTestSupport.h"

namespace ardel::mcp {
namespace {

using morvel::Var;

// Names are compared whole once case, spaces and punctuation are gone: "Position X" and
// "position_x" both become positionx, while "Lift 2" keeps its digit and differs from "Lift". Two
// names with nothing left, such as "" and "  --  ", count as the same.
TEST(EditingToolHelpers, SameNameKeepsOnlyAsciiLettersAndDigits) {
    struct Row {
        const char* a;
        const char* b;
        bool same;
    };
    const Row rows[] = {
        {"Gaussian Blur", "gaussian blur", true},
        {"Gaussian Blur", "Gaussian-Blur", true},
        {"Gaussian Blur", "GAUSSIANBLUR", true},
        {"Position X", "position_x", true},
        {"Gaussian Blur", "Blur", false},
        {"Lift 2", "Lift", false},
        {"", "  --  ", true},
        {"Caf\xc3\xa9", "caf", true},  // bytes of non-ASCII characters drop out
        {"Dip to Black", "dip-to-black", true},
        {"Dip to Black", "dip to blacks", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(sameName(row.a, row.b), row.same) << row.a << " / " << row.b;
}

TEST(EditingToolHelpers, ParseColourTable) {
    struct Row {
        const char* json;
        std::optional<std::uint32_t> colour;  // nothing: the invalid-colour message
    };
    // Text must have six or eight characters after the prefix; six get an alpha of ff. "#12zzzz"
    // passes on length, reads as 0x12 and becomes 0xff000012. Numbers get no alpha added:
    // 4294967552 is 2^32 + 256, so its low 32 bits give 0x00000100.
    const Row rows[] = {
        {"\"#FF8000\"", 0xffff8000u},
        {"\"ff8000\"", 0xffff8000u},
        {"\"0x80FF8000\"", 0x80ff8000u},
        {"\"0X00000000\"", 0x00000000u},
        {"\"#12zzzz\"", 0xff000012u},  // reading stops at the first non-digit
        {"255", 0x000000ffu},
        {"-1", 0xffffffffu},
        {"4294967552", 0x00000100u},  // the low 32 bits
        {"255.9", 0x000000ffu},       // truncated
        {"-0.5", 0x00000000u},
        {"\"#FFF\"", std::nullopt},
        {"\"red\"", std::nullopt},
        {"\"#\"", std::nullopt},
        {"\"0x123456789\"", std::nullopt},
        {"true", std::nullopt},
        {"[1,2,3]", std::nullopt},
        // Beyond the 64-bit range a truncation would be undefined.
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"1e400", std::nullopt},
    };
    for (const Row& row : rows) {
        // The value is parsed as the only element of an array and taken out again, so "[1,2,3]"
        // arrives as a nested array.
        const Var value = morvel::JSON::fromString(std::string("[") + row.json + "]")[0];
        if (row.colour) {
            EXPECT_EQ(parseColour(value), *row.colour) << row.json;
            continue;
        }
        // Caught by hand and not with EXPECT_THROW, because the message must also quote the value
        // as str() writes it.
        try {
            parseColour(value);
            ADD_FAILURE() << row.json << " was read";
        } catch (const ToolError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Invalid colour \"" + str(value).toStdString() + "\" (use #RRGGBB or #AARRGGBB)");
        }
    }
    // JSON has no way to write NaN, so this value is built directly instead of in the table.
    EXPECT_THROW(parseColour(Var(std::nan(""))), ToolError);
}

// These texts have an accepted length, six or eight characters after any prefix, but not one
// leading hex digit, so there is no number to read. Unlike "#12zzzz" they must throw, and with
// something other than ToolError.
TEST(EditingToolHelpers, ParseColourWithoutLeadingDigitIsAGeneralFailure) {
    for (const char* text : {"#zz0000", "0xgg000000", " 12345"}) {
        try {
            parseColour(Var(text));
            ADD_FAILURE() << text << " was read";
        } catch (const ToolError&) {
            // This handler stands before the std::exception one, which passes silently; in the
            // other order a ToolError derived from it would go unnoticed.
            ADD_FAILURE() << text << " failed as a tool error";
        } catch (const std::exception&) {
        }
    }
}

class ApplyDuration : public ::testing::Test {
protected:
    void SetUp() override {
        editor = ardel::test::editor::headlessEditor();
        editor->sequence = ardel::test::editor::smallProject(1);
    }
    // Returns the clip's length after the call, changed or not. The clip must exist in the
    // sequence, since the lookup is dereferenced unchecked.
    std::int64_t after(std::int32_t clipId, const char* args) {
        applyDuration(*editor, clipId, morvel::JSON::fromString(args));
        return editor->sequence.clip(clipId)->dur;
    }
    std::unique_ptr<Editor> editor;
};

TEST_F(ApplyDuration, LengthIsRaisedToOneAndStopsAtTheNextClip) {
    // V1: clip 3 at 90 for 60, clip 4 at 200 for 30 and nothing after it.
    struct Row {
        std::int32_t clip;
        const char* args;
        std::int64_t dur;
    };
    // The rows share one editor, so each starts from the length the row before left. Clip 3 can
    // grow to 200 - 90 = 110 frames. Unreadable text counts as 150, which clip 4 gets in full and
    // clip 3 has cut to 110. "12.5" rounds up to 13, and a huge number ends at the largest 32-bit
    // signed value.
    const Row rows[] = {
        {3, R"({"duration_frames": 500})", 110},
        {3, R"({"duration_frames": 0})", 1},
        {3, R"({"duration_frames": -9})", 1},
        {3, R"({"duration_frames": "abc"})", 110},
        {4, R"({"duration_frames": "abc"})", 150},
        {4, R"({"duration_frames": "12.5"})", 13},
        {4, R"({"duration_frames": 1e300})", 2147483647},
    };
    // The length belongs to the step that made the clip: no step of its own.
    for (const Row& row : rows) {
        EXPECT_EQ(after(row.clip, row.args), row.dur) << row.args;
        EXPECT_TRUE(editor->historyNames().empty()) << row.args;
    }
}

// Null is treated like a missing argument, not like unreadable text: clip 3 keeps its 60 frames,
// where "abc" would stretch it to 110.
TEST_F(ApplyDuration, AbsentOrNullRecordsNothing) {
    for (const char* args : {"{}", R"({"duration_frames": null})"}) {
        EXPECT_EQ(after(3, args), 60);
        EXPECT_TRUE(editor->historyNames().empty()) << args;
    }
}

}  // namespace
}  // namespace ardel::mcp
