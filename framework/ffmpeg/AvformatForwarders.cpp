// libavformat, the demuxers, muxers and I/O contexts, opened on first use.
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
}

#include "framework/system/linux/LazyLibrary.h"

namespace {
// The soname of the major version the headers declare.
constinit morvel::platform::LazyLibrary avformat{"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)};
}  // namespace

// clang-format off
MORVEL_FORWARD(avformat, enum AVCodecID, av_codec_get_id, (const struct AVCodecTag* const* tags, unsigned int tag), (tags, tag))
MORVEL_FORWARD(avformat, int, av_codec_get_tag2, (const struct AVCodecTag* const* tags, enum AVCodecID id, unsigned int* tag), (tags, id, tag))
MORVEL_FORWARD(avformat, int, av_find_best_stream, (AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream, const AVCodec** decoder_ret, int flags), (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
MORVEL_FORWARD(avformat, const AVInputFormat*, av_find_input_format, (const char* short_name), (short_name))
MORVEL_FORWARD(avformat, int, av_interleaved_write_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt))
MORVEL_FORWARD(avformat, int, av_read_frame, (AVFormatContext* s, AVPacket* pkt), (s, pkt))
MORVEL_FORWARD(avformat, int, av_seek_frame, (AVFormatContext* s, int stream_index, int64_t timestamp, int flags), (s, stream_index, timestamp, flags))
MORVEL_FORWARD(avformat, uint8_t*, av_stream_get_side_data, (const AVStream* stream, enum AVPacketSideDataType type, size_t* size), (stream, type, size))
MORVEL_FORWARD(avformat, uint8_t*, av_stream_new_side_data, (AVStream* stream, enum AVPacketSideDataType type, size_t size), (stream, type, size))
MORVEL_FORWARD(avformat, int, av_write_trailer, (AVFormatContext* s), (s))
MORVEL_FORWARD(avformat, AVFormatContext*, avformat_alloc_context, (), ())
MORVEL_FORWARD(avformat, int, avformat_alloc_output_context2, (AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name, const char* filename), (ctx, oformat, format_name, filename))
MORVEL_FORWARD(avformat, void, avformat_close_input, (AVFormatContext** s), (s))
MORVEL_FORWARD(avformat, const AVIndexEntry*, avformat_index_get_entry_from_timestamp, (AVStream* st, int64_t wanted_timestamp, int flags), (st, wanted_timestamp, flags))
MORVEL_FORWARD(avformat, int, avformat_find_stream_info, (AVFormatContext* ic, AVDictionary** options), (ic, options))
MORVEL_FORWARD(avformat, void, avformat_free_context, (AVFormatContext* s), (s))
MORVEL_FORWARD(avformat, AVStream*, avformat_new_stream, (AVFormatContext* s, const AVCodec* c), (s, c))
MORVEL_FORWARD(avformat, int, avformat_open_input, (AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options), (ps, url, fmt, options))
MORVEL_FORWARD(avformat, int, avformat_seek_file, (AVFormatContext* s, int stream_index, int64_t min_ts, int64_t ts, int64_t max_ts, int flags), (s, stream_index, min_ts, ts, max_ts, flags))
MORVEL_FORWARD(avformat, int, avformat_write_header, (AVFormatContext* s, AVDictionary** options), (s, options))
MORVEL_FORWARD(avformat, AVIOContext*, avio_alloc_context, (unsigned char* buffer, int buffer_size, int write_flag, void* opaque, int (*read_packet)(void* opaque, uint8_t* buf, int buf_size), int (*write_packet)(void* opaque, uint8_t* buf, int buf_size), int64_t (*seek)(void* opaque, int64_t offset, int whence)), (buffer, buffer_size, write_flag, opaque, read_packet, write_packet, seek))
MORVEL_FORWARD(avformat, int, avio_close_dyn_buf, (AVIOContext* s, uint8_t** pbuffer), (s, pbuffer))
MORVEL_FORWARD(avformat, int, avio_closep, (AVIOContext** s), (s))
MORVEL_FORWARD(avformat, void, avio_context_free, (AVIOContext** s), (s))
MORVEL_FORWARD(avformat, int, avio_open2, (AVIOContext** s, const char* url, int flags, const AVIOInterruptCB* int_cb, AVDictionary** options), (s, url, flags, int_cb, options))
MORVEL_FORWARD(avformat, int, avio_open_dyn_buf, (AVIOContext** s), (s))
// clang-format on
