// The "ardel://" resources, the templates and the prompts, through Server::handle as a client
// reaches them.
#include <gtest/gtest.h>

#include <string>

#include "app/mcp/tools/internal/Frames.h"
#include "app/mcp/tools/internal/Views.h"
#include "framework/core/Base64.h"
#include "framework/core/JSON.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"

namespace ardel::mcp {
namespace {

using morvel::Var;

// Joins one property of each list entry with spaces, so a single string comparison checks the
// values, their number and their order.
std::string names(const Var& list, std::string_view key) {
    std::string joined;
    for (size_t i = 0; i < list.size(); ++i)
        joined += (i ? " " : "") + list[i][key].toString().toStdString();
    return joined;
}

// The URI is pasted into the JSON as it is, so it must not contain quotes, backslashes or control
// characters.
Var readResource(const Server& server, const std::string& uri) {
    return test::request(server, "resources/read", R"({"uri":")" + uri + R"("})");
}

// Uses the project's own JSON writer, so a comparison with its result is byte for byte and covers
// key order and whitespace as well as values.
std::string indented(const Var& value) {
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    return morvel::JSON::toString(value, options).toStdString();
}

// The lists do not depend on project content, so the bench without the fixture project is enough.
// Order matters: the later checks pick entries by index.
TEST(ToolResources, ListsInPublishedOrder) {
    const auto bench = test::makeToolBench(false);
    const Var resources = test::request(*bench.server, "resources/list")["result"]["resources"];
    EXPECT_EQ(names(resources, "uri"), "ardel://project ardel://timeline ardel://media ardel://frame/current");
    EXPECT_EQ(names(resources, "name"), "project timeline media current-frame");
    EXPECT_EQ(names(resources, "mimeType"), "application/json application/json application/json image/jpeg");
    EXPECT_EQ(resources[3]["title"].toString().toStdString(), "Program monitor frame");
    EXPECT_EQ(resources[1]["description"].toString().toStdString(),
              "The active sequence's tracks, clips (with effects), markers and captions");
    const Var templates = test::request(*bench.server, "resources/templates/list")["result"]["resourceTemplates"];
    EXPECT_EQ(names(templates, "uriTemplate"), "ardel://clip/{id} ardel://frame/{frame}");
    EXPECT_EQ(names(templates, "name"), "clip frame");
    EXPECT_EQ(templates[1]["description"].toString().toStdString(),
              "A rendered frame of the active sequence (JPEG, 960 px wide)");
    const Var prompts = test::request(*bench.server, "prompts/list")["result"]["prompts"];
    EXPECT_EQ(names(prompts, "name"), "rough_cut add_titles review_edit");
    // Comparing the compact JSON fixes the key order and the required flags too. The middle piece
    // uses the delimiter j because its text contains a closing parenthesis followed by a quote,
    // which would end a plain raw string.
    EXPECT_EQ(morvel::JSON::toString(prompts[1]["arguments"]).toStdString(),
              R"([{"name":"title","description":"Main title text","required":true},)"
              R"j({"name":"names","description":"Comma separated names for lower thirds (optional)",)j"
              R"("required":false}])");
    EXPECT_EQ(prompts[2]["arguments"].size(), 0u);
}

// The expected values come from the view functions themselves, so this checks that each URI
// reaches the right view and is written indented, not what the views contain.
TEST(ToolResources, JsonResourcesAreTheViewsIndented) {
    const auto bench = test::makeToolBench();
    // The views are built before any resource is read, so a read that altered the project would
    // show as a difference in a later row. The last URI has a space before its digits and letters
    // after them, and still means clip 12.
    const std::pair<const char*, Var> rows[] = {
        {"ardel://project", projectVar(*bench.editor)},
        {"ardel://timeline", timelineVar(*bench.editor, true)},
        {"ardel://media", mediaListVar(*bench.editor)},
        {"ardel://clip/7", clipVar(bench.editor->sequence, *bench.editor->sequence.clip(7), true)},
        {"ardel://clip/ 12abc", clipVar(bench.editor->sequence, *bench.editor->sequence.clip(12), true)},
    };
    for (const auto& [uri, view] : rows) {
        const Var contents = readResource(*bench.server, uri)["result"]["contents"];
        ASSERT_EQ(contents.size(), 1u) << uri;
        // The URI comes back exactly as asked for, including the odd spelling of the last row, not
        // in a tidied form.
        EXPECT_EQ(contents[0]["uri"].toString().toStdString(), uri);
        EXPECT_EQ(contents[0]["mimeType"].toString().toStdString(), "application/json");
        // A resource's contents carry either text or a blob; the frame test checks the opposite
        // case.
        EXPECT_FALSE(contents[0].hasProperty("blob"));
        EXPECT_EQ(contents[0]["text"].toString().toStdString(), indented(view)) << uri;
    }
    // Non-ASCII names are written as they are, in the timeline's own key order.
    const std::string timeline =
        readResource(*bench.server, "ardel://timeline")["result"]["contents"][0]["text"].toString().toStdString();
    // The letters outside ASCII stand as plain UTF-8, while the line break in the clip's name must
    // be escaped. The doubled backslash in this literal matches a backslash followed by n in the
    // JSON.
    EXPECT_NE(timeline.find("\"name\": \"Çekim 1\\nikinci satır\""), std::string::npos);
    EXPECT_LT(timeline.find("\"sequence\""), timeline.find("\"tracks\""));
    // An alphabetical writer would put captions before markers, so this pair shows that the view's
    // own key order is kept.
    EXPECT_LT(timeline.find("\"markers\""), timeline.find("\"captions\""));
}

TEST(ToolResources, ClipTemplateReadsLeadingDigitsAndRefusesUnknownClips) {
    const auto bench = test::makeToolBench();
    const auto text = [&](const std::string& uri) {
        return readResource(*bench.server, uri)["result"]["contents"][0]["text"].toString().toStdString();
    };
    EXPECT_EQ(text("ardel://clip/12abc"), text("ardel://clip/12"));
    EXPECT_EQ(text("ardel://clip/+12"), text("ardel://clip/12"));
    // 4294967303 is 2^32 + 7, which would turn into the existing clip 7 if the number were cut to
    // 32 bits. Likewise -7 must not lose its sign, and the last number does not fit in 64 bits.
    for (const char* uri : {"ardel://clip/abc", "ardel://clip/99", "ardel://clip/-7", "ardel://clip/4294967303",
                            "ardel://clip/99999999999999999999"}) {
        // The server is called directly here so that the whole reply can be compared, including
        // the echoed id and the error code. Each URI gets a session of its own, so no state
        // carries over from the one before.
        Session session;
        const std::string reply =
            bench.server
                ->handle(R"({"jsonrpc":"2.0","id":3,"method":"resources/read","params":{"uri":")" + std::string(uri) +
                             R"("}})",
                         session)
                .toStdString();
        EXPECT_EQ(reply, R"({"jsonrpc":"2.0","id":3,"error":{"code":-32002,"message":"No such clip"}})") << uri;
    }
    // With no media the array is still present, and the indented writer keeps it as [] on one
    // line.
    const auto empty = test::makeToolBench(false);
    EXPECT_EQ(readResource(*empty.server, "ardel://media")["result"]["contents"][0]["text"].toString().toStdString(),
              "{\n  \"media\": []\n}");
}

// Expected bytes are rendered and encoded afresh for each comparison, so equality relies on the
// same frame giving the same JPEG bytes every time.
TEST(ToolResources, FrameResourcesAreJpegBlobsOfTheRightFrame) {
    const auto bench = test::makeToolBench();
    Editor& editor = *bench.editor;
    // At 25 frames per second the timecode 00:00:01:00 is frame 25, and the packed number 150 is 1
    // × 25 + 50 = 75.
    editor.sequence.fps = 25.0;
    editor.playhead = 40;
    const auto blob = [&](const std::string& uri) {
        const Var contents = readResource(*bench.server, uri)["result"]["contents"];
        EXPECT_EQ(contents.size(), 1u) << uri;
        EXPECT_EQ(contents[0]["mimeType"].toString().toStdString(), "image/jpeg") << uri;
        EXPECT_FALSE(contents[0].hasProperty("text")) << uri;
        const auto bytes = morvel::Base64::decode(contents[0]["blob"].toString().toStringView());
        EXPECT_TRUE(bytes.has_value()) << uri;
        // An undecodable blob has already been recorded as a failure; the empty vector lets the
        // test go on without reading an empty optional.
        return bytes.value_or(std::vector<std::uint8_t>{});
    };
    // Width 960 and "jpeg" have to be the same as the resource uses, or every comparison below
    // fails.
    const auto frame = [&](std::int64_t number) { return encodeImage(renderFrame(editor, number, 960), "jpeg"); };
    const std::vector<std::uint8_t> current = blob("ardel://frame/current");
    // Fatal, since the next two lines index into the bytes.
    ASSERT_GT(current.size(), 3u);
    EXPECT_EQ(current[0], 0xFF);
    EXPECT_EQ(current[1], 0xD8);
    EXPECT_EQ(current, frame(40));
    // Reading a frame, the current one included, must not move the playhead.
    EXPECT_EQ(editor.playhead, 40);
    EXPECT_EQ(blob("ardel://frame/00:00:01:00"), frame(25));
    EXPECT_EQ(blob("ardel://frame/150"), frame(75));  // packed: 1 second 50 frames
    // Unlike the render_frame tool, which refuses "abc" as a frame, the resource answers
    // unreadable text with frame 0. A number too large for 64 bits ends there too.
    EXPECT_EQ(blob("ardel://frame/xyz"), frame(0));
    EXPECT_EQ(blob("ardel://frame/99999999999999999999"), frame(0));
    const morvel::Result<morvel::Image> image = morvel::ImageFileFormat::load(current);
    ASSERT_TRUE(image.succeeded());
    EXPECT_EQ(image.getValue().getWidth(), 960);
    EXPECT_EQ(image.getValue().getHeight(), 540);
}

TEST(ToolResources, PromptTextsAreExact) {
    const auto bench = test::makeToolBench(false);
    // Takes the text of the first message only. The params go in as written, so each call shows
    // exactly which arguments the client sent.
    const auto prompt = [&](const char* params) {
        const Var reply = test::request(*bench.server, "prompts/get", params);
        return reply["result"]["messages"][0]["content"]["text"].toString().toStdString();
    };
    // The JSON escapes are decoded before the brief enters the prompt: it arrives with real
    // quotes, a real line break and a single backslash, and <b> is not turned into HTML entities.
    EXPECT_EQ(prompt(R"({"name":"rough_cut","arguments":{"brief":"A 30 s \"teaser\"\n\\ <b>"}})"),
              "Make a rough cut in Ardel. Brief: A 30 s \"teaser\"\n\\ <b>\n\nFirst call get_project and list_media. "
              "Place the clips with add_clip in story order on V1/A1, trim them with trim_clip to the useful parts, "
              "check the result with render_frame at a few points, then report the timeline (get_timeline).");
    // Shared by the three add_titles cases, which differ only in what follows this sentence.
    const std::string titleSentence =
        "In Ardel, add a title \"Yaz\" at the start of the active sequence (add_title, centred, 3 seconds, "
        "fade_in_out with apply_animation_preset).";
    EXPECT_EQ(prompt(R"({"name":"add_titles","arguments":{"title":"Yaz"}})"),
              titleSentence + " Verify with render_frame.");
    // An empty names argument counts as none, so the lower thirds sentence is left out just as
    // when the argument is missing.
    EXPECT_EQ(prompt(R"({"name":"add_titles","arguments":{"title":"Yaz","names":""}})"),
              titleSentence + " Verify with render_frame.");
    // With names given, the extra sentence goes between the title and the closing request to
    // verify. The unknown argument "extra" leaves no trace in the text.
    EXPECT_EQ(prompt(R"({"name":"add_titles","arguments":{"title":"Yaz","names":"Ada, Can","extra":"x"}})"),
              titleSentence +
                  " Then add lower thirds for: Ada, Can - a semi-transparent rounded rectangle (add_shape) with the "
                  "name on top (add_title, left aligned) in the lower left, spread over the sequence where those "
                  "people appear. Verify with render_frame.");
    const std::string review =
        "Review the active Ardel sequence: call get_timeline, render a frame from each clip with render_frame, and "
        "list concrete improvements (pacing, jump cuts, missing transitions, audio levels, titles). Do not change "
        "anything.";
    EXPECT_EQ(prompt(R"({"name":"review_edit"})"), review);
    // Arguments that belong to the other prompts are ignored rather than refused.
    EXPECT_EQ(prompt(R"({"name":"review_edit","arguments":{"brief":"ignored","title":"x"}})"), review);
    // Without its brief, rough_cut answers with a protocol error instead of a prompt with a gap in
    // it.
    const Var missing = test::request(*bench.server, "prompts/get", R"({"name":"rough_cut"})");
    EXPECT_TRUE(missing.hasProperty("error"));
}

}  // namespace
}  // namespace ardel::mcp
