// Cutting standard input into message lines.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/mcp/protocol/LineFramer.h"

namespace ardel::mcp {
namespace {

// Every item in order; "!" stands for an overlong line.
std::vector<std::string> frame(LineFramer& framer, const std::vector<std::string>& chunks) {
    // After each chunk, next is called until it gives none, because one chunk may complete several
    // lines. When it reports an overlong line, the text in line is not used.
    std::vector<std::string> items;
    std::string line;
    for (const std::string& chunk : chunks) {
        framer.append(chunk);
        for (auto item = framer.next(line); item != LineFramer::Item::none; item = framer.next(line))
            items.push_back(item == LineFramer::Item::overlong ? "!" : line);
    }
    return items;
}

TEST(McpLineFramer, TakesLinesAsTheyComplete) {
    struct Case {
        const char* what;
        std::vector<std::string> chunks;
        std::vector<std::string> lines;
    };
    // At most one CR before the line feed belongs to the line ending, so "a\r\r\n" gives "a\r".
    // Lines with nothing but spaces, tabs or a CR are skipped, but the spaces around real text are
    // kept.
    const std::vector<Case> cases = {
        {"two in one read", {"a\nb\n"}, {"a", "b"}},
        {"one over two reads", {"{\"x\":", "1}\n"}, {"{\"x\":1}"}},
        {"CR LF", {"a\r\nb\r\n"}, {"a", "b"}},
        {"only one CR goes", {"a\r\r\n"}, {"a\r"}},
        {"blank, spaces, tabs and a lone CR", {"\n  \n\t \t\n\r\nx\n"}, {"x"}},
        {"a partial last line waits", {"a\nb"}, {"a"}},
        {"inner spaces stay", {" a b \n"}, {" a b "}},
    };
    for (const Case& c : cases) {
        // A new framer for each case, since an unfinished line such as "b" would otherwise run
        // into the next one.
        LineFramer framer;
        EXPECT_EQ(frame(framer, c.chunks), c.lines) << c.what;
    }
}

TEST(McpLineFramer, AnOverlongLineBecomesOneNoticeInItsPlace) {
    // The limit counts the text without its line feed: 8 characters pass, while 123, 456789 and
    // 0123 join into 13 and give one notice between "a" and "b".
    LineFramer framer(8);
    EXPECT_EQ(frame(framer, {"12345678\n", "a\n123", "456789", "0123\nb\n"}),
              (std::vector<std::string>{"12345678", "a", "!", "b"}));
    // The rest of the overlong line is dropped without being kept.
    LineFramer endless(8);
    // The notice comes as soon as the limit is passed, without waiting for the line to end, and
    // the chunks that follow add no second one.
    EXPECT_EQ(frame(endless, {"x\n123456789", std::string(1000, 'y'), std::string(1000, 'z')}),
              (std::vector<std::string>{"x", "!"}));
    // The line feed that ends the dropped line yields nothing itself, and framing carries on with
    // the next line.
    EXPECT_EQ(frame(endless, {"\nnext\n"}), (std::vector<std::string>{"next"}));
}

TEST(McpLineFramer, AnyChunkingGivesTheSameLines) {
    const std::string input = "{\"a\":1}\n\r\n  \n[1,2]\r\nlonglonglonglong\nz\n\t\nlast";
    LineFramer whole(10);
    // With a limit of 10, the 16-character line becomes a notice. "last" has no line feed and so
    // does not appear.
    const auto expected = frame(whole, {input});
    ASSERT_EQ(expected, (std::vector<std::string>{"{\"a\":1}", "[1,2]", "!", "z"}));
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 500; ++round) {
        std::vector<std::string> chunks;
        for (std::size_t at = 0; at < input.size();) {
            // Sizes from 1 to 12 put cuts inside CR LF pairs and inside the overlong line. The
            // last size may reach past the end of the input, where substr stops by itself.
            const std::size_t size = std::uniform_int_distribution<std::size_t>(1, 12)(random);
            chunks.push_back(input.substr(at, size));
            at += size;
        }
        LineFramer framer(10);
        EXPECT_EQ(frame(framer, chunks), expected) << round;
    }
}

}  // namespace
}  // namespace ardel::mcp
