/*
 * Builds, sends and reads the HTTP requests that the generators share. A caller forms an address
 * with base, passes it to send and tests the answer with succeeded. It then reads the answer
 * through parseBody and decodeBase64, or turns it into a message with apiError. No state is kept
 * between calls.
 */
#include "app/ai/TextCut.h"
#include "app/ai/internal/GenRequests.h"
#include "app/base/Language.h"
#include "framework/core/Base64.h"
#include "framework/core/JSON.h"

namespace ardel::gen::detail {

using morvel::String;
using morvel::Var;

String str(const Var& value) {
    return value.isNull() ? String() : value.toString();
}

// Trailing slashes go because callers append paths that begin with one; a setting ending in "/"
// would otherwise give "//v1".
String base(std::string_view setting, std::string_view defaultUrl) {
    std::string_view url = setting.empty() ? defaultUrl : setting;
    while (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    return String(url);
}

morvel::HttpResponse send(std::string_view method, morvel::Url url, Headers headers, const std::optional<Var>& body,
                          int timeoutMs, CancelFlag cancel) {
    morvel::HttpRequest request;
    request.url = std::move(url);
    request.method = String(method);
    // Without a body, as in the GET calls, no Content-Type is added.
    if (body) {
        headers.emplace_back("Content-Type", "application/json");
        const String text = morvel::JSON::toString(*body);
        request.body = morvel::MemoryBlock(text.data(), text.sizeInBytes());
    }
    request.headers = std::move(headers);
    request.timeoutMs = timeoutMs;
    request.maxResponseBytes = kMaxAnswerBytes;
    // Without a flag neither hook is set. The progress callback reports false as soon as the flag
    // is raised.
    if (cancel != nullptr) {
        request.cancel = cancel;
        request.progress = [cancel](std::int64_t, std::int64_t) { return !cancel->load(); };
    }
    return morvel::HttpClient::perform(request);
}

// Demands the same scheme, host and port, so a key for an https service doesn't go out over http
// or to another port. The empty-scheme test keeps two addresses that both lack a scheme from
// counting as a match.
bool keyMayGoTo(const morvel::Url& uri, const morvel::Url& service) {
    return !uri.scheme.isEmpty() && uri.scheme == service.scheme && uri.host == service.host &&
           uri.getPort() == service.getPort();
}

bool succeeded(const morvel::HttpResponse& response) {
    return response.status >= 200 && response.status <= 299;
}

namespace {

String messageOr(const Var& object, std::string_view fallbackKey) {
    String message = str(object["message"]);
    return message.isEmpty() ? str(object[fallbackKey]) : message;
}

// Tries the known error shapes in turn: error as text or object, then detail as object, list or
// text. {"error": {"code": 429}} has no message, so it gives "429"; a list gives the msg of its
// first entry. An empty result means nothing usable was found.
String detailOf(const Var& body) {
    if (!body.isObject())
        return {};
    const Var& error = body["error"];
    String detail = error.isString() ? error.toString() : error.isObject() ? messageOr(error, "code") : String();
    if (!detail.isEmpty())
        return detail;
    const Var& d = body["detail"];
    if (d.isObject())
        return messageOr(d, "status");
    if (d.isArray() && d.size() > 0)
        return str(d[size_t{0}]["msg"]);
    if (d.isString())
        return d.toString();
    return {};
}

}  // namespace

String apiError(std::string_view service, const morvel::HttpResponse& response) {
    // With status 0 there is no body to quote, so the transport error is shown instead.
    if (response.status == 0)
        return trf("{}: could not connect ({})", service, response.error.toStringView());
    const String raw = response.bodyAsString();
    String detail = detailOf(parseBody(response));
    // A body without a usable detail, such as an HTML page from a proxy, is quoted itself, cut by
    // kErrorBodyBytes.
    if (detail.isEmpty())
        detail = cutText(raw.toStringView(), kErrorBodyBytes);
    if (response.status == 401 || response.status == 403)
        return trf("{}: the API key was rejected ({}): {}", service, response.status, detail.toStringView());
    if (response.status == 429)
        return trf("{}: rate limit or quota reached: {}", service, detail.toStringView());
    return trf("{}: error {}: {}", service, response.status, detail.toStringView());
}

// Invalid base64 gives an empty vector, which callers treat as no data. A string value is read in
// place; the temporary made for other values lives until decode returns.
std::vector<std::uint8_t> decodeBase64(const Var& value) {
    const String* text = value.getStringPointer();
    auto bytes = morvel::Base64::decode(text != nullptr ? text->toStringView() : str(value).toStringView());
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>();
}

Var parseBody(const morvel::HttpResponse& response) {
    const auto& bytes = response.body.getBytes();
    return morvel::JSON::fromString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace ardel::gen::detail
