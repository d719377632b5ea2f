#pragma once

#include <cstdint>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/md5.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

// Owners for the FFmpeg objects of the audio layer and of the encoder programs.
namespace sonvia::ff {

struct InputContextDeleter {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
// An output context owns its AVIOContext: closed here unless closed before (pb null).
struct OutputContextDeleter {
  void operator()(AVFormatContext* ctx) const {
    if (ctx->pb != nullptr) avio_closep(&ctx->pb);
    avformat_free_context(ctx);
  }
};
struct CodecContextDeleter {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct PacketDeleter {
  void operator()(AVPacket* pkt) const { av_packet_free(&pkt); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct SwrDeleter {
  void operator()(SwrContext* swr) const { swr_free(&swr); }
};
struct AudioFifoDeleter {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
// Samples allocated by av_samples_alloc_array_and_samples: the first plane owns them all.
struct SampleBufferDeleter {
  void operator()(std::uint8_t** planes) const {
    av_freep(&planes[0]);
    av_freep(&planes);
  }
};

// A hash state allocated by av_md5_alloc.
struct AvFreeDeleter {
  void operator()(void* p) const { av_free(p); }
};

using InputContext = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using OutputContext = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Swr = std::unique_ptr<SwrContext, SwrDeleter>;
using AudioFifo = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;
using SampleBuffer = std::unique_ptr<std::uint8_t*, SampleBufferDeleter>;
using Md5 = std::unique_ptr<AVMD5, AvFreeDeleter>;

// An AVDictionary of options; FFmpeg calls may replace what address() points to.
class Dictionary {
 public:
  Dictionary() = default;
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;
  ~Dictionary() { av_dict_free(&dict_); }
  bool Set(const char* key, const char* value) { return av_dict_set(&dict_, key, value, 0) >= 0; }
  AVDictionary** address() { return &dict_; }

 private:
  AVDictionary* dict_ = nullptr;
};

// An AVChannelLayout that frees what it holds.
class ChannelLayout {
 public:
  ChannelLayout() = default;
  explicit ChannelLayout(int channels) { av_channel_layout_default(&layout_, channels); }
  ChannelLayout(const ChannelLayout&) = delete;
  ChannelLayout& operator=(const ChannelLayout&) = delete;
  ~ChannelLayout() { av_channel_layout_uninit(&layout_); }

  // Copies other; an unspecified order becomes the default layout of its channel count.
  void AssignNative(const AVChannelLayout& other) {
    av_channel_layout_uninit(&layout_);
    if (other.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_copy(&layout_, &other) < 0) {
      av_channel_layout_default(&layout_, other.nb_channels);
    }
  }
  // Copies other exactly.
  void Assign(const AVChannelLayout& other) {
    av_channel_layout_uninit(&layout_);
    if (av_channel_layout_copy(&layout_, &other) < 0) av_channel_layout_default(&layout_, 0);
  }
  const AVChannelLayout* get() const { return &layout_; }
  AVChannelLayout* get() { return &layout_; }
  int channels() const { return layout_.nb_channels; }

 private:
  AVChannelLayout layout_{};
};

}  // namespace sonvia::ff
