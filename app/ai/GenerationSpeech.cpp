/*
 * Lists voices and turns text into timed speech through the ElevenLabs service. synthesizeSpeech
 * picks a voice, reserves the text's length from the session budget, posts the text, and reads
 * audio and character times from one JSON answer. segmentsFromAlignment joins those characters
 * into caption-sized pieces timed in seconds. listVoices instead follows a page token from answer
 * to answer and gathers the voices that fit the language.
 */
#include <algorithm>
#include <chrono>
#include <climits>
#include <iterator>
#include <string>

#include "app/ai/Generation.h"
#include "app/ai/internal/GenRequests.h"
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "framework/core/JSON.h"
#include "framework/core/Unicode.h"

namespace ardel::gen {

using morvel::String;
using morvel::Var;
using namespace detail;

namespace {

constexpr const char* kService = "ElevenLabs";

String elevenBase(const Settings& settings) {
    return base(settings.elevenBaseUrl.toStringView(), kElevenLabsBaseUrl);
}

// Counts characters rather than bytes, so "é" stored as two bytes is one, and caps the result to
// fit the 32-bit counters.
std::int32_t codePoints(std::string_view text) {
    return static_cast<std::int32_t>(std::min<std::size_t>(morvel::unicode::countCodepoints(text), INT32_MAX));
}

// A null entry becomes an empty text instead of being dropped, so positions still match the lists
// of times.
std::vector<String> textsOf(const Var& list) {
    std::vector<String> texts;
    if (const auto* items = list.getArray()) {
        texts.reserve(items->size());
        for (const Var& item : *items)
            texts.push_back(str(item));
    }
    return texts;
}

std::vector<double> secondsOf(const Var& list) {
    std::vector<double> times;
    if (const auto* items = list.getArray()) {
        times.reserve(items->size());
        for (const Var& item : *items)
            times.push_back(item.toDouble());
    }
    return times;
}

// An empty language accepts every voice. Otherwise the voice's own label or one of its verified
// languages has to match exactly, so "en" doesn't match "en-US".
bool speaksLanguage(const Var& voice, const Voice& parsed, std::string_view language) {
    if (language.empty() || parsed.language == language)
        return true;
    if (const auto* verified = voice["verified_languages"].getArray())
        for (const Var& entry : *verified)
            if (str(entry["language"]) == language)
                return true;
    return false;
}

}  // namespace

namespace detail {

VoicePage readVoicePage(const Var& body, std::string_view language) {
    VoicePage page;
    if (const auto* list = body["voices"].getArray())
        for (const Var& entry : *list) {
            Voice voice{str(entry["voice_id"]), str(entry["name"]), str(entry["labels"]["language"]),
                        str(entry["description"]), str(entry["preview_url"])};
            if (!voice.id.isEmpty() && speaksLanguage(entry, voice, language))
                page.voices.push_back(std::move(voice));
        }
    // The token counts only when has_more is true; an empty nextToken is what ends the loop in
    // listVoices.
    if (body["has_more"].isBool() && body["has_more"].toBool())
        page.nextToken = str(body["next_page_token"]);
    return page;
}

Speech readSpeechAnswer(const Var& body) {
    Speech speech;
    speech.audio = decodeBase64(body["audio_base64"]);
    // Without either timing object the lists stay empty, so the speech has audio but no segments
    // and a length of 0.
    const Var& timing = body["alignment"].isObject() ? body["alignment"] : body["normalized_alignment"];
    const auto ends = secondsOf(timing["character_end_times_seconds"]);
    speech.segments = segmentsFromAlignment(
        textsOf(timing["characters"]), secondsOf(timing["character_start_times_seconds"]), ends, kCaptionCharacters);
    speech.seconds = ends.empty() ? 0.0 : ends.back();
    return speech;
}

}  // namespace detail

morvel::Result<std::vector<Voice>> listVoices(const Settings& settings, std::string_view search,
                                              std::string_view language) {
    using Out = morvel::Result<std::vector<Voice>>;
    const String key = settings.effectiveElevenKey();
    if (key.isEmpty())
        return Out::fail(tr("ElevenLabs API key is missing (AI Settings > Generation)."));
    const String root = elevenBase(settings);
    std::vector<Voice> voices;
    String token;
    // The page cap ends the loop even if tokens keep coming, and what was gathered by then is
    // returned. The language filter runs after a page has arrived, so a page can add few voices or
    // none.
    for (int page = 0; page < kMaxVoicePages; ++page) {
        std::string url = root.toStdString() + "/v2/voices?page_size=100";
        if (!search.empty())
            url += "&search=" + morvel::Url::encode(search, false).toStdString();
        if (!token.isEmpty())
            url += "&next_page_token=" + morvel::Url::encode(token.toStringView(), false).toStdString();
        const auto response =
            send("GET", morvel::Url(url), {{"xi-api-key", key}}, std::nullopt, kVoicesTimeoutMs, nullptr);
        // One failed page fails the whole listing; voices from earlier pages are dropped.
        if (!succeeded(response))
            return Out::fail(apiError(kService, response));
        VoicePage found = readVoicePage(parseBody(response), language);
        std::move(found.voices.begin(), found.voices.end(), std::back_inserter(voices));
        token = std::move(found.nextToken);
        if (token.isEmpty())
            break;
    }
    return Out::ok(std::move(voices));
}

namespace {

// The request path, its voice id encoded as one segment so that no "/", "?" or "#" it holds
// can reach another endpoint of the service with the key.
morvel::Url speechUrl(const String& root, std::string_view voice) {
    // Parsed with "voice" as a placeholder to get the scheme, host and query; the path is replaced
    // below.
    morvel::Url url(root.toStdString() + "/v1/text-to-speech/voice/with-timestamps?output_format=mp3_44100_128");
    // Recovers the path that the base URL itself may have, so a base ending in "/proxy" gives
    // "/proxy/v1/text-to-speech/...". A lone "/" is cleared, or the result would begin with two
    // slashes.
    morvel::Url prefix(root.toStringView());
    prefix.parameters.clear();
    std::string path = prefix.getPathAndQuery().toStdString();
    if (path == "/")
        path.clear();
    url.encodedPath =
        path + "/v1/text-to-speech/" + morvel::Url::encode(voice, false).toStdString() + "/with-timestamps";
    return url;
}

}  // namespace

morvel::Result<Speech> synthesizeSpeech(const Settings& settings, std::string_view text, std::string_view voiceId,
                                        CancelFlag cancel) {
    using Out = morvel::Result<Speech>;
    const String key = settings.effectiveElevenKey();
    if (key.isEmpty())
        return Out::fail(tr("ElevenLabs API key is missing (AI Settings > Generation)."));
    const String voice = voiceId.empty() ? settings.voiceId : String(voiceId);
    if (voice.isEmpty())
        return Out::fail(
            tr("No voice is selected: pass a voice id (list_voices) or set one in AI Settings > Generation."));
    // Only a text without a single character is refused here; spaces count and use up budget.
    const std::int32_t count = codePoints(text);
    if (count == 0)
        return Out::fail(tr("The text is empty."));
    // The whole text is reserved at once. With 900 of 1000 characters used, a text of 200 is
    // refused and the message shows 900.
    if (const auto usedSoFar = reserve(Counter::speechCharacters, count, settings.maxSpeechCharacters))
        return Out::fail(
            trf("Speech limit reached ({} of {} characters used this session). Raise it in AI Settings > "
                "Generation.",
                *usedSoFar, settings.maxSpeechCharacters));

    Var body = Var::object({{"text", text}, {"model_id", settings.speechModel}});
    // Models with multilingual_v2 in their name get no language_code, even when a language is set.
    if (!settings.language.isEmpty() && !settings.speechModel.contains("multilingual_v2"))
        body.setProperty("language_code", settings.language);
    const auto started = std::chrono::steady_clock::now();
    const auto response = send("POST", speechUrl(elevenBase(settings), voice.toStringView()), {{"xi-api-key", key}},
                               body, kSpeechTimeoutMs, cancel);
    if (!succeeded(response)) {
        refund(Counter::speechCharacters, count);
        return Out::fail(apiError(kService, response));
    }
    Speech speech = readSpeechAnswer(parseBody(response));
    if (speech.audio.empty())
        return Out::fail(tr("ElevenLabs returned no audio."));
    speech.characters = count;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    log::info("Generation: speech {} characters, {:.1f} s, voice {}, model {} ({:.1f} s)", count, speech.seconds,
              voice.toStringView(), settings.speechModel.toStringView(), elapsed.count());
    return Out::ok(std::move(speech));
}

namespace {

// Compares whole characters, not bytes; the last one is the ellipsis, three bytes in UTF-8.
bool endsSentence(std::string_view c) {
    return c == "." || c == "!" || c == "?" || c == "\xE2\x80\xA6";
}

// The segment being cut.
struct Current {
    // False while leading spaces and line breaks are still being skipped.
    bool started = false;
    double start = 0.0;
    double end = 0.0;
    std::string text;
    // Characters in text, not bytes; this is what the limit is compared with.
    std::int32_t count = 0;
    std::size_t space = 0;  // byte position of the last space; 0 for none
    // End time of that space, where a cut ends one segment and starts the next.
    double spaceEnd = 0.0;
};

}  // namespace

// Goes through the characters once and cuts at line breaks, at sentence ends and, once
// maxCharacters is reached, at the last space. "Hi. Yes" gives "Hi." and "Yes": the space between
// them is skipped, and the second segment starts at the time of its Y.
std::vector<Segment> segmentsFromAlignment(const std::vector<String>& characters, const std::vector<double>& starts,
                                           const std::vector<double>& ends, std::int32_t maxCharacters) {
    std::vector<Segment> result;
    // Lists of unequal length are cut to the shortest, so each index below is valid in all of
    // them.
    const std::size_t n = std::min({characters.size(), starts.size(), ends.size()});
    Current s;
    // Trims trailing blanks, drops a segment with nothing left, and resets the state for the next
    // one.
    auto close = [&] {
        std::size_t length = s.text.size();
        while (length > 0 && (s.text[length - 1] == ' ' || s.text[length - 1] == '\n'))
            --length;
        if (length > 0)
            result.push_back({s.start, s.end, String(s.text.substr(0, length))});
        s = Current();
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view c = characters[i].toStringView();
        if (!s.started) {
            if (c == " " || c == "\n")
                continue;
            s.started = true;
            s.start = starts[i];
        }
        if (c == "\n") {
            close();
            continue;
        }
        s.text.append(c);
        s.end = ends[i];
        ++s.count;
        if (c == " ") {
            s.space = s.text.size() - 1;
            s.spaceEnd = ends[i];
        }
        if (endsSentence(c)) {
            // A mark ends a sentence only before a blank or at the end of the text, so "3.14"
            // stays whole and "Wait..." is cut after its last dot.
            const std::string_view next = i + 1 == n ? std::string_view(" ") : characters[i + 1].toStringView();
            if (next == " " || next == "\n") {
                close();
                continue;
            }
        }
        // Past the limit, cut at the last space; a single long word is never split.
        if (s.count >= maxCharacters && s.space > 0) {
            // With a limit of 10, "one two th" reaches the count with its last space at byte 7.
            // "one two" is closed at the end time of that space, and "th" carries on from the same
            // moment with a count of 2, so no time is lost between them.
            std::string rest = s.text.substr(s.space + 1);
            result.push_back({s.start, s.spaceEnd, String(s.text.substr(0, s.space))});
            s.start = s.spaceEnd;
            s.end = ends[i];
            s.count = codePoints(rest);
            s.text = std::move(rest);
            s.space = 0;
        }
    }
    // The text may stop without a mark or line break, so the remainder is closed here; an empty
    // one adds no segment.
    close();
    return result;
}

}  // namespace ardel::gen
