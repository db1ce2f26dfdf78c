// Any codex output, fed in pieces of every size: events only, and the same ones as whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/ai/AiSettings.h"
#include "app/ai/CliStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::string_view output(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<int> whole, pieces;
    morvel::String wholeSession, piecesSession;
    ardel::CliStream a(
        ardel::Codex, [&](ardel::AiEvent event) { whole.push_back(event.kind); }, wholeSession);
    a.feed(output);
    a.finish();
    ardel::CliStream b(
        ardel::Codex, [&](ardel::AiEvent event) { pieces.push_back(event.kind); }, piecesSession);
    const size_t step = data[0] % 64 + 1;
    for (size_t at = 0; at < output.size(); at += step)
        b.feed(output.substr(at, step));
    b.finish();
    if (whole != pieces || wholeSession != piecesSession || a.otherOutput() != b.otherOutput())
        std::abort();
    return 0;
}
