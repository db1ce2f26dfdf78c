#pragma once
// What the HTTP client sends after a redirect, decided apart from the transport that follows it.
//
// Only 301, 302, 303, 307 and 308 are followed. 301 and 302 turn a POST into a GET, and 303
// every method but GET and HEAD; the body and the fields that describe it are then dropped.
// 307 and 308 repeat method and body. A redirect to another origin (scheme, host or port differ)
// keeps only the caller's harmless fields (Accept, Accept-Language, Content-Language,
// Content-Type, User-Agent): API keys travel in custom fields as well as in Authorization, and
// must never reach a host the caller did not name. Fields once dropped stay dropped, also when
// a later redirect comes back. A redirect from https to http, or to any other scheme, is refused.
#include <utility>
#include <vector>

#include "framework/core/Result.h"
#include "framework/core/String.h"

namespace morvel::detail {

struct HttpOrigin {
    String scheme;  // lower-case
    String host;    // compared without regard to case
    int port = 0;   // the scheme's default port when the URL names none

    bool isSameAs(const HttpOrigin& other) const;
};

// One request of a chain of redirects.
struct HttpHop {
    String method;
    std::vector<std::pair<String, String>> headers;
    bool sendsBody = false;
};

// Whether a response of this status is a redirect the client follows (given a Location).
bool isFollowedRedirect(int status);
// The request that follows a redirect answered `status` while going from `from` to `to`, or
// why the redirect is not followed.
Result<HttpHop> redirectHop(const HttpHop& hop, int status, const HttpOrigin& from, const HttpOrigin& to);

}  // namespace morvel::detail
