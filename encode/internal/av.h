// FFmpeg's libraries, loaded when the first video is written. Linked, they
// bring in over a hundred more libraries and cost every start of the
// program more than a whole render run does.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <string>

#include "base/result.h"

namespace encode::detail {

// clang-format off
#define ENCODE_AVUTIL_FUNCTIONS(X) \
    X(av_strerror) X(av_log_set_level) X(av_malloc) X(av_free) X(av_freep) X(av_dict_set) \
    X(av_dict_set_int) X(av_dict_free) X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer) \
    X(av_frame_make_writable)
#define ENCODE_AVCODEC_FUNCTIONS(X) \
    X(avcodec_find_encoder_by_name) X(avcodec_alloc_context3) X(avcodec_free_context) X(avcodec_open2) \
    X(avcodec_parameters_from_context) X(avcodec_send_frame) X(avcodec_receive_packet) X(av_packet_alloc) \
    X(av_packet_free) X(av_packet_rescale_ts)
#define ENCODE_AVFORMAT_FUNCTIONS(X) \
    X(avformat_alloc_output_context2) X(avformat_free_context) X(avformat_new_stream) \
    X(avformat_write_header) X(av_interleaved_write_frame) X(av_write_trailer) X(avio_alloc_context) \
    X(avio_context_free) X(avio_flush)
// clang-format on

struct Av {
#define ENCODE_AV_MEMBER(name) decltype(&::name) name = nullptr;
    ENCODE_AVUTIL_FUNCTIONS(ENCODE_AV_MEMBER)
    ENCODE_AVCODEC_FUNCTIONS(ENCODE_AV_MEMBER)
    ENCODE_AVFORMAT_FUNCTIONS(ENCODE_AV_MEMBER)
#undef ENCODE_AV_MEMBER
};

// The loaded functions; valid once av_load has succeeded.
const Av& av();
// Loads the libraries of the major versions compiled against, once. A
// failure (CannotCreate: no video can be made) says why they cannot be had.
base::Result av_load();

}  // namespace encode::detail
