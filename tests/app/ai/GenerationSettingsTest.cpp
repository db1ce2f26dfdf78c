// The "generation" section of ai.json and its key in the credential store, the base URLs and
// the error texts of failed requests. Each test runs in a process of its own (CTest), with no
// session bus, so the credential store is the owner-only file beside the settings.
#include <sys/stat.h>

#include "app/ai/internal/GenRequests.h"
#include "tests/app/ai/GenTestSupport.h"

namespace ardel::gen {
namespace {

using morvel::JSON;
using morvel::String;
using morvel::Var;

using GenerationSettingsTest = test::GenerationTest;

// An absent field and an unreadable one differ: without the field the default holds (40, 4,
// 30000), while null or text reads as 0. Numbers outside the range move to its nearest end, and
// 12.9 loses its fraction. 4294967301 is 2^32 + 5, so cut to 32 bits it would become 5 and not the
// upper limit of 1000.
TEST(GenerationSettings, FromVarClampsLimitsAndReadsTextFields) {
    struct Case {
        const char* json;
        std::int32_t images, videos, speech;
    };
    // clang-format off
    const Case cases[] = {
        {R"({"maxImages":-5,"maxVideos":500,"maxSpeechCharacters":3000000})", 0, 200, 2000000},
        {R"({})", 40, 4, 30000},
        {R"({"maxImages":null,"maxVideos":"many","maxSpeechCharacters":12.9})", 0, 0, 12},
        {R"({"maxImages":4294967301})", 1000, 4, 30000},  // never wraps to a small count
    };
    // clang-format on
    for (const Case& c : cases) {
        const Settings s = Settings::fromVar(JSON::fromString(c.json));
        EXPECT_EQ(s.maxImages, c.images) << c.json;
        EXPECT_EQ(s.maxVideos, c.videos) << c.json;
        EXPECT_EQ(s.maxSpeechCharacters, c.speech) << c.json;
    }
    // The provider's name is matched with its case, and a name that does not match falls back to
    // OpenAI.
    EXPECT_EQ(Settings::fromVar(JSON::fromString(R"({"imageProvider":"Gemini"})")).imageProvider,
              ImageProvider::OpenAI);
    EXPECT_EQ(Settings::fromVar(JSON::fromString(R"({"imageProvider":"gemini"})")).imageProvider,
              ImageProvider::Gemini);
    // An empty model and a null language give way to their defaults, and a null key reads as
    // empty.
    const Settings s = Settings::fromVar(
        JSON::fromString(R"({"speechModel":"","language":null,"elevenKey":null,"voiceId":"v1","videoModel":"m"})"));
    EXPECT_EQ(s.speechModel, "eleven_v4");
    EXPECT_EQ(s.language, "tr");
    EXPECT_TRUE(s.elevenKey.isEmpty());
    EXPECT_EQ(s.voiceId, "v1");
    EXPECT_EQ(s.videoModel, "m");
    EXPECT_EQ(Settings::fromVar(Var("not an object")).maxImages, 40);
}

TEST(GenerationSettings, ToVarWritesEveryFieldButTheKeyInOrder) {
    Settings s;
    // Set only to show that it stays out of the text below.
    s.elevenKey = "secret";
    s.imageProvider = ImageProvider::Gemini;
    EXPECT_EQ(JSON::toString(s.toVar()),
              R"({"elevenBaseUrl":"","voiceId":"","speechModel":"eleven_v4","language":"tr","imageProvider":"gemini",)"
              R"("openaiImageModel":"gpt-image-2.6-flare","geminiImageModel":"gemini-nano-banana-3",)"
              R"("videoModel":"gemini-omni-1.2-flash","maxImages":40,"maxVideos":4,"maxSpeechCharacters":30000})");
    // The Vars are compared and not the Settings, because the key is lost on the way: neither side
    // holds it.
    EXPECT_EQ(Settings::fromVar(s.toVar()).toVar(), s.toVar());
}

TEST_F(GenerationSettingsTest, AnOldFileKeyMovesToTheStoreAndOtherSectionsStay) {
    const morvel::File file((folder / "ai.json").string());
    test::writeFile(folder / "ai.json", R"({"provider":"codex","providers":{"codex":{"mode":"apiKey"}},)"
                                        R"("generation":{"elevenKey":"old-key","maxImages":7}})");
    // The store has no key yet, so the one in the file is used.
    Settings loaded = Settings::load(file);
    EXPECT_EQ(loaded.elevenKey, "old-key");
    EXPECT_EQ(loaded.maxImages, 7);
    ASSERT_TRUE(loaded.save(file));
    const Var root = JSON::fromString(test::readFile(folder / "ai.json"));
    // Still provider, providers and generation: the section was replaced where it stood and
    // nothing was added beside it.
    EXPECT_EQ(root.getObject()->size(), 3u);
    EXPECT_EQ(root["provider"], "codex");  // the assistant's sections keep their place
    EXPECT_FALSE(root["generation"].hasProperty("elevenKey"));
    EXPECT_EQ(root["generation"]["maxImages"], 7);
    EXPECT_EQ(Settings::load(file).elevenKey, "old-key");  // from the store now
    struct stat status;
    // Looked at after the save, since the test wrote the file itself before. The save must leave
    // it readable and writable for its owner alone.
    ASSERT_EQ(::stat(file.getFullPathName().data(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // The assistant's file without a generation section gets one appended after its own.
    test::writeFile(folder / "ai.json", R"({"provider":"claude","instructions":"be brief"})");
    EXPECT_EQ(Settings::load(file).maxVideos, 4);
    // Default settings have an empty key, and saving them clears the old-key entry that the first
    // half of the test left in the store.
    ASSERT_TRUE(Settings().save(file));
    const Var appended = JSON::fromString(test::readFile(folder / "ai.json"));
    // Index 2 comes right after provider and instructions, which keep their order.
    EXPECT_EQ((*appended.getObject())[2].key, "generation");
    EXPECT_EQ(appended["instructions"], "be brief");
    EXPECT_TRUE(Settings::load(file).elevenKey.isEmpty());  // an empty key removed the entry
}

// The settings' own key comes first, then ELEVENLABS_API_KEY, which the fixture sets. A variable
// that holds empty text counts as no key.
TEST_F(GenerationSettingsTest, EffectiveKeyFallsBackToTheEnvironment) {
    Settings s;
    EXPECT_EQ(s.effectiveElevenKey(), test::kElevenCanary);
    env.set("ELEVENLABS_API_KEY", "");
    EXPECT_TRUE(s.effectiveElevenKey().isEmpty());
    s.elevenKey = "own";
    EXPECT_EQ(s.effectiveElevenKey(), "own");
}

// An empty address takes the default, which loses its trailing slash in the same way, so a path
// that begins with a slash can be joined without doubling it.
TEST(GenerationRequests, BaseDropsEveryTrailingSlash) {
    EXPECT_EQ(detail::base("http://h:1/v///", "https://d"), "http://h:1/v");
    EXPECT_EQ(detail::base("", "https://d/"), "https://d");
}

morvel::HttpResponse answer(int status, std::string body, std::string error = {}) {
    morvel::HttpResponse response;
    response.status = status;
    response.body = morvel::MemoryBlock(body.data(), body.size());
    response.error = String(std::move(error));
    return response;
}

TEST(GenerationRequests, ApiErrorFindsTheDetail) {
    struct Case {
        int status;
        std::string body;
        std::string expected;
    };
    // The two bytes of the letter are numbers 200 and 201, so a plain cut after 200 bytes would
    // leave half a character. The expected text gives up the whole letter and keeps the 199 x
    // before the ellipsis.
    const std::string longText = std::string(199, 'x') + "\xC3\xA9" + std::string(299, 'y');  // é across byte 200
    // An empty message gives way to the code, a list of details gives its first msg, and a detail
    // object gives its status. 401 and 403 share one wording, and 429 has its own.
    const Case cases[] = {
        {400, R"({"error":{"message":"","code":"bad_size"}})", "S: error 400: bad_size"},
        {400, R"({"error":"plain"})", "S: error 400: plain"},
        {422, R"({"detail":[{"msg":"field required"},{"msg":"second"}]})", "S: error 422: field required"},
        {401, R"({"detail":{"status":"invalid_api_key"}})", "S: the API key was rejected (401): invalid_api_key"},
        {403, R"({"detail":"no access"})", "S: the API key was rejected (403): no access"},
        {429, longText, "S: rate limit or quota reached: " + std::string(199, 'x') + "\xE2\x80\xA6"},
        {500, "", "S: error 500: "},
        {0, R"({"error":"ignored"})", "S: could not connect (refused)"},
    };
    // The error text refused is passed in every case, but it shows only for status 0, where the
    // body is ignored.
    for (const Case& c : cases)
        EXPECT_EQ(detail::apiError("S", answer(c.status, c.body, "refused")), c.expected) << c.body;
}

TEST(GenerationRequests, AClosedPortIsACouldNotConnect) {
    const auto response = detail::send("GET", morvel::Url("http://127.0.0.1:1/x"), {}, std::nullopt, 2000, nullptr);
    // Status 0 means that no HTTP answer came, and it is what makes apiError say could not
    // connect.
    EXPECT_EQ(response.status, 0);
    EXPECT_TRUE(detail::apiError("Gemini", response).startsWith("Gemini: could not connect ("));
}

}  // namespace
}  // namespace ardel::gen
