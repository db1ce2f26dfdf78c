#pragma once
// Blocking HTTP requests. HttpClient keeps no state between requests: no connection reuse of
// its own, no cookies, no cache. The outcome is always an HttpResponse, never an exception: a
// status of 0 means that no HTTP answer came, and `error` then says why ("malformed URL",
// "bad URL", "no response", or the transport's description). An HTTP error status (4xx, 5xx)
// is not a failure: it comes back with its headers and body and an empty error.
//
// Every call blocks its thread until the answer, an error, or the request's time-out plus 5 s;
// it may be called from any number of threads at once, never from the message thread.
// Redirects are followed under HttpRedirect's rules: http and https only, never from https to
// http, and without the caller's own headers to another origin. TLS certificates are always
// verified.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/MemoryBlock.h"
#include "framework/core/String.h"
#include "framework/system/Url.h"

namespace morvel {

struct HttpRequest {
    Url url;
    String method = "GET";
    // Sent in this order; a later header of the same name (any case) replaces an earlier one.
    std::vector<std::pair<String, String>> headers;
    MemoryBlock body;  // sent only when not empty
    int timeoutMs = 30'000;
    // The most body bytes kept, counted as the body is decoded (a small compressed answer can
    // inflate to gigabytes), at most HttpClient::kMaxResponseBytes; past it the request fails
    // with "response too large". Callers that expect more (downloads) set their own.
    std::int64_t maxResponseBytes = 32 * 1024 * 1024;
    // Called once with (body size, body size) after the body has arrived; never on a failure.
    // Its result is ignored.
    std::function<bool(std::int64_t received, std::int64_t total)> progress;
    // When set, polled while the transfer runs (every kCancelCheckMs or so); once it reads
    // true the transfer stops and the request fails with "cancelled". It must outlive the call.
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
    int status = 0;  // 0 when no HTTP answer was obtained
    // The final response's headers (after redirects), as the server wrote them.
    std::vector<std::pair<String, String>> headers;
    MemoryBlock body;  // decoded when the server used a content coding
    String error;      // empty on success

    // The value of the first header of that name (case-insensitive); empty when none.
    String getHeader(std::string_view name) const;
    String bodyAsString() const;
};

class HttpClient {
public:
    // Extra time a call may block beyond the request's own time-out.
    static constexpr int kGraceMs = 5'000;
    // The largest response body any request may ask to keep.
    static constexpr std::int64_t kMaxResponseBytes = std::int64_t(1) << 31;
    // Redirects followed for one request; one more fails with "too many redirects".
    static constexpr int kMaxRedirects = 10;
    // How often a request with a cancel flag looks at it while the connection is quiet.
    static constexpr int kCancelCheckMs = 20;

    // Refuses a URL without scheme or host, or with a port above 65535 ("malformed URL"),
    // without touching the network; otherwise sends the request.
    static HttpResponse perform(const HttpRequest& request);
    // A GET without headers or body.
    static HttpResponse get(const Url& url, int timeoutMs);
    // A POST of the body with the one header ("Content-Type", contentType).
    static HttpResponse post(const Url& url, std::string_view body, std::string_view contentType, int timeoutMs);
};

namespace platform {
// The transport behind HttpClient::perform (libcurl on Linux), for a URL already checked.
HttpResponse httpPerform(const HttpRequest& request);
}  // namespace platform

}  // namespace morvel
