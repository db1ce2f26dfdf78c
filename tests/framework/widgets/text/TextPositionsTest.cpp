// Positions are code points: length, byte offsets and selected text against Python's decoder on
// seeded random UTF-8 with malformed bytes (which become U+FFFD, one per byte, on insertion), and
// the Part's own example.
#include <gtest/gtest.h>

#include "framework/core/JSON.h"
#include "framework/core/MemoryBlock.h"
#include "framework/widgets/text/TextEditor.h"
#include "tests/support/TestSupport.h"

using namespace morvel;

namespace {

std::string fromHex(const Var& hex) {
    MemoryBlock block;
    if (!block.loadFromHexString(hex.toString().toStringView()))
        return {};
    return std::string(reinterpret_cast<const char*>(block.getData()), block.getSize());
}

}  // namespace

TEST(TextPositions, AgainstPythonsDecoder) {
    const std::string seed = "66";
    const auto cases = ardel::test::runPythonScript("framework/widgets/text/text_positions.py", {seed, "300"});
    ASSERT_EQ(cases.exitCode, 0) << cases.output;
    std::size_t start = 0;
    int checked = 0;
    while (start < cases.output.size()) {
        const std::size_t end = cases.output.find('\n', start);
        const Var c = JSON::fromString(std::string_view(cases.output).substr(start, end - start));
        start = end == std::string::npos ? cases.output.size() : end + 1;
        SCOPED_TRACE("seed " + seed + ", input " + c["input"].toString().toStdString());
        TextEditor editor;
        editor.setMultiLine(true);
        editor.insertTextAtCaret(String(fromHex(c["input"])));
        ASSERT_EQ(editor.getTextBytes(), fromHex(c["text"]));
        ASSERT_EQ(editor.getLength(), int(c["length"].toInt64()));
        for (const Var& o : *c["offsets"].getArray())
            EXPECT_EQ(editor.byteOffset(int(o[0].toInt64())), std::size_t(o[1].toInt64())) << o[0].toInt64();
        for (const Var& r : *c["ranges"].getArray()) {
            editor.setHighlightedRegion(int(r[0].toInt64()), int(r[1].toInt64()));
            EXPECT_EQ(editor.getHighlightedText().toStdString(), fromHex(r[2]));
        }
        // Set as it is (already valid), the same answers.
        TextEditor set;
        set.setText(String(fromHex(c["text"])), false);
        EXPECT_EQ(set.getLength(), editor.getLength());
        ++checked;
    }
    EXPECT_EQ(checked, 300);
}

TEST(TextPositions, ThePartsExample) {
    TextEditor editor;
    editor.setText(
        "\xc3\xa9\xf0\x9f\x98\x80"
        "a",
        false);  // é, an emoji, a: 7 bytes
    EXPECT_EQ(editor.getLength(), 3);
    EXPECT_EQ(editor.byteOffset(2), 6u);
    EXPECT_EQ(editor.byteOffset(-1), 0u);
    EXPECT_EQ(editor.byteOffset(9), 7u);
    // Stored as given by setText: a stray continuation byte is no code point of its own.
    editor.setText(
        "a\x80"
        "b",
        false);
    EXPECT_EQ(editor.getLength(), 2);
    EXPECT_EQ(editor.byteOffset(1), 2u);
}
