// render_frame and the frame renderer: sizes and formats as ImageMagick reads the decoded
// bytes, the MIME type against the magic bytes, and the pixels against a direct render.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/mcp/tools/internal/Frames.h"
#include "app/render/AnyCompositor.h"
#include "framework/core/Base64.h"
#include "framework/core/JSON.h"
#include "framework/imageformats/ImageFileFormat.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::mcp {
namespace {

using morvel::Var;

// Two views of the same decoded bytes: what identify printed, and the raw bytes whose first few
// magicType inspects. Checking both means a wrong MIME type cannot hide behind an image that
// merely opens.
struct Decoded {
    std::string identify;  // "FORMAT WIDTHxHEIGHT" as ImageMagick reads the file
    std::vector<std::uint8_t> bytes;
};

// The image item's Base64 decoded by Python (strictly), then identified by ImageMagick.
Decoded decodeImageItem(const Var& result) {
    // The process id keeps test processes that run at once out of each other's folder. Within one
    // process the calls share the name, so one call must finish before the next begins.
    const auto folder = std::filesystem::temp_directory_path() / ("ardel-mcp-frame-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto reply = folder / "result.json", image = folder / "image";
    ardel::test::writeFile(reply, morvel::JSON::toString(result).toStdString());
    // Only content[0] is read, so the image has to be the first item of the result. With
    // validate=True Python refuses characters outside the Base64 alphabet instead of skipping
    // them, and a refusal shows as a non-zero exit code.
    const auto python = ardel::test::runPython(
        "import json,base64,sys; r=json.load(open(sys.argv[1])); i=r['content'][0]; assert i['type']=='image'; "
        "open(sys.argv[2],'wb').write(base64.b64decode(i['data'],validate=True))",
        {reply.string(), image.string()});
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void. After a failed decode the function still goes on to identify.
    EXPECT_EQ(python.exitCode, 0) << python.output;
    Decoded decoded;
    const auto magick = ardel::test::run({"identify", "-format", "%m %wx%h", image.string()});
    EXPECT_EQ(magick.exitCode, 0) << magick.output;
    decoded.identify = magick.output;
    const std::string bytes = ardel::test::readFile(image);
    decoded.bytes.assign(bytes.begin(), bytes.end());
    std::filesystem::remove_all(folder);
    return decoded;
}

// Each size check comes before the indexing, so short input is not read past its end. Anything
// unrecognised gives "?", which equals no row's MIME type and so fails the comparison.
std::string magicType(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return "image/png";
    if (bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return "image/jpeg";
    return "?";
}

TEST(RenderFrame, SizesAndFormatsAsImageMagickReadsThem) {
    if (!ardel::test::haveProgram("identify"))
        GTEST_SKIP() << "ImageMagick's identify is missing (tools/setup.sh installs imagemagick)";
    const auto bench = test::makeToolBench();
    // A reference into the bench's own editor, so a size set through it is the size the next
    // render_frame call works with.
    Sequence& sequence = bench.editor->sequence;
    struct Row {
        int sequenceWidth, sequenceHeight;
        const char* args;
        const char* identify;
        const char* mime;
    };
    // Widths are held to 64 to 3840 (20 becomes 64, 10000 becomes 3840), and the string "1e400"
    // falls back to 960. The height follows the sequence's shape: 64 × 1080 / 1920 = 36. No
    // format, "jpeg" or "jpg" gives JPEG; the match is exact, so "gif", "JPEG" and an array all
    // give PNG.
    const Row rows[] = {
        {1920, 1080, R"({})", "JPEG 960x540", "image/jpeg"},
        {1920, 1080, R"({"width":20})", "JPEG 64x36", "image/jpeg"},
        {1920, 1080, R"({"width":10000,"format":"png"})", "PNG 3840x2160", "image/png"},
        {1920, 1080, R"({"width":"1e400","format":"jpg"})", "JPEG 960x540", "image/jpeg"},
        {1920, 1080, R"({"width":-5,"format":"gif"})", "PNG 64x36", "image/png"},
        {1920, 1080, R"({"format":"JPEG"})", "PNG 960x540", "image/png"},
        {1920, 1080, R"({"format":["jpeg"]})", "PNG 960x540", "image/png"},
        {16, 16, R"({"width":65})", "JPEG 65x65", "image/jpeg"},
        {3840, 16, R"({"width":64})", "JPEG 64x2", "image/jpeg"},
        // A tall frame fits within 3840 × 3840 instead of asking for gigabytes.
        {16, 8192, R"({"width":3840,"format":"png"})", "PNG 8x3840", "image/png"},
        {8192, 8192, R"({"width":3840})", "JPEG 3840x3840", "image/jpeg"},
        {16, 8191, R"({"width":64})", "JPEG 8x3840", "image/jpeg"},
    };
    for (const Row& row : rows) {
        sequence.width = row.sequenceWidth;
        sequence.height = row.sequenceHeight;
        const Var result = test::callTool(*bench.server, "render_frame", row.args);
        // Fatal, because the checks below index into content and expect an image there.
        ASSERT_FALSE(result["isError"].toBool()) << row.args << ": " << test::firstText(result);
        EXPECT_TRUE(result["structuredContent"].isNull());
        ASSERT_EQ(result["content"].size(), 2u);
        EXPECT_EQ(result["content"][0]["mimeType"].toString().toStdString(), row.mime) << row.args;
        const Decoded decoded = decodeImageItem(result);
        EXPECT_EQ(decoded.identify, row.identify) << row.sequenceWidth << "x" << row.sequenceHeight << " " << row.args;
        EXPECT_EQ(magicType(decoded.bytes), row.mime) << row.args;
    }
}

// Checks the size arithmetic alone, without rendering, so extreme sequence sizes cost no memory or
// time here.
TEST(RenderFrame, RenderSizeBounds) {
    // At 16x8192 a width of 64 would need a height of 32768, so the height stops at 3840 and the
    // width becomes 3840 × 16 / 8192 = 7.5, rounded to 8. At 3840x16 the height of about 0.27 is
    // raised to 2, and at 1x100000 the width of about 0.04 is raised to 1. A sequence width of -5
    // counts as 1: 3840 × 1 / 100 = 38.4, so 38.
    const std::tuple<int, int, int, int, int> rows[] = {
        // requested width, sequence width and height, expected width and height
        {960, 1920, 1080, 960, 540},
        {20, 1920, 1080, 64, 36},
        {10000, 1920, 1080, 3840, 2160},
        {64, 3840, 16, 64, 2},
        {64, 1, 1, 64, 64},
        {64, 0, 0, 64, 2},
        {64, -5, 100, 38, 3840},
        {64, 16, 8192, 8, 3840},
        {3840, 1, 100000, 1, 3840},
        {INT32_MIN, 1920, 1080, 64, 36},
        {INT32_MAX, 1920, 1080, 3840, 2160},
        {100, 3, 2, 100, 67},
    };
    for (const auto& [requested, w, h, expectedW, expectedH] : rows) {
        const RenderSize size = renderSize(requested, w, h);
        EXPECT_EQ(size.width, expectedW) << requested << " " << w << "x" << h;
        EXPECT_EQ(size.height, expectedH) << requested << " " << w << "x" << h;
    }
}

TEST(RenderFrame, PixelsEqualADirectRenderAndThePlayheadStays) {
    const auto bench = test::makeToolBench();
    Editor& editor = *bench.editor;
    // The first call below names no frame, so it must take this one, and it must leave the
    // playhead where it was.
    editor.playhead = 25;
    // PNG is lossless, which is what lets the pixels be compared for equality further down; JPEG
    // would differ from the direct render.
    const Var result = test::callTool(*bench.server, "render_frame", R"({"format":"png","width":480})");
    ASSERT_FALSE(result["isError"].toBool()) << test::firstText(result);
    EXPECT_EQ(editor.playhead, 25);
    // The sequence name contains quotes of its own, and they appear unescaped inside the quotes of
    // the message.
    EXPECT_EQ(test::firstText(result), "Frame 25 (00:00:00:25) of \"Ana kurgu \"final\"\", 480x270");

    const auto bytes = morvel::Base64::decode(result["content"][0]["data"].toString().toStringView());
    ASSERT_TRUE(bytes.has_value());
    const morvel::Result<morvel::Image> decoded = morvel::ImageFileFormat::load(*bytes);
    ASSERT_TRUE(decoded.succeeded()) << decoded.getError().toStdString();
    const morvel::Image& image = decoded.getValue();

    // The reference image comes from a compositor of the test's own, fed with the editor's media
    // pool and library. Frame, size and quality option have to match what the tool uses, or the
    // pixel count below reports the difference.
    AnyCompositor compositor(editor.mediaPool, false);
    compositor.setLibrary(editor.library());
    const morvel::Image direct =
        compositor.render(editor.sequence, 25, 480, 270, Compositor::Options(Compositor::Options::kHighQuality));
    ASSERT_EQ(image.getWidth(), direct.getWidth());
    ASSERT_EQ(image.getHeight(), direct.getHeight());
    // Two blank images would also be equal, so lit counts the reference pixels that are not black.
    // The mask drops alpha, so an opaque black pixel does not count.
    int differing = 0, lit = 0;
    for (int y = 0; y < direct.getHeight(); ++y)
        for (int x = 0; x < direct.getWidth(); ++x) {
            const auto a = image.getPixelAt(x, y).getARGB(), b = direct.getPixelAt(x, y).getARGB();
            differing += a != b;
            lit += (b & 0xFFFFFF) != 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 0) << "the fixture's frame 25 shows titles, shapes and a matte";

    const Var atTimecode =
        test::callTool(*bench.server, "render_frame", R"({"frame":"00:00:00:25","format":"png","width":480})");
    EXPECT_EQ(atTimecode["content"][0]["data"].toString(), result["content"][0]["data"].toString());
}

TEST(RenderFrame, FailuresAreToolErrors) {
    const auto bench = test::makeToolBench();
    // The refused value is quoted in the message, even a JSON boolean. A null message marks the
    // row where only the start of the text is checked, since how a number beyond double's range is
    // written out is not fixed here.
    const std::pair<const char*, const char*> rows[] = {
        {R"({"frame":"abc"})", "Invalid frame / timecode: abc"},
        {R"({"frame":true})", "Invalid frame / timecode: true"},
        {R"({"frame":1e400})", nullptr},
    };
    for (const auto& [args, message] : rows) {
        const Var result = test::callTool(*bench.server, "render_frame", args);
        EXPECT_TRUE(result["isError"].toBool()) << args;
        if (message != nullptr)
            EXPECT_EQ(test::firstText(result), message);
        else
            EXPECT_EQ(test::firstText(result).rfind("Invalid frame / timecode: ", 0), 0u) << test::firstText(result);
    }
    // A default-constructed image holds nothing to encode, and that must surface as a ToolError
    // rather than as empty bytes.
    EXPECT_THROW(encodeImage(morvel::Image(), "png"), ToolError);
    try {
        encodeImage(morvel::Image(), "jpeg");
    } catch (const ToolError& error) {
        EXPECT_STREQ(error.what(), "Could not encode the frame");
    }
}

}  // namespace
}  // namespace ardel::mcp
