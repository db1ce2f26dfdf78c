// The builders of tool results: item order and members, structured content shared with the
// value, and image data that Python reads as strict padded Base64.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/mcp/protocol/ToolResult.h"
#include "framework/core/JSON.h"
#include "framework/core/String.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp {
namespace {

using morvel::JSON;
using morvel::Var;

TEST(ToolResult, DefaultsAndTextBuilders) {
    const ToolResult empty;
    EXPECT_EQ(JSON::toString(empty.content), "[]");
    EXPECT_TRUE(empty.structuredContent.isNull());
    EXPECT_FALSE(empty.isError);

    const ToolResult failed = ToolResult::error("Empty range");
    EXPECT_EQ(JSON::toString(failed.content), R"([{"type":"text","text":"Empty range"}])");
    EXPECT_TRUE(failed.isError);

    const ToolResult chained =
        ToolResult::text("one").addText("iki · two").addImage(std::vector<std::uint8_t>{1, 2}, "image/png");
    EXPECT_EQ(JSON::toString(chained.content), R"([{"type":"text","text":"one"},{"type":"text","text":"iki · two"},)"
                                               R"({"type":"image","data":"AQI=","mimeType":"image/png"}])");
    EXPECT_FALSE(chained.isError);
}

// An array is not put into structuredContent, which stays null; the client gets the value as
// compact JSON text alone. An object, as in the next test, fills both.
TEST(ToolResult, JsonOfAnArrayIsTextOnly) {
    const ToolResult result = ToolResult::json(Var::array({1, "ç", 2.5}));
    EXPECT_EQ(JSON::toString(result.content), R"([{"type":"text","text":"[1,\"ç\",2.5]"}])");
    EXPECT_TRUE(result.structuredContent.isNull());
}

TEST(ToolResult, JsonOfAnObjectSharesItAsStructuredContent) {
    Var value = Var::object({{"clip_id", 4}, {"name", "Şehir"}});
    const ToolResult result = ToolResult::json(value);
    EXPECT_EQ(JSON::toString(result.content), R"([{"type":"text","text":"{\"clip_id\":4,\"name\":\"Şehir\"}"}])");
    // getObject gives pointers, so this compares identity and not equal contents. The property set
    // afterwards through value must therefore show up in the result as well.
    EXPECT_EQ(result.structuredContent.getObject(), value.getObject());
    value.setProperty("later", true);
    EXPECT_TRUE(result.structuredContent["later"].toBool());
}

TEST(ToolResult, MoveAssignmentTakesEveryField) {
    ToolResult target = ToolResult::text("old");
    ToolResult source = ToolResult::json(Var::object({{"a", 1}}));
    source.isError = true;
    // Taken before the move, since source can't be relied on afterwards; the same address in
    // target shows the object was handed over and not rebuilt.
    const Var::Object* structured = source.structuredContent.getObject();
    target = std::move(source);
    EXPECT_EQ(JSON::toString(target.content), R"([{"type":"text","text":"{\"a\":1}"}])");
    EXPECT_EQ(target.structuredContent.getObject(), structured);
    EXPECT_TRUE(target.isError);
}

TEST(ToolResult, ImageDataIsStrictPaddedBase64) {
    // Lengths 0 to 4 cover each padding: one byte over a multiple of three ends in "==", two over
    // in "=", none over in nothing.
    std::vector<std::vector<std::uint8_t>> images = {
        {}, {0xff}, {0xff, 0xd8}, {0xff, 0xd8, 0xff}, {0xfb, 0xef, 0xbe, 0x3e}};
    std::vector<std::uint8_t> everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.push_back(std::uint8_t(255 - b));
    images.push_back(everyByte);
    ToolResult result;
    std::string input;
    std::string expected;
    for (const auto& bytes : images) {
        result.addImage(bytes, "image/jpeg");
        // The item just added is the last one. Each image gives one line to input and one to
        // expected, and the empty image gives an empty line to both.
        input += result.content[result.content.size() - 1]["data"].toString().toStdString() + '\n';
        expected += morvel::String::toHexString(bytes.data(), bytes.size()).toStdString() + '\n';
    }
    // The slice drops the empty piece after the final newline, yet keeps the empty image's own
    // line. validate=True makes Python raise on a character outside the alphabet, which shows up
    // as a non-zero exit code.
    const auto decoded = ardel::test::runPython(R"(
import base64, sys
for line in sys.stdin.read().split('\n')[:-1]:
    print(base64.b64decode(line, validate=True).hex())
)",
                                                {}, input);
    ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
    EXPECT_EQ(decoded.output, expected);
    // Image 4 starts with fb ef be, which is the six bits 111110 four times, value 62 or "+". The
    // last byte 3e leaves 001111 and 100000, "P" and "g", then two pads.
    EXPECT_EQ(result.content[4]["data"].toString(), "++++Pg==");  // the standard alphabet
}

}  // namespace
}  // namespace ardel::mcp
