// Pictures and videos against fake OpenAI and Gemini services on 127.0.0.1: the request
// bodies, the answers' shapes, the video fetched by its URI (with the key only on the
// service's own origin), the refunds, and the decoded bytes checked by djpeg and Python's zlib.
#include "app/ai/internal/GenRequests.h"
#include "tests/app/ai/GenTestSupport.h"

namespace ardel::gen {
namespace {

using morvel::JSON;
using morvel::String;
using morvel::Var;
using test::FakeProvider;

using MediaTest = test::GenerationTest;

// An answer that names a body and leaves out the status. The tests that use it count on the fake
// then answering with a success.
Var ok(Var body) {
    return Var::object({{"body", std::move(body)}});
}

// The picture goes where an OpenAI answer carries it, as Base64 text in data[0].b64_json.
Var openAiPicture(const std::string& png) {
    return ok(Var::object({{"data", Var::array({Var::object({{"b64_json", test::base64(png)}})})}}));
}

// Built from the iterator range, so zero bytes inside a picture or movie are kept and the string
// has the full length.
std::string bytesOf(const std::vector<std::uint8_t>& data) {
    return std::string(data.begin(), data.end());
}

// One scripted answer serves seven calls: six for the aspects and one for the transparent logo.
// The logo's bytes then go to a file, so that a separate decoder judges the PNG.
TEST_F(MediaTest, OpenAiSizesTransparencyAndAPngThatZlibInflates) {
    const std::string png = test::picture("png");
    FakeProvider fake(Var::array({openAiPicture(png)}));
    writeSettings("", fake.baseUrl(), "");
    // The aspect asked for and the size sent. 2:1 has no size of its own and goes out like 16:9,
    // as 1536x864.
    const char* aspects[][2] = {{"1:1", "1024x1024"}, {"4:3", "1536x1152"}, {"3:4", "1152x1536"},
                                {"9:16", "864x1536"}, {"16:9", "1536x864"}, {"2:1", "1536x864"}};
    for (const auto& [aspect, size] : aspects) {
        const auto picture = generateImage(settings(), assistant(), "a red fox", aspect, false, nullptr);
        ASSERT_TRUE(picture) << picture.getError().toStdString();
        // The last recorded request is the one this round has just made.
        EXPECT_EQ(fake.requests().back()["body"]["size"], size);
    }
    const auto picture = generateImage(settings(), assistant(), "logo", "1:1", true, nullptr);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture.getValue().mimeType, "image/png");
    const auto requests = fake.requests();
    EXPECT_EQ(requests.back()["path"], "/v1/images/generations");
    // Compared as one string, so the order of the fields counts too, and background must follow as
    // the last field when transparency is asked for.
    EXPECT_EQ(JSON::toString(requests.back()["body"]),
              R"({"model":"gpt-image-2.6-flare","prompt":"logo","n":1,"size":"1024x1024","output_format":"png",)"
              R"("background":"transparent"})");
    EXPECT_EQ(test::headerOf(requests.back(), "Authorization"), std::string("Bearer ") + test::kOpenAiCanary);
    test::expectKeyOnlyIn(requests, test::kOpenAiCanary, "Authorization");
    // Six aspects and one logo, one unit for each picture delivered.
    EXPECT_EQ(usage().images, 7);

    // Every chunk's CRC and the inflated rows, by Python's zlib.
    test::writeFile(folder / "out.png", bytesOf(picture.getValue().data));
    // The walk starts behind the 8-byte signature. A chunk is a 4-byte big-endian length n, a
    // 4-byte type, n bytes of data and a CRC over type and data, so the next one begins 12+n bytes
    // further on. A wrong CRC or a broken zlib stream raises an exception, which makes the exit
    // code nonzero; the printed length is not compared.
    const auto check = test::runPython(
        "import sys,zlib,struct;d=open(sys.argv[1],'rb').read();i=8;z=b''\n"
        "while i<len(d):\n n,=struct.unpack('>I',d[i:i+4]);t=d[i+4:i+8];c=d[i+8:i+8+n]\n"
        " assert zlib.crc32(t+c)==struct.unpack('>I',d[i+8+n:i+12+n])[0]\n z+=c if t==b'IDAT' else b'';i+=12+n\n"
        "print(len(zlib.decompress(z)))",
        {(folder / "out.png").string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

// The three answers are used in order: a picture under steps, behind a text item that must be
// passed over, then a picture under outputs, then an empty outputs list.
TEST_F(MediaTest, GeminiPicturesFromStepsOrOutputsKeepTheirType) {
    const std::string jpeg = test::picture("jpg");
    // This item names its type and the next one does not. The mimeType checks below tell them
    // apart: image/jpeg is taken over, and an item without a type counts as image/png.
    const Var jpegItem = Var::object({{"type", "image"}, {"mime_type", "image/jpeg"}, {"data", test::base64(jpeg)}});
    const Var pngItem = Var::object({{"type", "image"}, {"data", test::base64(test::picture("png"))}});
    FakeProvider fake(Var::array({
        ok(Var::object({{"steps", Var::array({Var::object(
                                      {{"content", Var::array({Var::object({{"type", "text"}}), jpegItem})}})})}})),
        ok(Var::object({{"outputs", Var::array({Var::object({{"content", Var::array({pngItem})}})})}})),
        ok(Var::object({{"outputs", Var::array()}})),
    }));
    writeSettings("", "", fake.baseUrl(), Var::object({{"imageProvider", "gemini"}}));
    // The request asks for image/png, yet the result must say image/jpeg, because the type named
    // in the answer wins over the type asked for.
    const auto first = generateImage(settings(), assistant(), "a cat", "9:16", true, nullptr);
    ASSERT_TRUE(first) << first.getError().toStdString();
    EXPECT_EQ(first.getValue().mimeType, "image/jpeg");
    test::writeFile(folder / "out.jpg", bytesOf(first.getValue().data));
    // djpeg reports data it cannot decode by a nonzero exit code.
    EXPECT_EQ(test::run({"djpeg", "-outfile", (folder / "out.ppm").string(), (folder / "out.jpg").string()}).exitCode,
              0);
    const auto second = generateImage(settings(), assistant(), "a cat", "1:1", false, nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(second.getValue().mimeType, "image/png");
    EXPECT_EQ(generateImage(settings(), assistant(), "a cat", "1:1", false, nullptr).getError(),
              "Gemini returned no image.");
    // Three calls were made, but the one that brought no image does not stay counted.
    EXPECT_EQ(usage().images, 2);
    const auto requests = fake.requests();
    EXPECT_EQ(requests[0]["path"], "/v1beta/interactions");
    EXPECT_EQ(JSON::toString(requests[0]["body"]),
              R"({"model":"gemini-nano-banana-3","input":"a cat","response_format":{"type":"image",)"
              R"("mime_type":"image/png","aspect_ratio":"9:16","background":"transparent"}})");
    test::expectKeyOnlyIn(requests, test::kGeminiCanary, "x-goog-api-key");
    EXPECT_EQ(test::headerOf(requests[0], "x-goog-api-key"), test::kGeminiCanary);
}

// Of the four calls only the first reaches the fake. The others are refused by the limit, the
// prompt check and the key check.
TEST_F(MediaTest, PictureRefusalsAndRefunds) {
    FakeProvider fake(Var::array({Var::object({{"status", 500}, {"body", Var::object({{"error", "down"}})}})}));
    writeSettings("", fake.baseUrl(), "", Var::object({{"maxImages", 1}}));
    EXPECT_EQ(generateImage(settings(), assistant(), "x", "1:1", false, nullptr).getError(), "OpenAI: error 500: down");
    // The failed call does not use up the limit of 1.
    EXPECT_EQ(usage().images, 0);
    writeSettings("", fake.baseUrl(), "", Var::object({{"maxImages", 0}}));
    EXPECT_EQ(generateImage(settings(), assistant(), "x", "1:1", false, nullptr).getError(),
              "Image limit reached (0 this session). Raise it in AI Settings > Generation.");
    // The limit in the file is still 0, so this answer also shows that the prompt is checked
    // before the limit.
    EXPECT_EQ(generateImage(settings(), assistant(), "", "1:1", false, nullptr).getError(), "The prompt is empty.");
    env.set("OPENAI_API_KEY", nullptr);
    // Written anew without maxImages, so the default limit applies and the missing key is the one
    // reason left to refuse.
    writeSettings("", fake.baseUrl(), "");
    EXPECT_EQ(generateImage(settings(), assistant(), "x", "1:1", false, nullptr).getError(),
              "OpenAI API key is missing: image generation uses the assistant's OpenAI key (AI Settings).");
    EXPECT_EQ(fake.requests().size(), 1u);
}

// Puts the item at steps[0].content[0], the first place findContent looks in.
Var videoAnswer(Var item) {
    return ok(Var::object({{"steps", Var::array({Var::object({{"content", Var::array({std::move(item)})}})})}}));
}

TEST_F(MediaTest, VideoDurationsAspectsAndTheStartPicture) {
    FakeProvider fake(Var::array({videoAnswer(Var::object({{"type", "video"}, {"data", test::base64("MP4BYTES")}}))}));
    writeSettings("", "", fake.baseUrl());
    // Seconds asked for and seconds sent: 1 is raised to 3, 20 is lowered to 15, and 8 goes
    // through unchanged.
    const int seconds[][2] = {{1, 3}, {8, 8}, {20, 15}};
    for (const auto& [asked, sent] : seconds) {
        // The start picture is empty, so the image/png argument must leave no trace: the body
        // checked below has a plain string as its input.
        const auto video = generateVideo(settings(), assistant(), "waves", "1:1", asked, {}, "image/png", nullptr);
        ASSERT_TRUE(video) << video.getError().toStdString();
        EXPECT_EQ(bytesOf(video.getValue().data), "MP4BYTES");
        EXPECT_EQ(fake.requests().back()["body"]["response_format"]["duration"], fmt::format("{}s", sent));
    }
    // Four bytes are one more than a full Base64 group, so the expected text ends in padding: FF
    // D8 FF gives /9j/ and the single 00 gives AA==.
    const std::vector<std::uint8_t> start = {0xFF, 0xD8, 0xFF, 0x00};
    ASSERT_TRUE(generateVideo(settings(), assistant(), "waves", "9:16", 5, start, "image/jpeg", nullptr));
    const auto requests = fake.requests();
    // The aspect asked for was 1:1, which goes out as 16:9, while the 9:16 of the fourth request
    // is kept.
    EXPECT_EQ(JSON::toString(requests[0]["body"]),
              R"({"model":"gemini-omni-1.2-flash","input":"waves","response_format":{"type":"video",)"
              R"("aspect_ratio":"16:9","resolution":"1080p","duration":"3s"}})");
    // With a start picture the input turns from a string into a list: the text first, then the
    // picture with the type the caller gave.
    EXPECT_EQ(JSON::toString(requests[3]["body"]["input"]),
              R"([{"type":"text","text":"waves"},{"type":"image","mime_type":"image/jpeg","data":"/9j/AA=="}])");
    EXPECT_EQ(requests[3]["body"]["response_format"]["aspect_ratio"], "9:16");
    EXPECT_EQ(usage().videos, 4);
}

// Two fakes run side by side on one address with ports of their own, so the file's URI lies
// outside the service's origin and its fetch must carry no key.
TEST_F(MediaTest, AVideoUriIsFetchedWithTheKeyOnlyOnTheServicesOwnOrigin) {
    FakeProvider files(Var::array({Var::object({{"body", "MOVIE"}, {"raw", true}}),
                                   Var::object({{"status", 404}, {"body", "gone"}, {"raw", true}})}));
    const std::string elsewhere = files.baseUrl() + "/files/v1.mp4";
    // An empty data field must count as no data, or the first video would come back without bytes
    // instead of being fetched. The second item has no data field at all.
    FakeProvider service(Var::array({
        videoAnswer(Var::object({{"type", "video"}, {"data", ""}, {"uri", elsewhere}, {"mime_type", "video/webm"}})),
        videoAnswer(Var::object({{"type", "video"}, {"uri", elsewhere}})),
    }));
    writeSettings("", "", service.baseUrl());
    const auto video = generateVideo(settings(), assistant(), "rain", "16:9", 8, {}, "image/png", nullptr);
    ASSERT_TRUE(video) << video.getError().toStdString();
    EXPECT_EQ(bytesOf(video.getValue().data), "MOVIE");
    // The type reported is the one named beside the URI in the service's answer.
    EXPECT_EQ(video.getValue().mimeType, "video/webm");
    // A failed fetch gives the unit back.
    EXPECT_EQ(generateVideo(settings(), assistant(), "rain", "16:9", 8, {}, "image/png", nullptr).getError(),
              "Gemini returned no video.");
    EXPECT_EQ(usage().videos, 1);
    const auto fetched = files.requests();
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(fetched[0]["method"], "GET");
    EXPECT_EQ(fetched[0]["path"], "/files/v1.mp4");
    EXPECT_TRUE(test::headerOf(fetched[0], "x-goog-api-key").empty());
    // No header is expected under the name none, so no real header is exempt and the key may
    // appear nowhere in these requests.
    test::expectKeyOnlyIn(fetched, test::kGeminiCanary, "none");
}

TEST(VideoUri, TheKeyGoesOnlyToTheServicesOwnOrigin) {
    const morvel::Url service("https://generativelanguage.example.com");
    // Scheme, host and port must agree; path and query play no part. Port 443 is the default of
    // https and so the same origin as no port, while 8443 or plain http is another. The host must
    // match as a whole: the one ending in evil.net merely begins with the service's name. A
    // relative path has no host to compare.
    const std::pair<const char*, bool> cases[] = {
        {"https://generativelanguage.example.com/v1beta/files/x:download?alt=media", true},
        {"https://generativelanguage.example.com:443/f", true},
        {"http://generativelanguage.example.com/f", false},
        {"https://generativelanguage.example.com:8443/f", false},
        {"https://storage.example.net/f", false},
        {"https://generativelanguage.example.com.evil.net/f", false},
        {"/relative/path", false},
    };
    for (const auto& [uri, key] : cases)
        EXPECT_EQ(detail::keyMayGoTo(morvel::Url(uri), service), key) << uri;
}

TEST_F(MediaTest, VideoRefusals) {
    FakeProvider fake(Var::array(
        {Var::object({{"status", 403}, {"body", Var::object({{"error", Var::object({{"message", "denied"}})}})}})}));
    writeSettings("", "", fake.baseUrl(), Var::object({{"maxVideos", 1}}));
    EXPECT_EQ(generateVideo(settings(), assistant(), "x", "16:9", 8, {}, "image/png", nullptr).getError(),
              "Gemini: the API key was rejected (403): denied");
    EXPECT_EQ(usage().videos, 0);
    // Takes the one allowed unit without a request; a false result means it was granted. That
    // works only because the rejected call above no longer counts.
    ASSERT_FALSE(detail::reserve(detail::Counter::videos, 1, 1));
    EXPECT_EQ(generateVideo(settings(), assistant(), "x", "16:9", 8, {}, "image/png", nullptr).getError(),
              "Video limit reached (1 this session). Raise it in AI Settings > Generation.");
    // The counter is still full, so an answer about the key shows that the key is checked before
    // the limit.
    env.set("GEMINI_API_KEY", nullptr);
    EXPECT_EQ(generateVideo(settings(), assistant(), "x", "16:9", 8, {}, "image/png", nullptr).getError(),
              "Gemini API key is missing: video generation uses the assistant's Gemini key (AI Settings).");
    EXPECT_EQ(fake.requests().size(), 1u);
}

TEST(FindContent, WalksStepsThenOutputs) {
    // The second step's content is a string and must be skipped without ending the search. Both
    // lists hold a video and steps come first, so n is 1; the only image is found in outputs.
    const Var response = JSON::fromString(
        R"({"steps":[{"content":[{"type":"text"}]},{"content":"bad"},{"content":[{"type":"video","n":1}]}],)"
        R"("outputs":[{"content":[{"type":"video","n":2},{"type":"image","n":3}]}]})");
    EXPECT_EQ(findContent(response, "video")["n"], 1);
    EXPECT_EQ(findContent(response, "image")["n"], 3);
    // A type that does not occur and a response that is no object both give null.
    EXPECT_TRUE(findContent(response, "audio").isNull());
    EXPECT_TRUE(findContent(Var("x"), "video").isNull());
}

}  // namespace
}  // namespace ardel::gen
