// The stream parser alone: reads split anywhere (inside a line, a CRLF or a character) give
// the events of the whole output, and tool results are cut for the panel on a character
// boundary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ai/AiSettings.h"
#include "app/ai/CliStream.h"
#include "framework/core/Unicode.h"

namespace ardel {
namespace {

// Feeds provider output to CliStream in pieces of a chosen size and flattens what comes out into
// plain strings, so that two runs can be compared with one EXPECT_EQ. One test takes the events of
// a single feed as the reference and repeats it with small steps. The other checks where a long
// tool result is cut.
struct Parsed {
    std::vector<std::string> events;  // kind letter, text, detail
    morvel::String session;
    std::string other;
    bool sawJson = false, gotResult = false;
    std::string error;
};

Parsed parse(AiProvider provider, const std::string& output, size_t step) {
    Parsed parsed;
    // The stream writes the session id into parsed.session itself, so parsed has to outlive the
    // stream.
    CliStream stream(
        provider,
        [&](AiEvent event) {
            // The kind indexes the letters, so their order must follow the enum's. A failed result
            // with no text and detail "no" becomes "R||no|!".
            parsed.events.push_back(std::string(1, "TCRSEF"[event.kind]) + "|" + event.text.toStdString() + "|" +
                                    event.detail.toStdString() + (event.append ? "|+" : "") + (event.ok ? "" : "|!"));
        },
        parsed.session);
    for (size_t at = 0; at < output.size(); at += step)
        stream.feed(std::string_view(output).substr(at, step));
    // The last line of the sample has no newline, so its result and error are complete only after
    // finish(). Read the totals below it, not above.
    stream.finish();
    parsed.other = stream.otherOutput();
    parsed.sawJson = stream.sawJson();
    parsed.gotResult = stream.gotResult();
    parsed.error = stream.errorText().toStdString();
    return parsed;
}

TEST(CliStream, ReadsSplitAnywhereGiveTheSameEvents) {
    // Plain text and the JSON array both count as other output, the blank line as nothing. The
    // tool name loses its mcp__ardel__ prefix, and a null input gives an empty detail.
    const std::string output =
        "Loading\xC3\xA7\r\n"
        "{\"type\":\"system\",\"session_id\":\"s-\xC3\xBC\"}\r\n"
        "\r\n"
        "{\"type\":\"assistant\",\"message\":{\"content\":[{\"type\":\"text\",\"text\":"
        "\"G\xC3\xB6r\xC3\xBCnt\xC3\xBC\"},"
        "{\"type\":\"tool_use\",\"name\":\"mcp__ardel__split_clip\",\"input\":{\"at\":\"00:00:01:00\"}},"
        "{\"type\":\"tool_use\",\"name\":\"Bash\",\"input\":null}]}}\n"
        "[1, 2]\n"
        "{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"tool_result\",\"is_error\":true,\"content\":\"no\"}]}"
        "}\n"
        "{\"type\":\"result\",\"is_error\":true,\"result\":\"\",\"subtype\":\"error_during_execution\"}";
    const Parsed whole = parse(Claude, output, output.size());
    const std::vector<std::string> expected = {"T|G\xC3\xB6r\xC3\xBCnt\xC3\xBC|",
                                               "C|split_clip|{\"at\":\"00:00:01:00\"}", "C|Bash|", "R||no|!"};
    EXPECT_EQ(whole.events, expected);
    EXPECT_EQ(whole.session, "s-\xC3\xBC");
    EXPECT_EQ(whole.other, "Loading\xC3\xA7\n[1, 2]\n");
    EXPECT_TRUE(whole.sawJson && whole.gotResult);
    // The result text is empty, so the error falls back to the subtype.
    EXPECT_EQ(whole.error, "error_during_execution");
    for (const size_t step : {1, 2, 3, 7, 64}) {
        const Parsed pieces = parse(Claude, output, step);
        EXPECT_EQ(pieces.events, whole.events) << step;
        EXPECT_EQ(pieces.other, whole.other) << step;
        EXPECT_EQ(pieces.error, whole.error) << step;
    }
}

TEST(CliStream, ToolResultsAreCutOnACharacterBoundary) {
    std::string turkish = "a";
    for (int i = 0; i < 200; ++i)
        turkish += "\xC5\x9F";  // ş: byte 300 falls inside one
    const Parsed parsed =
        parse(Gemini, "{\"type\":\"tool_result\",\"status\":\"success\",\"output\":\"" + turkish + "\"}\n", 4096);
    ASSERT_EQ(parsed.events.size(), 1u);
    // Drops "R||", the kind letter and the empty text between its bars.
    const std::string detail = parsed.events[0].substr(3);
    // One "a" and 149 two-byte letters make 299 bytes; the three more are the ellipsis.
    EXPECT_EQ(detail.size(), 299u + 3u);
    EXPECT_TRUE(morvel::unicode::isValidUTF8(detail));
    EXPECT_TRUE(detail.ends_with("\xE2\x80\xA6"));
}

}  // namespace
}  // namespace ardel
