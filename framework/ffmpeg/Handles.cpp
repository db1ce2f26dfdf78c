#include "framework/ffmpeg/Handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace morvel::ffmpeg {

void Deleter::operator()(AVFormatContext* p) const noexcept {
    avformat_close_input(&p);
}
void Deleter::operator()(AVCodecContext* p) const noexcept {
    avcodec_free_context(&p);
}
void Deleter::operator()(AVFrame* p) const noexcept {
    av_frame_free(&p);
}
void Deleter::operator()(AVPacket* p) const noexcept {
    av_packet_free(&p);
}
void Deleter::operator()(SwsContext* p) const noexcept {
    sws_freeContext(p);
}
void Deleter::operator()(AVFilterGraph* p) const noexcept {
    avfilter_graph_free(&p);
}
void Deleter::operator()(SwrContext* p) const noexcept {
    swr_free(&p);
}
void Deleter::operator()(AVAudioFifo* p) const noexcept {
    av_audio_fifo_free(p);
}
void OutputFormatDeleter::operator()(AVFormatContext* p) const noexcept {
    avformat_free_context(p);
}

}  // namespace morvel::ffmpeg
