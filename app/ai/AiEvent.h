#pragma once
// What the assistant reports to the chat panel, in order; every turn ends with Finished. The
// kind codes are the panel's contract.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "framework/core/String.h"
#include "framework/graphics/image/Image.h"

namespace ardel {

struct AiEvent {
    enum Kind : int32_t { Text = 0, ToolCall = 1, ToolResult = 2, Status = 3, Error = 4, Finished = 5 };

    int32_t kind = Text;
    morvel::String text;    // the message; for tool events the tool name
    morvel::String detail;  // tool arguments or (shortened) result
    bool append = false;    // Text: continues the previous chunk directly
    bool ok = true;         // ToolResult: false when the tool failed
    morvel::Image image;    // ToolResult: the first picture the tool returned

    static AiEvent of(int32_t kind, morvel::String text) {
        AiEvent event;
        event.kind = kind;
        event.text = std::move(text);
        return event;
    }
};

using AiEmit = std::function<void(AiEvent)>;

// The panel's copy of a tool result is cut to this many bytes; the model gets the whole text.
inline constexpr std::size_t kToolDetailBytes = 300;

}  // namespace ardel
