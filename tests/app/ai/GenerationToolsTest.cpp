// The four generation tools on a headless editor against fake services: the saved and
// imported media with their sidecars (judged by ffprobe and Python's json), the captions, the
// aspect taken from the sequence, the limits under parallel background calls, the teardown
// cancel, and the message-thread step that is never read after its caller stopped waiting.
#include <thread>

#include "app/ai/GenerationTools.h"
#include "app/ai/internal/GenMessageThread.h"
#include "app/editor/Editor.h"
#include "app/mcp/protocol/CallCancel.h"
#include "tests/app/ai/GenTestSupport.h"
#include "tests/app/mcp/tools/ToolTestSupport.h"

namespace ardel::gen {
namespace {

using morvel::JSON;
using morvel::String;
using morvel::Var;
using test::FakeProvider;

// Runs each tool call through a server and its headless editor, with the generation settings
// pointing at a fake service. The first three arguments of writeSettings are the base URLs for
// speech, pictures and video, in that order. Results are read back from the JSON answer, while the
// sequence is set on the editor directly.
class ToolsTest : public test::GenerationTest {
protected:
    // The base fixture goes first, and the tools are installed before the bench is built. The
    // listing test keeps the same order when it installs them a second time.
    void SetUp() override {
        GenerationTest::SetUp();
        installGenerationTools();
        bench = mcp::test::makeToolBench(false);
    }

    // The arguments go in as JSON text. The string behind the view is a temporary that lives until
    // the whole call expression ends, so the view is valid for the length of callTool but not
    // after it.
    Var call(std::string_view name, const Var& arguments) {
        return mcp::test::callTool(*bench.server, name, JSON::toString(arguments).toStringView());
    }
    static bool failed(const Var& result) { return result["isError"].toBool(); }
    static std::string text(const Var& result) { return mcp::test::firstText(result); }

    // Leaves no undo step, so the last history name a test reads was put there by the tool.
    // Captions are replaced as a whole: leaving the argument out clears them.
    void setSequence(int width, int height, double fps = 25.0, std::vector<Caption> captions = {}) {
        bench.editor->modifyWithoutUndo([&](Sequence& s) {
            s.width = width;
            s.height = height;
            s.fps = fps;
            s.captions = captions;
        });
    }

    std::filesystem::path generated() const { return folder / "generated"; }

    mcp::test::ToolBench bench;
};

Var speechAnswer() {
    // "Hello world." from 0.0 to 1.2 s, then " How are you?" to 2.5 s.
    const std::string spoken = "Hello world. How are you?";
    // Three parallel arrays with one entry per character, each lasting 0.1 s. The first sentence
    // has 12 characters and ends at 1.2; the space at index 12 takes 1.2 to 1.3, so "How" starts
    // at 1.3 and the 25th character ends at 2.5. The text must stay ASCII, since substr cuts
    // bytes.
    Var chars = Var::array(), starts = Var::array(), ends = Var::array();
    for (std::size_t i = 0; i < spoken.size(); ++i) {
        chars.append(spoken.substr(i, 1));
        starts.append(double(i) / 10);
        ends.append(double(i + 1) / 10);
    }
    return Var::object({{"body", Var::object({{"audio_base64", test::base64(test::speechMp3())},
                                              {"alignment", Var::object({{"characters", chars},
                                                                         {"character_start_times_seconds", starts},
                                                                         {"character_end_times_seconds", ends}})}})}});
}

TEST_F(ToolsTest, TheFourAreListedInCatalogueOrderAsBackgroundTools) {
    const Var list = mcp::test::request(*bench.server, "tools/list")["result"]["tools"];
    const std::set<std::string> generation = {"list_voices", "generate_speech", "generate_image", "generate_video"};
    std::vector<std::string> names;
    std::size_t voicesAt = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string name = list[i]["name"].toString().toStdString();
        if (name == "list_voices")
            voicesAt = i;
        // Tools outside the set are skipped, but the order of the listing is kept.
        if (generation.count(name) != 0)
            names.push_back(name);
    }
    // Comparing the whole vector catches a missing tool, a doubled one and a changed order at
    // once.
    EXPECT_EQ(names, (std::vector<std::string>{"list_voices", "generate_speech", "generate_image", "generate_video"}));
    for (const auto& name : names) {
        // The doubled braces are fmt escapes for single ones; only the {} inside "name" is filled
        // in.
        EXPECT_TRUE(bench.server->isBackgroundCall(JSON::fromString(
            fmt::format(R"({{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{{"name":"{}"}}}})", name))))
            << name;
    }
    const Var voices = list[voicesAt]["annotations"];
    EXPECT_TRUE(voices["readOnlyHint"].toBool());
    EXPECT_FALSE(voices["idempotentHint"].toBool());
    installGenerationTools();  // again: still one of each
    // A second bench is built after the repeated install, so its listing reflects both installs.
    const auto again = mcp::test::makeToolBench(false);
    const Var relisted = mcp::test::request(*again.server, "tools/list")["result"]["tools"];
    int videos = 0;
    for (std::size_t i = 0; i < relisted.size(); ++i)
        videos += relisted[i]["name"] == "generate_video" ? 1 : 0;
    EXPECT_EQ(videos, 1);
}

TEST_F(ToolsTest, SpeechIsSavedImportedAndCaptioned) {
    FakeProvider fake(Var::array({speechAnswer()}));
    writeSettings(fake.baseUrl(), "", "", Var::object({{"voiceId", "v1"}, {"language", "en"}}));
    // At 25 fps the speech put at frame 100 fills frames 100 to 163. The first two captions here
    // reach into that span and must go; the one from 200 lies behind it and must stay.
    setSequence(1920, 1080, 25.0, {{90, 105, "overlapped"}, {140, 150, "overlapped too"}, {200, 210, "kept"}});
    const Var result =
        call("generate_speech", Var::object({{"text", "Hello world. How are you?"}, {"captions_at", 100}}));
    ASSERT_FALSE(failed(result)) << text(result);
    const Var& answer = result["structuredContent"];
    std::vector<String> keys;
    // Collects the keys in the order the object holds them, so the order of the answer's fields is
    // checked as well as their names.
    for (const auto& pair : *answer.getObject())
        keys.push_back(pair.key);
    EXPECT_EQ(keys, (std::vector<String>{"media", "duration_seconds", "duration_frames", "segments", "characters",
                                         "captions_added"}));
    EXPECT_DOUBLE_EQ(answer["duration_seconds"].toDouble(), 2.5);
    // 2.5 s at 25 fps is 62.5 frames, which rounds up to 63.
    EXPECT_EQ(answer["duration_frames"], 63);
    EXPECT_EQ(answer["characters"], 25);
    EXPECT_EQ(answer["captions_added"], 2);
    // Compared as text, which also fixes the key order and the number format. The space between
    // the sentences belongs to neither segment: the second starts at 1.3, not 1.2.
    EXPECT_EQ(JSON::toString(answer["segments"]),
              R"([{"start":0.0,"end":1.2,"text":"Hello world."},{"start":1.3,"end":2.5,"text":"How are you?"}])");
    // Segment times become frames from captions_at: 1.2 s is 30 frames, so 100 to 130; 1.3 s is
    // 32.5, rounded to 33, so 133; 2.5 s is 62.5, rounded to 63, so 163.
    const std::vector<Caption> expected = {{100, 130, "Hello world."}, {133, 163, "How are you?"}, {200, 210, "kept"}};
    EXPECT_EQ(bench.editor->sequence.captions, expected);
    // The captions arrive as a named step in the history, unlike the changes made by setSequence.
    EXPECT_EQ(bench.editor->historyNames().back(), "Add Captions");

    const auto media = bench.editor->mediaPool.info(std::int32_t(answer["media"]["id"].toInt64()));
    ASSERT_TRUE(media);
    // The file is named after the text: the full stop and space together give one dash, and the
    // closing question mark leaves none.
    EXPECT_EQ(std::filesystem::path(media->path.toStdString()), generated() / "Hello-world-How-are-you.mp3");
    const auto probe = test::run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,sample_rate,bit_rate",
                                  "-of", "csv=p=0", media->path.toStdString()});
    EXPECT_EQ(probe.output, "mp3,44100,128000\n");
    // The hook hands back each object as a list of pairs, so the keys print in file order; dict(p)
    // is only for looking up values. If the assert on the date fails, the expected line is never
    // printed and the comparison below fails.
    const auto sidecar = test::runPython(
        "import sys,json,re;p=json.load(open(sys.argv[1]),object_pairs_hook=lambda p:p);d=dict(p)\n"
        "assert re.fullmatch(r'\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d',d['created'])\n"
        "print(','.join(k for k,v in p),d['voice_id'],d['language'],d['provider'])",
        {media->path.toStdString() + ".json"});
    // The call named neither voice nor language, so v1 and en come from the settings.
    EXPECT_EQ(sidecar.output, "kind,text,provider,model,voice_id,language,created v1 en elevenlabs\n");
    test::expectKeyOnlyIn(fake.requests(), test::kElevenCanary, "xi-api-key");
    // Saved before the search for the key, so that the project file exists by then. An empty
    // string from saveProject means there was no error.
    EXPECT_TRUE(bench.editor->saveProject(String((folder / "project.ardel").string())).isEmpty());
    EXPECT_TRUE(std::filesystem::exists(folder / "project.ardel"));
    expectNoKeyInFiles();
}

TEST_F(ToolsTest, PicturesTakeTheirAspectFromTheSequenceAndTheirExtensionFromTheType) {
    const std::string png = test::picture("png");
    // One scripted reply has to serve all three calls of the loop.
    FakeProvider fake(Var::array({Var::object(
        {{"body", Var::object({{"data", Var::array({Var::object({{"b64_json", test::base64(png)}})})}})}})}));
    writeSettings("", fake.baseUrl(), "");
    const std::tuple<int, int, const char*, const char*> cases[] = {
        {1080, 1920, "9:16", "864x1536"}, {1000, 1000, "1:1", "1024x1024"}, {1920, 1080, "16:9", "1536x864"}};
    for (const auto& [width, height, aspect, size] : cases) {
        setSequence(width, height);
        // No aspect is passed, so it has to come from the sequence set just before.
        const Var result = call("generate_image", Var::object({{"prompt", "A Fox"}}));
        ASSERT_FALSE(failed(result)) << text(result);
        // The size sent to the service has the same ratio as the aspect: 864 by 1536 is 9:16.
        EXPECT_EQ(fake.requests().back()["body"]["size"], size);
        const auto media =
            bench.editor->mediaPool.info(std::int32_t(result["structuredContent"]["media"]["id"].toInt64()));
        ASSERT_TRUE(media);
        EXPECT_EQ(media->kind, MediaKind::image);
        // The sidecar's name is the full media name with .json added, as in A-Fox.png.json.
        EXPECT_EQ(JSON::fromString(test::readFile(media->path.toStdString() + ".json"))["aspect"], aspect);
    }
    // The same prompt three times must not overwrite anything: later files get a number, and each
    // picture has its own sidecar, which makes six.
    EXPECT_EQ(test::filesIn(generated()).size(), 6u);  // A-Fox.png, A-Fox-2.png, A-Fox-3.png and sidecars
    EXPECT_TRUE(std::filesystem::exists(generated() / "A-Fox-3.png"));
}

TEST_F(ToolsTest, ParallelPicturesStopAtTheLimitAndAFailureRefunds) {
    const std::string png = test::picture("png");
    // The delay keeps accepted requests open while the other threads ask, so the limit has to
    // count calls still running and not just finished ones.
    const Var picture =
        Var::object({{"body", Var::object({{"data", Var::array({Var::object({{"b64_json", test::base64(png)}})})}})},
                     {"delay", 0.2}});
    FakeProvider fake(Var::array({picture}));
    writeSettings("", fake.baseUrl(), "", Var::object({{"maxImages", 3}}));
    setSequence(1920, 1080);
    // Sized before the threads start: each thread writes only its own slot, so the vector needs no
    // lock and must not grow.
    std::vector<Var> results(6);
    std::atomic<int> running{6};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            results[t] = call("generate_image", Var::object({{"prompt", "p"}, {"aspect", "1:1"}}));
            // Counted down after the result is stored, so zero means that all six slots are
            // filled.
            --running;
        });
    // This thread acts as the message thread. Steps the workers post to it run only when it
    // dispatches, so it must keep pumping until the last call has returned; joining first would
    // leave those steps waiting.
    while (running > 0)
        morvel::MessageLoop::getInstance().dispatchPending();
    for (auto& thread : threads)
        thread.join();
    int made = 0;
    // Which three calls win depends on timing, so only the number is checked, along with the exact
    // text of each refusal.
    for (const Var& result : results) {
        if (failed(result))
            EXPECT_EQ(text(result), "Image limit reached (3 this session). Raise it in AI Settings > Generation.");
        else
            ++made;
    }
    EXPECT_EQ(made, 3);
    // Three requests for six calls: the refused ones never reached the service.
    EXPECT_EQ(fake.requests().size(), 3u);
    EXPECT_EQ(bench.editor->mediaPool.all().size(), 3u);

    // The three pictures above are still counted, which would already exceed the limit of 1 set
    // next.
    resetUsage();
    FakeProvider flaky(Var::array({Var::object({{"status", 500}, {"body", Var::object()}}), picture}));
    writeSettings("", flaky.baseUrl(), "", Var::object({{"maxImages", 1}}));
    EXPECT_EQ(text(call("generate_image", Var::object({{"prompt", "p"}}))), "OpenAI: error 500: {}");
    // With a limit of 1 this works only if the failed call before it gave its picture back.
    EXPECT_FALSE(failed(call("generate_image", Var::object({{"prompt", "p"}}))));
    // One request for each call, so the error 500 was not retried.
    EXPECT_EQ(flaky.requests().size(), 2u);
}

TEST_F(ToolsTest, VideoStartPictureSecondsAndRefusals) {
    FakeProvider fake(Var::array({Var::object(
        {{"body",
          Var::object({{"outputs", Var::array({Var::object(
                                       {{"content", Var::array({Var::object(
                                                        {{"type", "video"},
                                                         {"data", test::base64(test::movieMp4())}})})}})})}})}})}));
    writeSettings("", "", fake.baseUrl());
    // A square sequence gives 1:1, which the request below does not carry on to the service.
    setSequence(1000, 1000);
    test::writeFile(folder / "start.jpeg", test::picture("jpg"));
    test::writeFile(folder / "voice.mp3", test::speechMp3());
    String error;
    const auto still = bench.editor->mediaPool.importFile(String((folder / "start.jpeg").string()), error);
    const auto sound = bench.editor->mediaPool.importFile(String((folder / "voice.mp3").string()), error);
    // A failed import would make the later checks meaningless, so the test stops here and prints
    // the import error.
    ASSERT_GT(still, 0) << error.toStdString();
    ASSERT_GT(sound, 0) << error.toStdString();

    const Var made =
        call("generate_video", Var::object({{"prompt", "Sea"}, {"seconds", 2}, {"image_media_id", still}}));
    ASSERT_FALSE(failed(made)) << JSON::toString(made).toStdString();
    const Var body = fake.requests().back()["body"];
    // Two seconds were asked for and raised to 3; further down, 30 is lowered to 15.
    EXPECT_EQ(body["response_format"]["duration"], "3s");
    EXPECT_EQ(body["response_format"]["aspect_ratio"], "16:9");
    EXPECT_EQ(body["input"][size_t{1}]["mime_type"], "image/jpeg");
    // The picture travels with its bytes unchanged, only encoded as base64.
    EXPECT_EQ(body["input"][size_t{1}]["data"], test::base64(test::picture("jpg")));
    const auto media = bench.editor->mediaPool.info(std::int32_t(made["structuredContent"]["media"]["id"].toInt64()));
    ASSERT_TRUE(media);
    const Var sidecar = JSON::fromString(test::readFile(media->path.toStdString() + ".json"));
    EXPECT_EQ(sidecar["aspect"], "1:1");  // asked for; the service got 16:9
    // Unlike the aspect, the length is recorded as sent, not as asked for.
    EXPECT_EQ(sidecar["seconds"], 3);

    EXPECT_FALSE(failed(call("generate_video", Var::object({{"prompt", "Sea"}, {"seconds", 30}}))));
    EXPECT_EQ(fake.requests().back()["body"]["response_format"]["duration"], "15s");
    // This id exists but belongs to a sound; 999 belongs to nothing. Both get the same message.
    EXPECT_EQ(text(call("generate_video", Var::object({{"prompt", "Sea"}, {"image_media_id", sound}}))),
              "image_media_id must be a still image in the project");
    EXPECT_EQ(text(call("generate_video", Var::object({{"prompt", "Sea"}, {"image_media_id", 999}}))),
              "image_media_id must be a still image in the project");
    // Only the two successful calls are counted: a bad start picture is refused before the service
    // is contacted.
    EXPECT_EQ(fake.requests().size(), 2u);
}

TEST_F(ToolsTest, VoicesFallBackToEveryLanguage) {
    const Var voices = Var::object(
        {{"voices", Var::array({Var::object(
                        {{"voice_id", "v9"}, {"name", "N"}, {"labels", Var::object({{"language", "en"}})}})})},
         {"has_more", false}});
    FakeProvider fake(Var::array({Var::object({{"body", voices}})}));
    writeSettings(fake.baseUrl(), "", "", Var::object({{"voiceId", "dflt"}}));
    const Var result = call("list_voices", Var::object({{"language", "xx"}}));
    ASSERT_FALSE(failed(result)) << text(result);
    // The voice has no description in the reply, which gives an empty string. The default id comes
    // from the settings and need not be among the listed voices.
    EXPECT_EQ(JSON::toString(result["structuredContent"]),
              R"({"voices":[{"id":"v9","name":"N","language":"en","description":""}],"default_voice_id":"dflt"})");
    // The second request is the fallback, made because the only voice is labelled en and the call
    // asked for xx.
    EXPECT_EQ(fake.requests().size(), 2u);
}

TEST_F(ToolsTest, TeardownCancelsARunningGenerationAndRefundsIt) {
    FakeProvider slow(Var::array({Var::object({{"body", Var::object()}, {"delay", 600}})}));  // past the time-out
    writeSettings("", slow.baseUrl(), "", Var::object({{"maxImages", 1}}));
    std::atomic<bool> teardown{false};
    Var result;
    std::thread caller([&] {
        // Opened inside the thread that makes the call. The flag is declared outside the thread
        // and outlives it.
        const mcp::CallCancelScope scope(&teardown);
        result = call("generate_image", Var::object({{"prompt", "p"}, {"aspect", "1:1"}}));
    });
    // Waits until the request has reached the service, so that the flag interrupts a running
    // generation and not one still to start.
    EXPECT_TRUE(test::waitUntil([&] { return !slow.requests().empty(); }));
    teardown = true;
    caller.join();
    EXPECT_TRUE(failed(result));
    // Only the start is compared, as the detail in the brackets may vary.
    EXPECT_TRUE(String(text(result)).startsWith("OpenAI: could not connect (")) << text(result);
    // The picture was counted when the call started, so zero shows that it was given back.
    EXPECT_EQ(usage().images, 0);
}

TEST(MessageThreadStep, ACallerThatStoppedWaitingTakesNothing) {
    std::atomic<int> ran{0};
    // Starts with a value, so an empty output proves that the call assigned it.
    std::optional<int> output = 1;
    // Never begun while the caller waited: it never runs.
    std::thread first(
        [&] { output = detail::runOnMessageThread<int>([&] { return ++ran; }, std::chrono::milliseconds(20)); });
    // Joins without dispatching, so the step cannot begin within its 20 ms.
    first.join();
    EXPECT_FALSE(output);
    // Gives the abandoned step its chance to run; the count must still be 0.
    morvel::MessageLoop::getInstance().dispatchPending();
    EXPECT_EQ(ran, 0);

    // Begun but not finished: it finishes on the message thread, its output dropped. It
    // finishes only once the caller has stopped waiting.
    std::atomic<bool> started{false}, gaveUp{false};
    std::thread second([&] {
        output = detail::runOnMessageThread<int>(
            [&] {
                started = true;
                // Holds the message thread until the caller has timed out, since gaveUp is set
                // only after runOnMessageThread has returned.
                ardel::test::waitUntil([&] { return gaveUp.load(); });
                return ++ran;
            },
            std::chrono::milliseconds(30));
        gaveUp = true;
    });
    // The step runs inside dispatchPending, so by the time this loop sees started and ends, the
    // step has finished too.
    while (!started)
        morvel::MessageLoop::getInstance().dispatchPending();
    second.join();
    EXPECT_FALSE(output);

    // In time: the output arrives.
    std::atomic<bool> done{false};
    std::thread third([&] {
        // ran is 1 by now, from the second step alone, so the result is 41. Any other count would
        // show that the first step ran after all or that the second did not finish.
        output = detail::runOnMessageThread<int>([&] { return ran + 40; });
        done = true;
    });
    while (!done)
        morvel::MessageLoop::getInstance().dispatchPending();
    third.join();
    EXPECT_EQ(output, 41);
}

}  // namespace
}  // namespace ardel::gen
