#pragma once
// What the generation operations share: the usage reservations, the base URLs, one JSON
// request and the error text of a failed one.
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/ai/Generation.h"
#include "framework/system/HttpClient.h"
#include "framework/system/Url.h"

namespace ardel::gen::detail {

inline constexpr const char* kElevenLabsBaseUrl = "https://api.elevenlabs.io";
inline constexpr int kVoicesTimeoutMs = 20'000;
inline constexpr int kSpeechTimeoutMs = 180'000;
inline constexpr int kImageTimeoutMs = 300'000;
inline constexpr int kVideoTimeoutMs = 900'000;
// Answers are held whole in memory: a Base64 video is about 4/3 of the file.
inline constexpr std::int64_t kMaxAnswerBytes = 512LL * 1024 * 1024;
// A failed answer's body is quoted up to this many bytes (cut back to a whole character).
inline constexpr std::size_t kErrorBodyBytes = 200;

using Headers = std::vector<std::pair<morvel::String, morvel::String>>;

// Empty text for null, else the value's text form.
morvel::String str(const morvel::Var& value);
// The setting when not empty, else the default, without any trailing "/".
morvel::String base(std::string_view setting, std::string_view defaultUrl);
// One request; a body, when given, is sent as compact JSON. Transport failures (a cancel
// included) come back as status 0 with the client's text.
morvel::HttpResponse send(std::string_view method, morvel::Url url, Headers headers,
                          const std::optional<morvel::Var>& body, int timeoutMs, CancelFlag cancel);
bool succeeded(const morvel::HttpResponse& response);
// Whether a URI named by an answer may get the service's key: only on the base URL's own
// scheme, host and port, so a link to storage elsewhere is fetched without it.
bool keyMayGoTo(const morvel::Url& uri, const morvel::Url& service);
// The one-line text for a response that is not a success.
morvel::String apiError(std::string_view service, const morvel::HttpResponse& response);

// The counters: one field, checked against its limit and raised in one critical section.
enum class Counter { images, videos, speechCharacters };
// The count already used when the share does not fit (nothing is reserved), else nothing.
std::optional<std::int32_t> reserve(Counter counter, std::int32_t share, std::int32_t limit);
void refund(Counter counter, std::int32_t share);

// The Base64 decoding of the value's text, read in place; empty when it does not decode.
std::vector<std::uint8_t> decodeBase64(const morvel::Var& value);
// The response body parsed as JSON, read in place; null when it does not parse.
morvel::Var parseBody(const morvel::HttpResponse& response);

// The first content item of the type in a Gemini interactions answer: its decoded "data",
// "mime_type" and "uri" (each empty when absent).
struct ContentItem {
    std::vector<std::uint8_t> data;
    morvel::String mimeType;
    morvel::String uri;
};
ContentItem readContent(const morvel::HttpResponse& response, std::string_view type);

// One page of the voice list: the voices that have an id and match the language, and the token
// of the next page (empty when the listing ends).
struct VoicePage {
    std::vector<Voice> voices;
    morvel::String nextToken;
};
VoicePage readVoicePage(const morvel::Var& body, std::string_view language);
// The audio, segments and seconds of a text-to-speech answer (characters are the caller's).
Speech readSpeechAnswer(const morvel::Var& body);

}  // namespace ardel::gen::detail
