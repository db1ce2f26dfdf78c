// libavcodec, the decoders, encoders and packets, opened on first use.
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/codec.h>
#include <libavcodec/codec_id.h>
#include <libavcodec/codec_par.h>
#include <libavcodec/packet.h>
#include <libavcodec/version.h>
#include <libavutil/macros.h>
}

#include "framework/system/linux/LazyLibrary.h"

namespace {
// The soname of the major version the headers declare.
constinit morvel::platform::LazyLibrary avcodec{"libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)};
}  // namespace

// clang-format off
MORVEL_FORWARD(avcodec, int, av_get_audio_frame_duration2, (AVCodecParameters* par, int frame_bytes), (par, frame_bytes))
MORVEL_FORWARD(avcodec, int, av_get_exact_bits_per_sample, (enum AVCodecID codec_id), (codec_id))
MORVEL_FORWARD(avcodec, AVPacket*, av_packet_alloc, (), ())
MORVEL_FORWARD(avcodec, void, av_packet_free, (AVPacket** pkt), (pkt))
MORVEL_FORWARD(avcodec, uint8_t*, av_packet_get_side_data, (const AVPacket* pkt, enum AVPacketSideDataType type, size_t* size), (pkt, type, size))
MORVEL_FORWARD(avcodec, void, av_packet_move_ref, (AVPacket* dst, AVPacket* src), (dst, src))
MORVEL_FORWARD(avcodec, void, av_packet_rescale_ts, (AVPacket* pkt, AVRational tb_src, AVRational tb_dst), (pkt, tb_src, tb_dst))
MORVEL_FORWARD(avcodec, void, av_packet_unref, (AVPacket* pkt), (pkt))
MORVEL_FORWARD(avcodec, AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
MORVEL_FORWARD(avcodec, int, avcodec_default_get_buffer2, (AVCodecContext* s, AVFrame* frame, int flags), (s, frame, flags))
MORVEL_FORWARD(avcodec, const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
MORVEL_FORWARD(avcodec, const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
MORVEL_FORWARD(avcodec, const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
MORVEL_FORWARD(avcodec, void, avcodec_flush_buffers, (AVCodecContext* avctx), (avctx))
MORVEL_FORWARD(avcodec, void, avcodec_free_context, (AVCodecContext** avctx), (avctx))
MORVEL_FORWARD(avcodec, const char*, avcodec_get_name, (enum AVCodecID id), (id))
MORVEL_FORWARD(avcodec, int, avcodec_open2, (AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options), (avctx, codec, options))
MORVEL_FORWARD(avcodec, int, avcodec_parameters_copy, (AVCodecParameters* dst, const AVCodecParameters* src), (dst, src))
MORVEL_FORWARD(avcodec, int, avcodec_parameters_from_context, (AVCodecParameters* par, const AVCodecContext* codec), (par, codec))
MORVEL_FORWARD(avcodec, int, avcodec_parameters_to_context, (AVCodecContext* codec, const AVCodecParameters* par), (codec, par))
MORVEL_FORWARD(avcodec, int, avcodec_receive_frame, (AVCodecContext* avctx, AVFrame* frame), (avctx, frame))
MORVEL_FORWARD(avcodec, int, avcodec_receive_packet, (AVCodecContext* avctx, AVPacket* avpkt), (avctx, avpkt))
MORVEL_FORWARD(avcodec, int, avcodec_send_frame, (AVCodecContext* avctx, const AVFrame* frame), (avctx, frame))
MORVEL_FORWARD(avcodec, int, avcodec_send_packet, (AVCodecContext* avctx, const AVPacket* avpkt), (avctx, avpkt))
MORVEL_FORWARD(avcodec, unsigned, avcodec_version, (), ())
// clang-format on
