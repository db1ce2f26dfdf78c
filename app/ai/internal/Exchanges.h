#pragma once
// The exchange skeleton the three loops share: the cancel test before each request and after
// it, the status test, the parse, and the limit on requests.
#include <functional>
#include <utility>
#include <vector>

#include "app/ai/ConversationLoops.h"

namespace ardel::detail {

struct Exchange {
    morvel::String url;
    morvel::Var body;
    std::vector<std::pair<morvel::String, morvel::String>> headers;
};

enum class Outcome { ended, cancelled };

// Sends what build makes and hands each reply (null when it is not JSON) to handle, which
// answers true to go on; stops after kMaxExchanges requests. Throws apiError's text for a
// status outside 200..299. `cancelled` when the flag was found set after a request.
Outcome runExchanges(Turn& turn, const std::function<Exchange()>& build,
                     const std::function<bool(const morvel::Var& reply, const morvel::HttpResponse& response)>& handle);

[[noreturn]] void fail(const morvel::String& text);

}  // namespace ardel::detail
