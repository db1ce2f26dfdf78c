/*
 * Cuts bytes that arrive in pieces of any size into lines, queued in order for next(); append()
 * carries an unfinished line over to its next call.
 */
#include "app/mcp/protocol/LineFramer.h"

namespace ardel::mcp {

void LineFramer::append(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto newline = bytes.find('\n');
        if (discarding_) {
            if (newline == std::string_view::npos)
                return;
            discarding_ = false;
            bytes.remove_prefix(newline + 1);
            continue;
        }
        const std::string_view piece = bytes.substr(0, newline);
        // A carriage return counts towards the limit: at 5 bytes, "abcde\r\n" is overlong. Nothing
        // is consumed here, so the next pass skips to the newline.
        if (partial_.size() + piece.size() > maxLineBytes_) {
            std::string().swap(partial_);
            ready_.emplace_back(Item::overlong, std::string());
            discarding_ = true;
            continue;
        }
        partial_.append(piece);
        if (newline == std::string_view::npos)
            return;
        bytes.remove_prefix(newline + 1);
        finishLine();
    }
}

void LineFramer::discardLine() {
    // Swapping with an empty string releases the buffer, which clear() would usually keep.
    std::string().swap(partial_);
    discarding_ = true;
}

void LineFramer::finishLine() {
    if (!partial_.empty() && partial_.back() == '\r')
        partial_.pop_back();
    // Lines of only spaces and tabs yield no item.
    if (partial_.find_first_not_of(" \t") == std::string::npos) {
        partial_.clear();
        return;
    }
    ready_.emplace_back(Item::line, std::move(partial_));
    partial_.clear();
}

LineFramer::Item LineFramer::next(std::string& line) {
    if (ready_.empty())
        return Item::none;
    const Item item = ready_.front().first;
    line = std::move(ready_.front().second);
    ready_.pop_front();
    return item;
}

}  // namespace ardel::mcp
