#pragma once
// The pure half of the CLIPBOARD protocol: text that another client sends (one reply or INCR
// pieces, capped, made valid UTF-8), and the pieces of an INCR transfer we send. The other
// client is not trusted: types, formats and sizes are checked here.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvel::x11 {

// The most text a paste takes, and how long it waits for the other client to take a step.
inline constexpr std::size_t kMaxClipboardBytes = std::size_t(64) << 20;
inline constexpr int kClipboardStepTimeoutMs = 1000;

// The type of a property reply, as far as text is concerned.
enum class ReplyType { utf8, latin1, incr, other };

class IncomingText {
public:
    enum class State { waiting, incremental, done, failed };

    explicit IncomingText(std::size_t maxBytes = kMaxClipboardBytes) : maxBytes_(maxBytes) {}

    // The reply to the conversion request; format is the property's (8 for text).
    void reply(ReplyType type, int format, std::span<const std::uint8_t> bytes);
    // One INCR piece; an empty one ends the transfer.
    void piece(ReplyType type, int format, std::span<const std::uint8_t> bytes);
    void fail() { state_ = State::failed; }

    State state() const { return state_; }
    // The text so far as valid UTF-8 (empty unless done).
    std::string text() const;

private:
    bool append(ReplyType type, int format, std::span<const std::uint8_t> bytes);

    std::size_t maxBytes_;
    State state_ = State::waiting;
    ReplyType encoding_ = ReplyType::utf8;
    std::string bytes_;
};

std::string latin1ToUtf8(std::string_view bytes);
// '?' for each character beyond Latin-1.
std::string utf8ToLatin1(std::string_view text);

// The pieces of one outgoing INCR transfer: each at most pieceBytes, then an empty one.
class OutgoingPieces {
public:
    OutgoingPieces(std::string data, std::size_t pieceBytes) : data_(std::move(data)), pieceBytes_(pieceBytes) {}
    std::size_t totalBytes() const { return data_.size(); }
    // The next piece (empty for the last), or false once that has been given.
    bool next(std::string_view& piece);

private:
    std::string data_;
    std::size_t pieceBytes_;
    std::size_t offset_ = 0;
    bool finished_ = false;
};

}  // namespace morvel::x11
