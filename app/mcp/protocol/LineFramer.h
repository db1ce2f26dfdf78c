#pragma once
// Cuts a byte stream into MCP's one-message lines, shared by the standard-input transport and
// the bridge. Bytes are appended as they are read; next() hands out each complete line in
// order, without its "\n" and one trailing "\r", and skips lines that are empty or hold only
// spaces and tabs. A line may span any number of reads, up to kMaxLineBytes: the first byte
// past that turns the line into one `overlong` item, and everything up to its "\n" is dropped
// unbuffered, so no input can grow the buffer without bound.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace ardel::mcp {

class LineFramer {
public:
    // As HTTP bodies: the largest message either transport takes, "\r" included.
    static constexpr std::size_t kMaxLineBytes = 64u * 1024 * 1024;

    enum class Item { none, line, overlong };

    explicit LineFramer(std::size_t maxLineBytes = kMaxLineBytes) : maxLineBytes_(maxLineBytes) {}

    void append(std::string_view bytes);
    // Drops the line being gathered, and everything up to its "\n" still to come: after memory
    // ran out in append, the line cannot be told whole.
    void discardLine();
    // The next complete message line into `line`, an overlong line's notice, or none until
    // more bytes come.
    Item next(std::string& line);

private:
    void finishLine();

    std::size_t maxLineBytes_;
    std::string partial_;  // the line being gathered
    std::deque<std::pair<Item, std::string>> ready_;
    bool discarding_ = false;  // inside an overlong line, until its "\n"
};

}  // namespace ardel::mcp
