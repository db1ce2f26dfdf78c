// Speech: the caption cutter against its table and a Python replica, the paged voice list and
// the text-to-speech request against a fake ElevenLabs on 127.0.0.1, its errors and refunds,
// and the speech limit under racing calls.
#include <random>
#include <thread>

#include "app/ai/internal/GenRequests.h"
#include "tests/app/ai/GenTestSupport.h"

namespace ardel::gen {
namespace {

using morvel::JSON;
using morvel::String;
using morvel::Var;
using test::FakeProvider;

// One character each, the i-th from i/10 s to (i+1)/10 s.
struct Alignment {
    // The three lists run in parallel: index i is the same character in each of them.
    std::vector<String> characters;
    std::vector<double> starts, ends;
};

// Splits UTF-8 text into characters and gives each a slot of step seconds, without gaps between
// them.
Alignment align(std::string_view text, double step = 0.1) {
    Alignment a;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        // Bytes of the form 10xxxxxx continue a character, so the two bytes of a letter such as é
        // or the three of an ellipsis stay together in one entry.
        while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
            ++length;
        // The time comes from the number of characters so far and not from the byte offset i, so a
        // multi-byte letter takes one slot like any other. It must be read before the character is
        // appended.
        a.starts.push_back(double(a.characters.size()) * step);
        a.ends.push_back(double(a.characters.size() + 1) * step);
        a.characters.emplace_back(text.substr(i, length));
        i += length;
    }
    return a;
}

std::vector<Segment> cut(std::string_view text, int maxCharacters = 42) {
    const Alignment a = align(text);
    return segmentsFromAlignment(a.characters, a.starts, a.ends, maxCharacters);
}

std::vector<std::string> textsOf(const std::vector<Segment>& segments) {
    std::vector<std::string> texts;
    for (const auto& s : segments)
        texts.push_back(s.text.toStdString());
    return texts;
}

TEST(SegmentsFromAlignment, CutsAtSentencesLinesAndSpaces) {
    using Texts = std::vector<std::string>;
    // Twelve groups of four letters with spaces at 4, 9, 14 and so on. With at most 42 characters
    // in a piece, the last space that fits is at index 39, so the first piece is 0 to 38 and the
    // second starts at 40.
    const std::string sixty = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll";  // 59
    // There is no space to cut at, so the word stays whole although it is longer than 42.
    const std::string fifty(50, 'w');
    struct Case {
        std::string text;
        Texts expected;
    };
    // A full stop cuts only when white space follows, which keeps 3.14 together. A line break cuts
    // without any punctuation, and white space around a piece is dropped from its text.
    const Case cases[] = {
        {"Hi there. How are you?", {"Hi there.", "How are you?"}},
        {"Pi is 3.14 today.", {"Pi is 3.14 today."}},
        {"One\nTwo", {"One", "Two"}},
        {" \n  Hey", {"Hey"}},
        {"Hey   \nYo", {"Hey", "Yo"}},
        {"Wait\xE2\x80\xA6 then", {"Wait\xE2\x80\xA6", "then"}},
        {sixty, {sixty.substr(0, 39), sixty.substr(40)}},
        {fifty, {fifty}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textsOf(cut(c.text)), c.expected) << c.text;

    // The full stop is at index 8 and ends at 0.9; the space is at 9, and H at 10 starts at 1.0.
    // The pause between the sentences belongs to neither segment.
    const auto two = cut("Hi there. How are you?");
    EXPECT_DOUBLE_EQ(two[0].end, 0.9);    // the end of its "."
    EXPECT_DOUBLE_EQ(two[1].start, 1.0);  // the start of "H", not of the space
    // A cut at a space differs from one at a sentence: the space is gone from the text but its
    // time stays with the first piece, so the two meet at 4.0. The last letter has index 58 and
    // ends at 5.9.
    const auto split = cut(sixty);
    EXPECT_DOUBLE_EQ(split[0].end, 4.0);  // the end of the space at index 39
    EXPECT_DOUBLE_EQ(split[1].start, 4.0);
    EXPECT_DOUBLE_EQ(split[1].end, 5.9);

    // The shortest list wins.
    Alignment a = align("Hello world");
    // Five end times for eleven characters: only the first five characters have all their values,
    // and the rest must be left out without reading past the list.
    a.ends.resize(5);
    EXPECT_EQ(textsOf(segmentsFromAlignment(a.characters, a.starts, a.ends, 42)), Texts{"Hello"});
}

TEST(SegmentsFromAlignment, MatchesThePythonReplicaOnRandomAlignments) {
    // A fixed seed, so a failing case comes up again on the next run.
    std::mt19937 random(51);
    // The space is listed twice to come up twice as often as any other character. The ellipsis and
    // é bring in characters of three and two bytes.
    const std::vector<std::string> alphabet = {"a",        "b", " ", " ", ".", "?", "!", "\n", "\xE2\x80\xA6",
                                               "\xC3\xA9", "1"};
    Var cases = Var::array();
    std::vector<std::vector<Segment>> ours;
    for (int n = 0; n < 300; ++n) {
        // Zero is included, so empty alignments are compared as well.
        const int length = std::uniform_int_distribution<int>(0, 140)(random);
        const int maxCharacters = std::uniform_int_distribution<int>(1, 50)(random);
        Alignment a;
        Var chars = Var::array(), starts = Var::array(), ends = Var::array();
        double t = 0;
        for (int i = 0; i < length; ++i) {
            a.characters.emplace_back(alphabet[random() % alphabet.size()]);
            a.starts.push_back(t);
            // Steps of 0, 0.125, 0.25 or 0.375 are exact in binary, so the sums pick up no
            // rounding error. A step of 0 gives a character without duration, and each end is also
            // the next start.
            t += 0.125 * double(random() % 4);
            a.ends.push_back(t);
            chars.append(a.characters.back());
            starts.append(a.starts.back());
            ends.append(a.ends.back());
        }
        // The same values go into the JSON as into our own call, so both sides cut the same input.
        cases.append(Var::object({{"characters", chars}, {"starts", starts}, {"ends", ends}, {"max", maxCharacters}}));
        ours.push_back(segmentsFromAlignment(a.characters, a.starts, a.ends, maxCharacters));
    }
    // All 300 cases go to the script in one run, as one JSON list on its input.
    const auto result = test::runPythonScript("app/ai/segments_oracle.py", {}, JSON::toString(cases).toStdString());
    ASSERT_EQ(result.exitCode, 0);
    const Var oracle = JSON::fromString(result.output);
    ASSERT_EQ(oracle.size(), ours.size());
    for (std::size_t n = 0; n < ours.size(); ++n) {
        // The sizes must agree before the loop below uses one index for both lists.
        ASSERT_EQ(oracle[n].size(), ours[n].size()) << JSON::toString(cases[n]).toStdString();
        for (std::size_t i = 0; i < ours[n].size(); ++i) {
            // The script gives a segment as a list of start, end and text, in that order.
            EXPECT_EQ(oracle[n][i][size_t{2}].toString(), ours[n][i].text) << JSON::toString(cases[n]).toStdString();
            EXPECT_DOUBLE_EQ(oracle[n][i][size_t{0}].toDouble(), ours[n][i].start);
            EXPECT_DOUBLE_EQ(oracle[n][i][size_t{1}].toDouble(), ours[n][i].end);
        }
    }
}

using SpeechTest = test::GenerationTest;

// Language is the voice's main label, and verified lists the further languages it is approved for.
Var voice(const char* id, const char* language, std::vector<const char*> verified = {}) {
    Var languages = Var::array();
    for (const char* v : verified)
        languages.append(Var::object({{"language", v}}));
    Var entry = Var::object({{"name", String("Voice ") + id},
                             {"labels", Var::object({{"language", language}})},
                             {"description", "calm"},
                             {"verified_languages", languages}});
    // An empty id leaves the field out altogether, to get an entry that cannot be used.
    if (*id != '\0')
        entry.setProperty("voice_id", id);
    return entry;
}

TEST_F(SpeechTest, VoicesArePagedFilteredAndStopOnAnEmptyToken) {
    // Filtered by tr, v1 matches by its label and v2 by its verified languages although its label
    // is en. v3 matches by neither, and the last entry matches but has no id, so it is dropped.
    const Var page1 = Var::object({{"voices", Var::array({voice("v1", "tr"), voice("v2", "en", {"de", "tr"}),
                                                          voice("v3", "en"), voice("", "tr")})},
                                   {"has_more", true},
                                   {"next_page_token", "t 1/2"}});
    // has_more is still true here, so it is the empty token that has to end the paging.
    const Var page2 =
        Var::object({{"voices", Var::array({voice("v4", "tr")})}, {"has_more", true}, {"next_page_token", ""}});
    FakeProvider fake(Var::array({Var::object({{"body", page1}}), Var::object({{"body", page2}})}));
    // The base ends in a slash, and the paths below must still begin with a single one.
    writeSettings(fake.baseUrl() + "/", "", "");
    const auto voices = listVoices(settings(), "deep voice", "tr");
    ASSERT_TRUE(voices) << voices.getError().toStdString();
    std::vector<std::string> ids;
    for (const auto& v : voices.getValue())
        ids.push_back(v.id.toStdString());
    EXPECT_EQ(ids, (std::vector<std::string>{"v1", "v2", "v4"}));
    EXPECT_EQ(voices.getValue()[0].description, "calm");
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["path"], "/v2/voices?page_size=100&search=deep%20voice");
    // The token is percent-encoded like the search text: the space of "t 1/2" becomes %20 and its
    // slash %2F.
    EXPECT_EQ(requests[1]["path"], "/v2/voices?page_size=100&search=deep%20voice&next_page_token=t%201%2F2");
    EXPECT_EQ(test::headerOf(requests[0], "xi-api-key"), test::kElevenCanary);

    // At most five pages, also when the last still announces more.
    FakeProvider endless(Var::array({Var::object(
        {{"body", Var::object({{"voices", Var::array()}, {"has_more", true}, {"next_page_token", "n"}})}})}));
    writeSettings(endless.baseUrl(), "", "");
    EXPECT_TRUE(listVoices(settings(), "", ""));
    // This service would go on for ever with the same token, so only the page limit ends the loop.
    EXPECT_EQ(endless.requests().size(), 5u);
}

// A real MP3 and an alignment that spreads the text over its length.
Var speechAnswer(std::string_view text, double seconds) {
    // The step is divided by bytes, so the last character ends at the given seconds only for plain
    // ASCII text, which the callers use: 2.4 s over 24 letters gives 0.1 s each.
    const Alignment a = align(text, seconds / double(text.size()));
    Var chars = Var::array(), starts = Var::array(), ends = Var::array();
    for (std::size_t i = 0; i < a.characters.size(); ++i) {
        chars.append(a.characters[i]);
        starts.append(a.starts[i]);
        ends.append(a.ends[i]);
    }
    return Var::object({{"audio_base64", test::base64(test::speechMp3())},
                        {"alignment", Var::object({{"characters", chars},
                                                   {"character_start_times_seconds", starts},
                                                   {"character_end_times_seconds", ends}})}});
}

TEST_F(SpeechTest, SpeechRequestCarriesTheVoiceAsOneSegmentAndGivesAudioAndSegments) {
    FakeProvider fake(Var::array({Var::object({{"body", speechAnswer("Merhaba dunya. Nasilsin?", 2.4)}})}));
    writeSettings(fake.baseUrl(), "", "", Var::object({{"voiceId", "fallback"}}));
    // The voice passed in wins over the settings' fallback. Its slashes, question mark, equals
    // sign and hash must be encoded, or they would change the path and query of the request.
    const auto speech = synthesizeSpeech(settings(), "Merhaba dunya. Nasilsin?", "../../v1/user?x=#", nullptr);
    ASSERT_TRUE(speech) << speech.getError().toStdString();
    EXPECT_EQ(std::string(speech.getValue().audio.begin(), speech.getValue().audio.end()), test::speechMp3());
    EXPECT_EQ(textsOf(speech.getValue().segments), (std::vector<std::string>{"Merhaba dunya.", "Nasilsin?"}));
    // Compared with a tolerance, because 2.4 / 24 * 24 need not come out exact in binary.
    EXPECT_NEAR(speech.getValue().seconds, 2.4, 1e-9);
    EXPECT_EQ(speech.getValue().characters, 24);
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["path"],
              "/v1/text-to-speech/..%2F..%2Fv1%2Fuser%3Fx%3D%23/with-timestamps?output_format=mp3_44100_128");
    EXPECT_EQ(JSON::toString(requests[0]["body"]),
              R"({"text":"Merhaba dunya. Nasilsin?","model_id":"eleven_v4","language_code":"tr"})");
    test::expectKeyOnlyIn(requests, test::kElevenCanary, "xi-api-key");
    EXPECT_EQ(test::headerOf(requests[0], "xi-api-key"), test::kElevenCanary);

    // A multilingual model sends no language; an empty voice takes the settings' one.
    writeSettings(fake.baseUrl(), "", "", Var::object({{"voiceId", "fallback"}, {"speechModel", "x_multilingual_v2"}}));
    ASSERT_TRUE(synthesizeSpeech(settings(), "Hi.", "", nullptr));
    // The language setting is still the default tr, so it is the model's name that keeps
    // language_code out.
    EXPECT_EQ(JSON::toString(fake.requests()[1]["body"]), R"({"text":"Hi.","model_id":"x_multilingual_v2"})");
    EXPECT_EQ(fake.requests()[1]["path"], "/v1/text-to-speech/fallback/with-timestamps?output_format=mp3_44100_128");
}

TEST_F(SpeechTest, FailuresBeforeAndAfterTheRequest) {
    const std::string junk(500, '#');
    FakeProvider fake(Var::array({
        Var::object({{"status", 401}, {"body", Var::object({{"detail", Var::object({{"status", "invalid_key"}})}})}}),
        Var::object({{"status", 429}, {"body", junk}, {"raw", true}}),
        Var::object({{"status", 500}, {"body", Var::object()}}),
        Var::object({{"body", Var::object({{"audio_base64", "not base64!"}})}}),
    }));
    writeSettings(fake.baseUrl(), "", "", Var::object({{"voiceId", "v"}}));
    // Kept as a copy: s goes on pointing to the fake when the file is rewritten further down.
    const Settings s = settings();
    struct Case {
        std::string expected;
        std::int32_t usedAfter;
    };
    // The four answers are used in this order. A failed request counts nothing, while the last one
    // was answered with a success and only its audio is unusable, so the 5 characters of hello
    // stay. The 500 signs of the junk body are cut to 200 and an ellipsis.
    const Case cases[] = {
        {"ElevenLabs: the API key was rejected (401): invalid_key", 0},
        {"ElevenLabs: rate limit or quota reached: " + std::string(200, '#') + "\xE2\x80\xA6", 0},
        {"ElevenLabs: error 500: {}", 0},
        {"ElevenLabs returned no audio.", 5},  // the characters stay counted
    };
    for (const Case& c : cases) {
        const auto speech = synthesizeSpeech(s, "hello", "", nullptr);
        ASSERT_FALSE(speech);
        EXPECT_EQ(speech.getError(), c.expected);
        EXPECT_EQ(usage().speechCharacters, c.usedAfter);
    }
    // Clears the 5 characters of the last case, so the 0 below can only come from the failed
    // connection.
    resetUsage();
    writeSettings("http://127.0.0.1:1", "", "", Var::object({{"voiceId", "v"}}));
    EXPECT_TRUE(
        synthesizeSpeech(settings(), "hello", "", nullptr).getError().startsWith("ElevenLabs: could not connect ("));
    EXPECT_EQ(usage().speechCharacters, 0);
    // Taken before one more call that does reach the fake, which explains the + 1 at the end: the
    // refusals after it must add nothing.
    const std::size_t served = fake.requests().size();
    EXPECT_EQ(synthesizeSpeech(s, "hello", "", nullptr).getError(), "ElevenLabs returned no audio.");

    // Refused before any request.
    Settings noVoice = s;
    noVoice.voiceId = "";
    EXPECT_EQ(synthesizeSpeech(noVoice, "hi", "", nullptr).getError(),
              "No voice is selected: pass a voice id (list_voices) or set one in AI Settings > Generation.");
    EXPECT_EQ(synthesizeSpeech(s, "", "", nullptr).getError(), "The text is empty.");
    // s holds no key of its own and looks in the environment when it is used, so removing the
    // variable affects it even after loading.
    env.set("ELEVENLABS_API_KEY", nullptr);
    EXPECT_EQ(synthesizeSpeech(s, "hi", "", nullptr).getError(),
              "ElevenLabs API key is missing (AI Settings > Generation).");
    EXPECT_EQ(listVoices(s, "", "").getError(), "ElevenLabs API key is missing (AI Settings > Generation).");
    EXPECT_EQ(fake.requests().size(), served + 1);
}

TEST_F(SpeechTest, TheSpeechLimitHoldsUnderRacingCalls) {
    // The delay keeps the answers back for a moment, so that the racing calls below overlap.
    FakeProvider fake(Var::array({Var::object({{"body", speechAnswer("abc", 0.3)}, {"delay", 0.05}})}));
    writeSettings(fake.baseUrl(), "", "", Var::object({{"voiceId", "v"}}));
    const Settings s = settings();
    // Fills the counter to 29990 without a request and leaves room for 10. A false result means
    // the characters were granted.
    ASSERT_FALSE(detail::reserve(detail::Counter::speechCharacters, 29990, 30000));
    // Ten characters fit exactly (a two-byte letter counts one); eleven do not.
    EXPECT_EQ(synthesizeSpeech(s,
                               "\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7\xC3\xA7"
                               "abcde",
                               "", nullptr)
                  .getValue()
                  .characters,
              10);
    // The accepted call has filled the counter to 30000, so it goes back to 29990 for the next
    // step.
    resetUsage();
    ASSERT_FALSE(detail::reserve(detail::Counter::speechCharacters, 29990, 30000));
    // The message names 29990 as used, so the refused eleven were not added, and the threads below
    // start from that number.
    EXPECT_EQ(synthesizeSpeech(s, "abcdefghijk", "", nullptr).getError(),
              "Speech limit reached (29990 of 30000 characters used this session). Raise it in AI Settings > "
              "Generation.");

    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    // Eight calls of 3 characters compete for the last 10. Three fit and bring the counter to
    // 29999; a fourth would make 30002, so the other five are refused whichever thread comes
    // first.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] { accepted += synthesizeSpeech(s, "abc", "", nullptr) ? 1 : 0; });
    // The threads use s and accepted by reference, so they must end before the result is read and
    // before the test returns.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(accepted, 3);
    EXPECT_EQ(usage().speechCharacters, 29999);
    // The call with ten characters and the three accepted ones. The refused calls sent nothing.
    EXPECT_EQ(fake.requests().size(), 4u);
}

}  // namespace
}  // namespace ardel::gen
