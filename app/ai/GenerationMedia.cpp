/*
 * Makes pictures and videos through web services and hands back the decoded bytes. Both generators
 * follow one path: refuse an empty prompt or a missing key, reserve a unit of the session budget,
 * post a JSON request, then dig the media out of the answer. Refusals before the reservation cost
 * nothing, and failures after it refund the unit, so the shared counters end up holding successful
 * results. Gemini answers are searched by findContent and copied out by readContent, while an
 * OpenAI picture sits at a fixed place in its answer.
 */
#include <algorithm>
#include <chrono>

#include "app/ai/Generation.h"
#include "app/ai/internal/GenRequests.h"
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "framework/core/Base64.h"
#include "framework/core/JSON.h"

namespace ardel::gen {

using morvel::String;
using morvel::Var;
using namespace detail;

namespace {

constexpr std::int32_t kMinVideoSeconds = 3;
constexpr std::int32_t kMaxVideoSeconds = 15;

// One row of the size table. openAiSize takes the last row when no aspect before it matches, so
// new rows go above that one.
struct PictureSize {
    const char* aspect;
    int width;
    int height;
};
// clang-format off
constexpr PictureSize kOpenAiSizes[] = {
    {"1:1", 1024, 1024},
    {"4:3", 1536, 1152},
    {"3:4", 1152, 1536},
    {"9:16", 864, 1536},
    {"", 1536, 864},  // every other aspect
};
// clang-format on

String openAiSize(std::string_view aspect) {
    const PictureSize* size = std::begin(kOpenAiSizes);
    // Stops on the last row without comparing it: "3:4" gives 1152x1536, while "16:9", "21:9" and
    // an empty aspect give 1536x864.
    while (size + 1 != std::end(kOpenAiSizes) && aspect != size->aspect)
        ++size;
    return String(fmt::format("{}x{}", size->width, size->height));
}

String geminiBase(const AiSettings& assistant) {
    return base(assistant.of(Gemini).baseUrl.toStringView(), AiSettings::defaultBaseUrl(Gemini));
}

// Uses the steady clock, so a change of the system time during a long request can't distort the
// logged duration.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Walks the list, then the content array of each entry, and returns the first item whose type
// matches. Entries without a content array are passed over. The result refers into the list and
// must not outlive it; no match gives the null Var.
const Var& firstOfType(const Var& list, std::string_view type) {
    if (const auto* items = list.getArray())
        for (const Var& step : *items)
            if (const auto* content = step["content"].getArray())
                for (const Var& item : *content)
                    if (str(item["type"]) == type)
                        return item;
    return Var::null();
}

}  // namespace

namespace detail {

ContentItem readContent(const morvel::HttpResponse& response, std::string_view type) {
    ContentItem content;
    // Kept as a named local because item refers into it; the fields are copied out before it goes.
    const Var answer = parseBody(response);
    const Var& item = findContent(answer, type);
    if (!item.isNull()) {
        content.data = decodeBase64(item["data"]);
        content.mimeType = str(item["mime_type"]);
        content.uri = str(item["uri"]);
    }
    return content;
}

}  // namespace detail

// Looks in steps first and falls back to outputs only when steps holds no item of this type. The
// reference points into response, so the caller has to keep that alive while using it.
const Var& findContent(const Var& response, std::string_view type) {
    const Var& inSteps = firstOfType(response["steps"], type);
    return inSteps.isNull() ? firstOfType(response["outputs"], type) : inSteps;
}

morvel::Result<Picture> generateImage(const Settings& settings, const AiSettings& assistant, std::string_view prompt,
                                      std::string_view aspect, bool transparent, CancelFlag cancel) {
    using Out = morvel::Result<Picture>;
    if (prompt.empty())
        return Out::fail(tr("The prompt is empty."));
    const bool gemini = settings.imageProvider == ImageProvider::Gemini;
    const char* service = gemini ? "Gemini" : "OpenAI";
    // One choice drives both the key and the base URL, so a key goes to the address configured for
    // its own provider.
    const AiProvider provider = gemini ? Gemini : Codex;
    const String key = assistant.effectiveApiKey(provider);
    if (key.isEmpty())
        return Out::fail(trf("{} API key is missing: image generation uses the assistant's {} key (AI Settings).",
                             service, service));
    // A value comes back only on refusal. Counting before the request keeps two parallel calls
    // from both taking the last unit: with a limit of 10 and 9 used, the first call makes it 10
    // and the second is refused.
    if (reserve(Counter::images, 1, settings.maxImages))
        return Out::fail(
            trf("Image limit reached ({} this session). Raise it in AI Settings > Generation.", settings.maxImages));
    const String root = base(assistant.of(provider).baseUrl.toStringView(), AiSettings::defaultBaseUrl(provider));
    const auto started = std::chrono::steady_clock::now();

    Picture picture;
    const String& model = gemini ? settings.geminiImageModel : settings.openaiImageModel;
    Var body;
    morvel::HttpResponse response;
    if (gemini) {
        // Gemini receives the aspect as given; the OpenAI branch turns it into a pixel size.
        Var format = Var::object({{"type", "image"}, {"mime_type", "image/png"}, {"aspect_ratio", aspect}});
        if (transparent)
            format.setProperty("background", "transparent");
        body = Var::object({{"model", model}, {"input", prompt}, {"response_format", format}});
        response = send("POST", morvel::Url(root.toStdString() + "/v1beta/interactions"), {{"x-goog-api-key", key}},
                        body, kImageTimeoutMs, cancel);
    } else {
        body = Var::object(
            {{"model", model}, {"prompt", prompt}, {"n", 1}, {"size", openAiSize(aspect)}, {"output_format", "png"}});
        if (transparent)
            body.setProperty("background", "transparent");
        response = send("POST", morvel::Url(root.toStdString() + "/v1/images/generations"),
                        {{"Authorization", "Bearer " + key}}, body, kImageTimeoutMs, cancel);
    }
    if (!succeeded(response)) {
        refund(Counter::images, 1);
        return Out::fail(apiError(service, response));
    }
    if (gemini) {
        ContentItem item = readContent(response, "image");
        picture.data = std::move(item.data);
        // An answer that names no type keeps the default of Picture, as does the OpenAI branch,
        // which asks for PNG.
        if (!item.mimeType.isEmpty())
            picture.mimeType = std::move(item.mimeType);
    } else {
        picture.data = decodeBase64(parseBody(response)["data"][size_t{0}]["b64_json"]);
    }
    // Broken base64 and a missing item both end as empty data, so this one test covers them.
    if (picture.data.empty()) {
        refund(Counter::images, 1);
        return Out::fail(trf("{} returned no image.", service));
    }
    log::info("Generation: image {} {} ({} bytes, {:.1f} s)", model.toStringView(), aspect, picture.data.size(),
              secondsSince(started));
    return Out::ok(std::move(picture));
}

morvel::Result<Video> generateVideo(const Settings& settings, const AiSettings& assistant, std::string_view prompt,
                                    std::string_view aspect, std::int32_t seconds,
                                    const std::vector<std::uint8_t>& pictureBytes, std::string_view pictureMimeType,
                                    CancelFlag cancel) {
    using Out = morvel::Result<Video>;
    if (prompt.empty())
        return Out::fail(tr("The prompt is empty."));
    const String key = assistant.effectiveApiKey(Gemini);
    if (key.isEmpty())
        return Out::fail(
            tr("Gemini API key is missing: video generation uses the assistant's Gemini key (AI Settings)."));
    if (reserve(Counter::videos, 1, settings.maxVideos))
        return Out::fail(
            trf("Video limit reached ({} this session). Raise it in AI Settings > Generation.", settings.maxVideos));

    Var input = prompt;
    // Text alone goes out as a plain string. With a start picture the input becomes a two-item
    // array, the prompt first and then the picture as base64.
    if (!pictureBytes.empty())
        input = Var::array({Var::object({{"type", "text"}, {"text", prompt}}),
                            Var::object({{"type", "image"},
                                         {"mime_type", pictureMimeType},
                                         {"data", morvel::Base64::encode(pictureBytes.data(), pictureBytes.size())}})});
    // Only two shapes are sent, so "1:1" or "4:3" also becomes "16:9".
    const char* aspectSent = aspect == "9:16" ? "9:16" : "16:9";
    // Keeps the request within 3 to 15 seconds: 1 becomes 3, 60 becomes 15, and 8 is sent as "8s".
    const std::int32_t duration = std::clamp(seconds, kMinVideoSeconds, kMaxVideoSeconds);
    const Var body = Var::object({{"model", settings.videoModel},
                                  {"input", std::move(input)},
                                  {"response_format", Var::object({{"type", "video"},
                                                                   {"aspect_ratio", aspectSent},
                                                                   {"resolution", "1080p"},
                                                                   {"duration", fmt::format("{}s", duration)}})}});
    const String root = geminiBase(assistant);
    const auto started = std::chrono::steady_clock::now();
    auto response = send("POST", morvel::Url(root.toStdString() + "/v1beta/interactions"), {{"x-goog-api-key", key}},
                         body, kVideoTimeoutMs, cancel);
    if (!succeeded(response)) {
        refund(Counter::videos, 1);
        return Out::fail(apiError("Gemini", response));
    }
    Video video;
    ContentItem item = readContent(response, "video");
    // The answer may hold a whole video as base64 text. The item has its own copy by now, so the
    // text is dropped before a possible download adds another large buffer.
    response.body = {};
    video.data = std::move(item.data);
    // The video arrives either inline or as an address to fetch; inline data wins.
    if (video.data.empty() && !item.uri.isEmpty()) {
        morvel::Url target(item.uri.toStringView());
        Headers headers;
        // The address comes from the answer, so the key goes along only when scheme, host and port
        // equal those of the configured service; otherwise the fetch runs without it. The test has
        // to come before target is moved into send.
        if (keyMayGoTo(target, morvel::Url(root.toStringView())))
            headers.emplace_back("x-goog-api-key", key);
        auto fetched = send("GET", std::move(target), std::move(headers), std::nullopt, kVideoTimeoutMs, cancel);
        // A failed download leaves the data empty and ends in the refund below.
        if (succeeded(fetched))
            video.data = fetched.body.takeBytes();
    }
    if (!item.mimeType.isEmpty())
        video.mimeType = std::move(item.mimeType);
    if (video.data.empty()) {
        refund(Counter::videos, 1);
        return Out::fail(tr("Gemini returned no video."));
    }
    log::info("Generation: video {} {} {} s ({} bytes, {:.1f} s)", settings.videoModel.toStringView(), aspectSent,
              seconds, video.data.size(), secondsSince(started));
    return Out::ok(std::move(video));
}

}  // namespace ardel::gen
