#pragma once
// What the model is told of one tools/call reply of the agent's server.
#include "app/ai/ToolRunner.h"
#include "framework/core/Var.h"

namespace ardel::detail {

// Null (no answer in time): the error "Ardel did not answer (busy?)"; a JSON-RPC error: its
// message as an error; else the result's text parts joined with line feeds, its pictures and
// its "isError". A reply with neither is an empty success.
ToolOutput toolOutputOf(const morvel::Var& reply);

}  // namespace ardel::detail
