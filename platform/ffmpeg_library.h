// The FFmpeg libraries, opened the first time a decoder needs them rather than
// when the program starts: they and what they depend on are well over a
// hundred shared objects, which only video and compressed music use. Every
// FFmpeg call of the decoders goes through this table.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace vkt::platform {

// Each function with the library it comes from.
#define VKT_FFMPEG_FUNCTIONS(X)                                                                            \
  X(avutil, av_channel_layout_compare)                                                                     \
  X(avutil, av_channel_layout_copy)                                                                        \
  X(avutil, av_channel_layout_default)                                                                     \
  X(avutil, av_channel_layout_uninit)                                                                      \
  X(avutil, av_dict_free)                                                                                  \
  X(avutil, av_dict_set)                                                                                   \
  X(avutil, av_frame_alloc)                                                                                \
  X(avutil, av_frame_free)                                                                                 \
  X(avutil, av_frame_unref)                                                                                \
  X(avutil, av_free)                                                                                       \
  X(avutil, av_freep)                                                                                      \
  X(avutil, av_log_set_level)                                                                              \
  X(avutil, av_malloc)                                                                                     \
  X(avutil, av_rescale)                                                                                    \
  X(avutil, av_rescale_q)                                                                                  \
  X(swresample, swr_alloc_set_opts2)                                                                       \
  X(swresample, swr_convert)                                                                               \
  X(swresample, swr_free)                                                                                  \
  X(swresample, swr_get_out_samples)                                                                       \
  X(swresample, swr_init)                                                                                  \
  X(swscale, sws_freeContext)                                                                              \
  X(swscale, sws_getCachedContext)                                                                         \
  X(swscale, sws_scale)                                                                                    \
  X(avcodec, av_packet_alloc)                                                                              \
  X(avcodec, av_packet_free)                                                                               \
  X(avcodec, av_packet_unref)                                                                              \
  X(avcodec, avcodec_alloc_context3)                                                                       \
  X(avcodec, avcodec_flush_buffers)                                                                        \
  X(avcodec, avcodec_free_context)                                                                         \
  X(avcodec, avcodec_open2)                                                                                \
  X(avcodec, avcodec_parameters_to_context)                                                                \
  X(avcodec, avcodec_receive_frame)                                                                        \
  X(avcodec, avcodec_send_packet)                                                                          \
  X(avformat, av_find_best_stream)                                                                         \
  X(avformat, av_read_frame)                                                                               \
  X(avformat, av_seek_frame)                                                                               \
  X(avformat, avformat_alloc_context)                                                                      \
  X(avformat, avformat_close_input)                                                                        \
  X(avformat, avformat_find_stream_info)                                                                   \
  X(avformat, avformat_open_input)                                                                         \
  X(avformat, avformat_seek_file)                                                                          \
  X(avformat, avio_alloc_context)                                                                          \
  X(avformat, avio_context_free)

struct FfmpegLibrary {
#define VKT_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
  VKT_FFMPEG_FUNCTIONS(VKT_FFMPEG_POINTER)
#undef VKT_FFMPEG_POINTER
};

// Opens the libraries on the first call (from any thread; later calls wait for
// the first); null when one of them or one of its functions is missing.
const FfmpegLibrary* FfmpegLibraryOpen();
// The table once FfmpegLibraryOpen has succeeded.
const FfmpegLibrary& Ff();
// Opens the libraries on a thread of their own, so that a service that will
// need them soon does not wait for them when it does. Once only.
void FfmpegLibraryPreload();

}  // namespace vkt::platform
