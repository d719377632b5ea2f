#include "AudioFileEncoder.h"

#include <algorithm>
#include <array>

#include "EncodedPackets.h"
#include "FfmpegLog.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace sonvia {
namespace {

constexpr int kMaxChannels = 8;
constexpr int kDefaultFrameSize = 4096;  // for encoders that take frames of any size
constexpr int kChunkFrames = 4096;       // input frames converted at a time

// The encoder's sample formats in the order they keep the input best.
std::array<AVSampleFormat, 6> Preferred(PcmSample sample) {
  using F = AVSampleFormat;
  switch (sample) {
    case PcmSample::S24:
      return {F::AV_SAMPLE_FMT_S32,  F::AV_SAMPLE_FMT_S32P, F::AV_SAMPLE_FMT_FLT,
              F::AV_SAMPLE_FMT_FLTP, F::AV_SAMPLE_FMT_S16,  F::AV_SAMPLE_FMT_S16P};
    case PcmSample::F32:
      return {F::AV_SAMPLE_FMT_FLT,  F::AV_SAMPLE_FMT_FLTP, F::AV_SAMPLE_FMT_S32,
              F::AV_SAMPLE_FMT_S32P, F::AV_SAMPLE_FMT_S16,  F::AV_SAMPLE_FMT_S16P};
    case PcmSample::U8:
    case PcmSample::S16:
      break;
  }
  return {F::AV_SAMPLE_FMT_S16,  F::AV_SAMPLE_FMT_S16P, F::AV_SAMPLE_FMT_FLT,
          F::AV_SAMPLE_FMT_FLTP, F::AV_SAMPLE_FMT_S32,  F::AV_SAMPLE_FMT_S32P};
}

// A resampled input is no longer exact in any integer format: it goes on in floating point,
// which also keeps the SoX resampler from dithering (with a seed of the clock) into 16 bits, so
// that the same source always gives the same output.
AVSampleFormat ChooseFormat(const AVCodec& codec, PcmSample sample, bool resampled) {
  if (codec.sample_fmts == nullptr) return AV_SAMPLE_FMT_NONE;
  for (AVSampleFormat wanted : Preferred(resampled ? PcmSample::F32 : sample)) {
    for (const AVSampleFormat* f = codec.sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
      if (*f == wanted) return wanted;
    }
  }
  return AV_SAMPLE_FMT_NONE;
}

// The layout the encoder names channels channels by.
bool ChooseLayout(const AVCodec& codec, const FileEncoderSetup& setup, const AVChannelLayout& input,
                  AVChannelLayout* out) {
  const int channels = input.nb_channels;
  if (codec.ch_layouts != nullptr) {
    for (const AVChannelLayout* l = codec.ch_layouts; l->nb_channels != 0; ++l) {
      if (l->nb_channels == channels) return av_channel_layout_copy(out, l) == 0;
    }
    return false;
  }
  if (!setup.layouts.empty()) {
    if (static_cast<std::size_t>(channels) > setup.layouts.size()) return false;
    return av_channel_layout_from_mask(out,
                                       setup.layouts[static_cast<std::size_t>(channels) - 1]) == 0;
  }
  if (input.order == AV_CHANNEL_ORDER_NATIVE) return av_channel_layout_copy(out, &input) == 0;
  av_channel_layout_default(out, channels);
  return true;
}

}  // namespace

std::unique_ptr<AudioFileEncoder> AudioFileEncoder::Open(
    const FileEncoderSetup& setup, const PcmInput& input, const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& tags) {
  if (input.layout == nullptr || input.layout->nb_channels < 1 ||
      input.layout->nb_channels > kMaxChannels || input.rate == 0 || path.empty()) {
    return nullptr;
  }
  ff::SilenceLog();
  std::unique_ptr<AudioFileEncoder> encoder(new AudioFileEncoder());
  if (!encoder->Init(setup, input, path, tags)) {
    encoder->closed_ = true;  // nothing to finish
    return nullptr;
  }
  return encoder;
}

AudioFileEncoder::~AudioFileEncoder() {
  if (!closed_) static_cast<void>(Close());
}

bool AudioFileEncoder::Init(const FileEncoderSetup& setup, const PcmInput& input,
                            const std::string& path,
                            const std::vector<std::pair<std::string, std::string>>& tags) {
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, setup.muxer, nullptr) < 0) return false;
  output_.reset(raw);
  if (!OpenCodec(setup, input)) return false;
  AVStream* stream = avformat_new_stream(raw, nullptr);
  if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, codec_.get()) < 0) {
    return false;
  }
  stream->time_base = codec_->time_base;
  for (const auto& [key, value] : tags) {
    if (!value.empty() && av_dict_set(&raw->metadata, key.c_str(), value.c_str(), 0) < 0) {
      return false;
    }
  }
  if (!OpenResampler(setup, input)) return false;
  frameSize_ = codec_->frame_size > 0 ? codec_->frame_size : kDefaultFrameSize;
  padLast_ = !(codec_->codec->capabilities &
               (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));
  fifo_.reset(av_audio_fifo_alloc(codec_->sample_fmt, codec_->ch_layout.nb_channels,
                                  2 * std::max(frameSize_, kChunkFrames)));
  packet_.reset(av_packet_alloc());
  frame_.reset(av_frame_alloc());
  if (!fifo_ || !packet_ || !frame_) return false;
  frame_->nb_samples = frameSize_;
  frame_->format = codec_->sample_fmt;
  frame_->sample_rate = codec_->sample_rate;
  if (av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout) < 0 ||
      av_frame_get_buffer(frame_.get(), 0) < 0) {
    return false;
  }

  ff::Dictionary options;
  if (!options.Set("protocol_whitelist", "file")) return false;
  const std::string url = "file:" + path;
  if (avio_open2(&raw->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, options.address()) < 0) {
    return false;
  }
  return avformat_write_header(raw, nullptr) >= 0;
}

bool AudioFileEncoder::OpenCodec(const FileEncoderSetup& setup, const PcmInput& input) {
  const AVCodec* codec = avcodec_find_encoder_by_name(setup.codec);
  if (codec == nullptr) return false;
  codec_.reset(avcodec_alloc_context3(codec));
  if (!codec_) return false;
  const bool resampled = setup.rate > 0 && setup.rate != static_cast<int>(input.rate);
  codec_->sample_fmt = ChooseFormat(*codec, input.sample, resampled);
  if (codec_->sample_fmt == AV_SAMPLE_FMT_NONE) return false;
  const int bytes = av_get_bytes_per_sample(codec_->sample_fmt);
  if (bytes == 4 && input.sample == PcmSample::S24) codec_->bits_per_raw_sample = 24;
  if (bytes == 2) codec_->bits_per_raw_sample = 16;
  codec_->sample_rate = setup.rate > 0 ? setup.rate : static_cast<int>(input.rate);
  if (!ChooseLayout(*codec, setup, *input.layout, &codec_->ch_layout)) return false;
  codec_->time_base = AVRational{1, codec_->sample_rate};
  if (setup.bitRate > 0) codec_->bit_rate = setup.bitRate;
  if (setup.compressionLevel >= 0) codec_->compression_level = setup.compressionLevel;
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  ff::Dictionary options;
  for (const auto& [key, value] : setup.options) {
    if (!options.Set(key.c_str(), value.c_str())) return false;
  }
  return avcodec_open2(codec_.get(), codec, options.address()) >= 0;
}

// From the input's format to the encoder's; the input's channels are taken as the encoder's
// layout names them, so that nothing is remixed.
bool AudioFileEncoder::OpenResampler(const FileEncoderSetup& setup, const PcmInput& input) {
  inSample_ = input.sample;
  inChannels_ = input.layout->nb_channels;
  inFrameBytes_ = static_cast<std::size_t>(inChannels_) * BytesOf(input.sample);
  frames_.SetFrameBytes(inFrameBytes_);
  SwrContext* raw = nullptr;
  if (swr_alloc_set_opts2(&raw, &codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate,
                          &codec_->ch_layout, UnpackedFormat(input.sample),
                          static_cast<int>(input.rate), 0, nullptr) < 0) {
    return false;
  }
  swr_.reset(raw);
  // Another rate through the SoX resampler at its own high quality (20 bits of precision): the
  // very high one doubles its cost and gains nothing a lossy encoder keeps.
  if (setup.rate > 0 && setup.rate != static_cast<int>(input.rate) &&
      av_opt_set(raw, "resampler", "soxr", 0) < 0) {
    return false;
  }
  return swr_init(raw) >= 0;
}

bool AudioFileEncoder::Write(const void* data, std::size_t size) {
  if (closed_ || failed_) return false;
  frames_.Feed(
      data, size, kChunkFrames,
      [this](const std::uint8_t* bytes, int frames) { Convert(bytes, frames); },
      [this] { return failed_; });
  return !failed_;
}

bool AudioFileEncoder::ReserveScratch(int samples) {
  if (samples <= scratchSamples_) return true;
  std::uint8_t** planes = nullptr;
  if (av_samples_alloc_array_and_samples(&planes, nullptr, codec_->ch_layout.nb_channels, samples,
                                         codec_->sample_fmt, 0) < 0) {
    return false;
  }
  scratch_.reset(planes);
  scratchSamples_ = samples;
  return true;
}

// Converts frames input sample frames (null data: what the resampler still holds) into the FIFO
// and encodes every whole frame. Returns the number of frames converted.
int AudioFileEncoder::Convert(const std::uint8_t* data, int frames) {
  if (data != nullptr && inSample_ == PcmSample::S24) {
    const std::size_t count =
        static_cast<std::size_t>(frames) * static_cast<std::size_t>(inChannels_);
    unpacked_.resize(count);
    UnpackS24(data, count, unpacked_.data());
    data = reinterpret_cast<const std::uint8_t*>(unpacked_.data());
  }
  const int capacity = swr_get_out_samples(swr_.get(), frames);
  if (capacity < 0 || !ReserveScratch(std::max(capacity, 1))) {
    failed_ = true;
    return 0;
  }
  const std::uint8_t* in[1] = {data};
  const int converted = swr_convert(swr_.get(), scratch_.get(), scratchSamples_,
                                    data != nullptr ? in : nullptr, data != nullptr ? frames : 0);
  if (converted < 0 || av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(scratch_.get()),
                                           converted) < converted) {
    failed_ = true;
    return 0;
  }
  EncodeFrames(false);
  return converted;
}

// Encodes the FIFO's whole frames; last: the short rest too.
void AudioFileEncoder::EncodeFrames(bool last) {
  while (!failed_) {
    const int available = av_audio_fifo_size(fifo_.get());
    if (available == 0 || (available < frameSize_ && !last)) return;
    const int samples = std::min(available, frameSize_);
    // One frame of the encoder's size, filled anew each time (a new buffer only while the
    // encoder still holds the last one).
    frame_->nb_samples = frameSize_;
    if (av_frame_make_writable(frame_.get()) < 0 ||
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->extended_data), samples) <
            samples) {
      failed_ = true;
      return;
    }
    frame_->nb_samples = padLast_ ? frameSize_ : samples;
    if (samples < frame_->nb_samples) {
      av_samples_set_silence(frame_->extended_data, samples, frame_->nb_samples - samples,
                             frame_->ch_layout.nb_channels, codec_->sample_fmt);
    }
    frame_->pts = nextPts_;
    nextPts_ += samples;
    Send(frame_.get());
  }
}

// Sends frame (null: the end) to the encoder and writes every packet it returns.
void AudioFileEncoder::Send(const AVFrame* frame) {
  if (!SendAndWrite(*codec_, *output_, *packet_, frame)) failed_ = true;
}

bool AudioFileEncoder::Close() {
  if (closed_) return false;
  closed_ = true;
  // The resampler gives out what it still holds until it has nothing more.
  while (!failed_ && Convert(nullptr, 0) > 0) {
  }
  if (!failed_) EncodeFrames(true);
  if (!failed_) Send(nullptr);
  if (!failed_ && av_write_trailer(output_.get()) < 0) failed_ = true;
  if (output_->pb != nullptr) {
    if (output_->pb->error < 0) failed_ = true;
    if (avio_closep(&output_->pb) < 0) failed_ = true;
  }
  return !failed_;
}

}  // namespace sonvia
