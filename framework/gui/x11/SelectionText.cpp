#include "framework/gui/x11/internal/SelectionText.h"

#include <algorithm>

#include "framework/core/Unicode.h"

namespace morvel::x11 {

void IncomingText::reply(ReplyType type, int format, std::span<const std::uint8_t> bytes) {
    if (state_ != State::waiting)
        return;
    if (type == ReplyType::incr) {
        // The size is only a hint (at least the total); nothing is reserved from it.
        state_ = format == 32 ? State::incremental : State::failed;
        return;
    }
    state_ = append(type, format, bytes) ? State::done : State::failed;
}

void IncomingText::piece(ReplyType type, int format, std::span<const std::uint8_t> bytes) {
    if (state_ != State::incremental)
        return;
    if (bytes.empty()) {
        state_ = State::done;
        return;
    }
    if (!append(type, format, bytes))
        state_ = State::failed;
}

bool IncomingText::append(ReplyType type, int format, std::span<const std::uint8_t> bytes) {
    if (format != 8 || (type != ReplyType::utf8 && type != ReplyType::latin1))
        return false;
    // One transfer, one encoding.
    if (!bytes_.empty() && type != encoding_)
        return false;
    if (bytes.size() > maxBytes_ - bytes_.size())
        return false;
    encoding_ = type;
    bytes_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return true;
}

std::string IncomingText::text() const {
    if (state_ != State::done)
        return {};
    return encoding_ == ReplyType::latin1 ? latin1ToUtf8(bytes_) : unicode::toValidUTF8(bytes_);
}

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        unicode::appendUTF8(out, char32_t(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const char32_t c = unicode::decodeUTF8(text, offset);
        out.push_back(c <= 0xFF ? char(c) : '?');
    }
    return out;
}

bool OutgoingPieces::next(std::string_view& piece) {
    if (finished_)
        return false;
    const std::size_t n = std::min(pieceBytes_, data_.size() - offset_);
    piece = std::string_view(data_).substr(offset_, n);
    offset_ += n;
    finished_ = n == 0;
    return true;
}

}  // namespace morvel::x11
