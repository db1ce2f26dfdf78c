#pragma once
// What the bridge writes to its client for one answer of the running editor.
#include <string>
#include <string_view>

#include "framework/core/Var.h"

namespace ardel::mcp::detail {

struct BridgeAnswer {
    int status = 0;  // 0: no HTTP answer came
    std::string_view contentType;
    std::string_view body;
    std::string_view clientError;  // why no answer came
};

// The bytes for the client: a JSON body (or the data lines of an event stream), or, for a
// message holding requests, a -32603 line naming the status or the failure; empty for none.
std::string bridgeOutput(const BridgeAnswer& answer, const morvel::Var& message);

}  // namespace ardel::mcp::detail
