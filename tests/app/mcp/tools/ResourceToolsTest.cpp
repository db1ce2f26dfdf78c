// The resources on the editing project as independent tools judge them: each JSON resource
// byte-equal to Python's indented json.dumps of its parsed value, and the frame resource's
// blob decoded by Python's base64, measured by ImageMagick and decoded by djpeg.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "tests/app/mcp/tools/EditingToolFixture.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp::test {
namespace {

class ResourceTools : public EditingToolTest {
protected:
    morvel::Var contents(const std::string& uri) {
        return rpc("resources/read", fmt::format(R"({{"uri":"{}"}})", uri))["result"]["contents"][size_t(0)];
    }
};

TEST_F(ResourceTools, JsonResourcesArePythonsIndentedDump) {
    editor->sequence.clip(kVoice)->name = "Voix ünïcode \"cité\"\tfin";
    call("add_marker", R"({"at":12,"name":"Başlangıç"})");
    call("add_caption", R"({"start":10,"end":40,"text":"Üç\nsatır"})");
    call("generate_ducking");  // keyframes with fractional values
    std::string input;
    for (const char* uri : {"ardel://project", "ardel://timeline", "ardel://media", "ardel://clip/3", "ardel://clip/4"})
        input += contents(uri)["text"].toString().toStdString() + '\0';
    const auto python = ardel::test::runPython(R"(
import json, sys
texts = sys.stdin.buffer.read().split(b'\0')[:-1]
for text in texts:
    mine = text.decode('utf-8')
    theirs = json.dumps(json.loads(mine), indent=2, ensure_ascii=False)
    if mine != theirs:
        print('differs:', mine[:200], '|', theirs[:200])
print('checked', len(texts))
)",
                                               {}, input);
    EXPECT_EQ(python.output, "checked 5\n");
}

TEST_F(ResourceTools, CurrentFrameIsAJpegThatDecodes) {
    if (!ardel::test::haveProgram("identify") || !ardel::test::haveProgram("djpeg"))
        GTEST_SKIP() << "needs ImageMagick and djpeg";
    call("set_playhead", R"({"frame":60})");
    const morvel::Var frame = contents("ardel://frame/current");
    EXPECT_EQ(frame["mimeType"].toString(), "image/jpeg");
    const std::filesystem::path file = scratch() / "current.jpg";
    const auto decoded = ardel::test::runPython(
        "import base64, sys\nopen(sys.argv[1], 'wb').write("
        "base64.b64decode(sys.stdin.read(), validate=True))",
        {file.string()}, frame["blob"].toString().toStdString());
    ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
    EXPECT_EQ(ardel::test::run({"identify", "-format", "%m %w %h", file.string()}).output, "JPEG 960 540");
    const auto djpeg =
        ardel::test::run({"djpeg", "-outfile", (scratch() / "current.ppm").string(), file.string()}, {}, true);
    EXPECT_EQ(djpeg.exitCode, 0);
    EXPECT_EQ(djpeg.output, "");  // no warning about corrupt data
    // The same bytes by frame number and by timecode.
    EXPECT_EQ(contents("ardel://frame/60")["blob"], frame["blob"]);
    EXPECT_EQ(contents("ardel://frame/00:00:02:10")["blob"], frame["blob"]);
}

}  // namespace
}  // namespace ardel::mcp::test
