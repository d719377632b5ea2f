/*
 * Converts PCM with libswresample and collects the result in a FIFO, from which Next cuts frames
 * for the encoder. Push and Finish both go through Convert, which fills a reusable buffer and then
 * the FIFO. The caller takes frames with Next after each Push, and again after Finish, which also
 * releases the incomplete last frame.
 */
#include "FrameFeeder.h"

#include <algorithm>

#include "FfmpegLog.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace sonvia::enc {

namespace {

constexpr int kDefaultFrameSize = 1024;

// The WAV channel mask when it fits the channel count, else FFmpeg's default order.
void InputLayout(const WavFormat& input, AVChannelLayout* layout) {
  // A mask of 0x3F has six bits set and is used for six channels; with two channels it does not
  // fit, and the default stereo layout is taken.
  if (input.channelMask != 0 && __builtin_popcountll(input.channelMask) == input.channels &&
      av_channel_layout_from_mask(layout, input.channelMask) == 0) {
    return;
  }
  av_channel_layout_default(layout, input.channels);
}

// All of these are interleaved formats, which is why Push passes a single plane.
AVSampleFormat InputFormat(const WavFormat& input) {
  if (input.floatSamples) return AV_SAMPLE_FMT_FLT;
  switch (input.bitsPerSample) {
    case 8:
      return AV_SAMPLE_FMT_U8;
    case 24:  // unpacked to 32 bits first
    case 32:
      return AV_SAMPLE_FMT_S32;
    default:
      return AV_SAMPLE_FMT_S16;
  }
}

}  // namespace

Result<FrameFeeder> FrameFeeder::Create(const WavFormat& input, const AVCodecContext& encoder) {
  FrameFeeder feeder;
  // Only the pointer is kept, so the encoder must outlive the feeder. It must also be open
  // already, as its frame size is read here.
  feeder.encoder_ = &encoder;
  // A frame size of 0 means that the encoder takes frames of any length.
  feeder.frameSize_ = encoder.frame_size > 0 ? encoder.frame_size : kDefaultFrameSize;
  feeder.padLast_ = encoder.codec != nullptr &&
                    !(encoder.codec->capabilities &
                      (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE));

  ff::ChannelLayout inLayout;
  InputLayout(input, inLayout.get());
  const AVSampleFormat inFormat = InputFormat(input);
  feeder.packed24_ = !input.floatSamples && input.bitsPerSample == 24;
  feeder.inChannels_ = input.channels;
  ff::ChannelLayout outLayout;
  int err = av_channel_layout_copy(outLayout.get(), &encoder.ch_layout);
  if (err < 0) return FfmpegFailure("cannot set up the resampler", err);
  SwrContext* swr = nullptr;
  err = swr_alloc_set_opts2(&swr, outLayout.get(), encoder.sample_fmt, encoder.sample_rate,
                            inLayout.get(), inFormat, input.sampleRate, 0, nullptr);
  // Taken over before the error check, so that every later return frees the context.
  feeder.swr_.reset(swr);
  if (err < 0) return FfmpegFailure("cannot set up the resampler", err);
  // An encoder of 16-bit samples gets more bits than that dithered, not cut off.
  const bool reduced = av_get_bytes_per_sample(encoder.sample_fmt) == 2 &&
                       (input.floatSamples || input.bitsPerSample > 16);
  // Options must be set before swr_init, which puts them into effect.
  if (reduced && (err = av_opt_set(swr, "dither_method", "triangular", 0)) < 0)
    return FfmpegFailure("cannot set up the resampler", err);
  if ((err = swr_init(swr)) < 0) return FfmpegFailure("cannot set up the resampler", err);

  // Room for two frames is only a start: the FIFO grows when a write needs more.
  feeder.fifo_.reset(av_audio_fifo_alloc(encoder.sample_fmt, encoder.ch_layout.nb_channels,
                                         feeder.frameSize_ * 2));
  if (!feeder.fifo_) return Status::Fail("out of memory");
  return feeder;
}

// The buffer only ever grows. Its old contents can be dropped, because Convert has moved them to
// the FIFO by then.
Status FrameFeeder::ReserveOutput(int samples) {
  if (samples <= bufferSamples_) return Status::Ok();
  uint8_t** planes = nullptr;
  const int err = av_samples_alloc_array_and_samples(
      &planes, nullptr, encoder_->ch_layout.nb_channels, samples, encoder_->sample_fmt, 0);
  if (err < 0) return FfmpegFailure("cannot allocate samples", err);
  buffer_.reset(planes);
  bufferSamples_ = samples;
  return Status::Ok();
}

Status FrameFeeder::Convert(const std::uint8_t* const* in, int frames) {
  // An upper bound that includes samples the resampler still holds from earlier calls.
  const int capacity = swr_get_out_samples(swr_.get(), frames);
  if (capacity < 0) return FfmpegFailure("resampling failed", capacity);
  // At least one sample is asked for, so that the first call allocates a buffer even when the
  // bound is 0.
  Status s = ReserveOutput(std::max(capacity, 1));
  if (!s.ok()) return s;
  const int converted = swr_convert(swr_.get(), buffer_.get(), bufferSamples_,
                                    const_cast<const uint8_t**>(in), frames);
  if (converted < 0) return FfmpegFailure("resampling failed", converted);
  if (converted == 0) return Status::Ok();
  const int written =
      av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(buffer_.get()), converted);
  if (written < converted) return Status::Fail("out of memory");
  return Status::Ok();
}

Status FrameFeeder::Push(const std::uint8_t* interleaved, int frames) {
  if (frames <= 0) return Status::Ok();
  if (packed24_) {
    // Each sample's three bytes as the top three of a 32-bit one.
    const auto count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(inChannels_);
    unpacked_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = interleaved + 3 * i;
      // The bytes 01 02 03 become 0x03020100. The sample's sign bit lands in bit 31, so negative
      // values stay negative.
      unpacked_[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                               static_cast<std::uint32_t>(p[1]) << 16 |
                                               static_cast<std::uint32_t>(p[2]) << 24);
    }
    interleaved = reinterpret_cast<const std::uint8_t*>(unpacked_.data());
  }
  const std::uint8_t* planes[1] = {interleaved};
  return Convert(planes, frames);
}

Status FrameFeeder::Finish() {
  finished_ = true;
  // With no input, swr_convert gives out what its filter still holds.
  for (;;) {
    // Convert returns Ok whether or not samples came out, so a FIFO that no longer grows is the
    // sign that the resampler is empty.
    const int before = av_audio_fifo_size(fifo_.get());
    Status s = Convert(nullptr, 0);
    if (!s.ok()) return s;
    if (av_audio_fifo_size(fifo_.get()) == before) return Status::Ok();
  }
}

Result<ff::Frame> FrameFeeder::Next() {
  const int available = av_audio_fifo_size(fifo_.get());
  // With a frame size of 1024 and 1500 samples waiting, one frame is given out; the other 476 wait
  // for more input or for Finish.
  if (available == 0 || (available < frameSize_ && !finished_)) return ff::Frame();
  const int samples = std::min(available, frameSize_);
  ff::Frame frame(av_frame_alloc());
  if (!frame) return Status::Fail("out of memory");
  // Those last 476 samples make a frame of 476, or with padLast_ one of 1024 whose final 548 are
  // silence.
  frame->nb_samples = padLast_ ? frameSize_ : samples;
  frame->format = encoder_->sample_fmt;
  frame->sample_rate = encoder_->sample_rate;
  int err = av_channel_layout_copy(&frame->ch_layout, &encoder_->ch_layout);
  if (err >= 0) err = av_frame_get_buffer(frame.get(), 0);
  if (err < 0) return FfmpegFailure("cannot allocate a frame", err);
  if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->extended_data), samples) <
      samples) {
    return Status::Fail("cannot read converted samples");
  }
  if (samples < frame->nb_samples) {
    av_samples_set_silence(frame->extended_data, samples, frame->nb_samples - samples,
                           frame->ch_layout.nb_channels, encoder_->sample_fmt);
  }
  frame->pts = nextPts_;
  // Timestamps count samples per channel: 0, 1024, 2048 and so on. Padding is not counted.
  nextPts_ += samples;
  return frame;
}

}  // namespace sonvia::enc
