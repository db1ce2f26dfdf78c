#pragma once
// What the MCP fuzz targets hold every reply to: a JSON-RPC reply object (a result object or
// an error with an integer code and a text) or a non-empty batch of them.
#include "framework/core/Var.h"

namespace ardel::mcp::fuzz {

inline bool isReply(const morvel::Var& reply) {
    if (const morvel::Var::Array* batch = reply.getArray()) {
        if (batch->empty())
            return false;
        for (const morvel::Var& element : *batch)
            if (!isReply(element))
                return false;
        return true;
    }
    if (!reply.isObject() || reply["jsonrpc"].toString() != "2.0" || !reply.hasProperty("id"))
        return false;
    if (reply.hasProperty("result"))
        return !reply.hasProperty("error") && reply["result"].isObject();
    const morvel::Var& error = reply["error"];
    return error["code"].isInt() && error["message"].isString();
}

}  // namespace ardel::mcp::fuzz
