#pragma once
// One command-line agent's output, fed whole and in pieces of every size (the first byte
// picks it): the same events, session, and other output either way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app/ai/AiSettings.h"
#include "app/ai/CliStream.h"

namespace ardel::fuzz {

inline void feedBothWays(AiProvider provider, const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return;
    const std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<int> whole, pieces;
    morvel::String wholeSession, piecesSession;
    CliStream a(
        provider, [&](AiEvent event) { whole.push_back(event.kind); }, wholeSession);
    a.feed(output);
    a.finish();
    CliStream b(
        provider, [&](AiEvent event) { pieces.push_back(event.kind); }, piecesSession);
    const size_t step = data[0] % 64 + 1;
    for (size_t at = 0; at < output.size(); at += step)
        b.feed(output.substr(at, step));
    b.finish();
    if (whole != pieces || wholeSession != piecesSession || a.otherOutput() != b.otherOutput())
        std::abort();
}

}  // namespace ardel::fuzz
