#pragma once
// A custom I/O context: the demuxer reads a byte source of known length through a callable
// instead of opening a file, seeking freely within it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/ffmpeg/Handles.h"

struct AVInputFormat;
struct AVIOContext;

namespace morvel::ffmpeg {

class StreamIo {
public:
    // Up to `size` bytes from `position` into `buffer`: how many (0 at the end), or -1 when the
    // source cannot be read there.
    using ReadAt = std::function<std::int64_t(std::uint64_t position, std::uint8_t* buffer, std::size_t size)>;

    StreamIo(std::int64_t length, ReadAt read);
    // The demuxer opened over it must be closed first.
    ~StreamIo();
    StreamIo(const StreamIo&) = delete;
    StreamIo& operator=(const StreamIo&) = delete;

    // Opens and probes a demuxer over the source from its start (as `hint` when not null),
    // replacing `format`: 0 or an FFmpeg error. A context opened before is closed first.
    int openInput(FormatContextPtr& format, const AVInputFormat* hint);

private:
    static int readPacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seekPacket(void* opaque, std::int64_t offset, int whence);
    void freeContext();

    std::int64_t length_;
    ReadAt read_;
    std::uint64_t position_ = 0;
    AVIOContext* context_ = nullptr;
};

}  // namespace morvel::ffmpeg
