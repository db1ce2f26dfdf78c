// libavutil, the utilities (memory, frames, dictionaries, options, logging, arithmetic), opened on first use.
#include <cstdarg>
#include <cstdint>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/avutil.h>
#include <libavutil/buffer.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/macros.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
#include <libavutil/version.h>
}

#include "framework/system/linux/LazyLibrary.h"

namespace {
// The soname of the major version the headers declare.
constinit morvel::platform::LazyLibrary avutil{"libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)};
}  // namespace

// clang-format off
MORVEL_FORWARD(avutil, AVAudioFifo*, av_audio_fifo_alloc, (enum AVSampleFormat sample_fmt, int channels, int nb_samples), (sample_fmt, channels, nb_samples))
MORVEL_FORWARD(avutil, void, av_audio_fifo_free, (AVAudioFifo* af), (af))
MORVEL_FORWARD(avutil, int, av_audio_fifo_read, (AVAudioFifo* af, void** data, int nb_samples), (af, data, nb_samples))
MORVEL_FORWARD(avutil, int, av_audio_fifo_size, (AVAudioFifo* af), (af))
MORVEL_FORWARD(avutil, int, av_audio_fifo_write, (AVAudioFifo* af, void** data, int nb_samples), (af, data, nb_samples))
MORVEL_FORWARD(avutil, AVBufferRef*, av_buffer_create, (uint8_t* data, size_t size, void (*free)(void* opaque, uint8_t* data), void* opaque, int flags), (data, size, free, opaque, flags))
MORVEL_FORWARD(avutil, void*, av_buffer_get_opaque, (const AVBufferRef* buf), (buf))
MORVEL_FORWARD(avutil, AVBufferRef*, av_buffer_ref, (const AVBufferRef* buf), (buf))
MORVEL_FORWARD(avutil, void, av_buffer_unref, (AVBufferRef** buf), (buf))
MORVEL_FORWARD(avutil, int, av_channel_layout_compare, (const AVChannelLayout* chl, const AVChannelLayout* chl1), (chl, chl1))
MORVEL_FORWARD(avutil, int, av_channel_layout_copy, (AVChannelLayout* dst, const AVChannelLayout* src), (dst, src))
MORVEL_FORWARD(avutil, void, av_channel_layout_default, (AVChannelLayout* ch_layout, int nb_channels), (ch_layout, nb_channels))
MORVEL_FORWARD(avutil, void, av_channel_layout_uninit, (AVChannelLayout* channel_layout), (channel_layout))
MORVEL_FORWARD(avutil, const char*, av_color_primaries_name, (enum AVColorPrimaries primaries), (primaries))
MORVEL_FORWARD(avutil, const char*, av_color_space_name, (enum AVColorSpace space), (space))
MORVEL_FORWARD(avutil, const char*, av_color_transfer_name, (enum AVColorTransferCharacteristic transfer), (transfer))
MORVEL_FORWARD(avutil, int, av_compare_ts, (int64_t ts_a, AVRational tb_a, int64_t ts_b, AVRational tb_b), (ts_a, tb_a, ts_b, tb_b))
MORVEL_FORWARD(avutil, AVRational, av_d2q, (double d, int max), (d, max))
MORVEL_FORWARD(avutil, void, av_dict_free, (AVDictionary** m), (m))
MORVEL_FORWARD(avutil, AVDictionaryEntry*, av_dict_get, (const AVDictionary* m, const char* key, const AVDictionaryEntry* prev, int flags), (m, key, prev, flags))
MORVEL_FORWARD(avutil, int, av_dict_set, (AVDictionary** pm, const char* key, const char* value, int flags), (pm, key, value, flags))
MORVEL_FORWARD(avutil, double, av_display_rotation_get, (const int32_t matrix[9]), (matrix))
MORVEL_FORWARD(avutil, AVFrame*, av_frame_alloc, (), ())
MORVEL_FORWARD(avutil, AVFrame*, av_frame_clone, (const AVFrame* src), (src))
MORVEL_FORWARD(avutil, void, av_frame_free, (AVFrame** frame), (frame))
MORVEL_FORWARD(avutil, int, av_frame_get_buffer, (AVFrame* frame, int align), (frame, align))
MORVEL_FORWARD(avutil, int, av_frame_make_writable, (AVFrame* frame), (frame))
MORVEL_FORWARD(avutil, int, av_frame_ref, (AVFrame* dst, const AVFrame* src), (dst, src))
MORVEL_FORWARD(avutil, void, av_frame_unref, (AVFrame* frame), (frame))
MORVEL_FORWARD(avutil, void, av_free, (void* ptr), (ptr))
MORVEL_FORWARD(avutil, void, av_freep, (void* ptr), (ptr))
MORVEL_FORWARD(avutil, void, av_image_copy_plane, (uint8_t* dst, int dst_linesize, const uint8_t* src, int src_linesize, int bytewidth, int height), (dst, dst_linesize, src, src_linesize, bytewidth, height))
MORVEL_FORWARD(avutil, unsigned, av_int_list_length_for_size, (unsigned elsize, const void* list, uint64_t term), (elsize, list, term))
MORVEL_FORWARD(avutil, int, av_log_format_line2, (void* ptr, int level, const char* fmt, va_list vl, char* line, int line_size, int* print_prefix), (ptr, level, fmt, vl, line, line_size, print_prefix))
MORVEL_FORWARD(avutil, void, av_log_set_callback, (void (*callback)(void*, int, const char*, va_list)), (callback))
MORVEL_FORWARD(avutil, void*, av_malloc, (size_t size), (size))
MORVEL_FORWARD(avutil, int, av_opt_set, (void* obj, const char* name, const char* val, int search_flags), (obj, name, val, search_flags))
MORVEL_FORWARD(avutil, int, av_opt_set_bin, (void* obj, const char* name, const uint8_t* val, int size, int search_flags), (obj, name, val, size, search_flags))
MORVEL_FORWARD(avutil, int, av_opt_set_int, (void* obj, const char* name, int64_t val, int search_flags), (obj, name, val, search_flags))
MORVEL_FORWARD(avutil, const AVPixFmtDescriptor*, av_pix_fmt_desc_get, (enum AVPixelFormat pix_fmt), (pix_fmt))
MORVEL_FORWARD(avutil, int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
MORVEL_FORWARD(avutil, int64_t, av_rescale_q_rnd, (int64_t a, AVRational bq, AVRational cq, enum AVRounding rnd), (a, bq, cq, rnd))
MORVEL_FORWARD(avutil, char*, av_strdup, (const char* s), (s))
MORVEL_FORWARD(avutil, int, av_strerror, (int errnum, char* errbuf, size_t errbuf_size), (errnum, errbuf, errbuf_size))
// clang-format on

// The variadic logger forwards to its va_list form.
extern "C" void av_log(void* context, int level, const char* format, ...) {
    static const auto real = morvel::platform::lazyFunction<decltype(av_vlog)>(avutil, "av_vlog");
    va_list arguments;
    va_start(arguments, format);
    real(context, level, format, arguments);
    va_end(arguments);
}
