/*
 * Encodes interleaved PCM to wmav2 in an ASF file by way of a resampler, a FIFO and fixed-size
 * encoder frames. Open prepares muxer, codec, buffers and output file; SetInput and SetTag must
 * come before the first Write, because Start then fixes the resampler and writes the header. Write
 * sends input through ConvertInput and ToFifo, and EncodeFull empties the FIFO one full frame at a
 * time. Close pushes what remains down the same path and writes the trailer. A failure sticks in
 * failed_, stops further encoding and makes Close delete a regular output file.
 */
#include "WmaEncoder.h"

#include <unistd.h>

#include <algorithm>
#include <array>

#include "EncodedPackets.h"
#include "FfmpegLog.h"
#include "RegularFile.h"
#include "WmaParameters.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace sonvia {

namespace {

constexpr int kMaxChannels = 2;
constexpr int kMaxInputChannels = 8;
constexpr int kChunkFrames = 4096;  // input frames converted at a time

}  // namespace

std::unique_ptr<WmaEncoder> WmaEncoder::Open(std::uint32_t rate, std::uint32_t channels,
                                             std::uint32_t bitrateOrQuality,
                                             const std::string& path, bool tags) {
  if (channels < 1 || channels > kMaxChannels || rate == 0 || path.empty()) return nullptr;
  ff::SilenceLog();
  std::unique_ptr<WmaEncoder> encoder(new WmaEncoder());
  encoder->tagsOpen_ = tags;
  if (!encoder->Init(rate, channels, bitrateOrQuality, path)) {
    // Otherwise the destructor would run Close, which uses codec_ and output_, and a failed Init
    // may have left these null.
    encoder->closed_ = true;  // nothing to finish
    return nullptr;
  }
  return encoder;
}

WmaEncoder::~WmaEncoder() {
  if (!closed_) Close();
}

bool WmaEncoder::Init(std::uint32_t rate, std::uint32_t channels, std::uint32_t bitrateOrQuality,
                      const std::string& path) {
  AVFormatContext* raw = nullptr;
  if (avformat_alloc_output_context2(&raw, nullptr, "asf", nullptr) < 0) return false;
  output_.reset(raw);
  if (!OpenCodec(rate, channels, bitrateOrQuality)) return false;
  AVStream* stream = avformat_new_stream(raw, nullptr);
  if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, codec_.get()) < 0) {
    return false;
  }
  stream->time_base = codec_->time_base;
  // block_align is known only once OpenCodec has opened the encoder, so the packet size cannot be
  // set earlier.
  packetSize_ = AsfPacketSize(codec_->block_align);
  if (av_opt_set_int(raw->priv_data, "packet_size", packetSize_, 0) < 0) return false;

  // The size given is only a start: av_audio_fifo_write enlarges the FIFO when more arrives.
  fifo_.reset(
      av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, static_cast<int>(channels), 2 * kWmaFrameSamples));
  frame_.reset(av_frame_alloc());
  packet_.reset(av_packet_alloc());
  if (!fifo_ || !frame_ || !packet_) return false;
  frame_->nb_samples = kWmaFrameSamples;
  frame_->format = AV_SAMPLE_FMT_FLTP;
  frame_->sample_rate = static_cast<int>(rate);
  if (av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout) < 0 ||
      av_frame_get_buffer(frame_.get(), 0) < 0) {
    return false;
  }
  // Until the caller says otherwise, the input is 16-bit at the file's own rate and channel count.
  if (!SetInput(rate, channels, PcmSample::S16)) return false;
  // Opened last, so that parameters refused above neither create nor truncate the file.
  return OpenOutput(path);
}

bool WmaEncoder::OpenCodec(std::uint32_t rate, std::uint32_t channels,
                           std::uint32_t bitrateOrQuality) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
  if (codec == nullptr) return false;
  codec_.reset(avcodec_alloc_context3(codec));
  if (!codec_) return false;
  codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  codec_->sample_rate = static_cast<int>(rate);
  av_channel_layout_default(&codec_->ch_layout, static_cast<int>(channels));
  codec_->bit_rate = WmaEncoderBitrate(bitrateOrQuality);
  codec_->time_base = AVRational{1, static_cast<int>(rate)};
  if (output_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  return avcodec_open2(codec_.get(), codec, nullptr) >= 0;
}

bool WmaEncoder::OpenOutput(const std::string& path) {
  ff::Dictionary options;
  // The whitelist and the "file:" prefix make FFmpeg take the path as a plain file name, even one
  // with a colon that looks like a protocol.
  if (!options.Set("protocol_whitelist", "file")) return false;
  const std::string url = "file:" + path;
  if (avio_open2(&output_->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, options.address()) < 0) {
    return false;
  }
  path_ = path;
  // Checked after the open, when the file exists. A device or pipe given as the path is thus never
  // unlinked by Close.
  removable_ = IsRegularFile(path);
  return true;
}

bool WmaEncoder::SetInput(std::uint32_t rate, std::uint32_t channels, bool eightBit) {
  return SetInput(rate, channels, eightBit ? PcmSample::U8 : PcmSample::S16);
}

bool WmaEncoder::SetInput(std::uint32_t rate, std::uint32_t channels, PcmSample sample) {
  // Start builds the resampler from these values, so they are frozen once it has run.
  if (started_ || closed_ || rate == 0 || channels < 1 || channels > kMaxInputChannels) {
    return false;
  }
  inRate_ = rate;
  inChannels_ = channels;
  inSample_ = sample;
  inFrameBytes_ = channels * BytesOf(sample);
  frames_.SetFrameBytes(inFrameBytes_);
  return true;
}

bool WmaEncoder::SetTag(const char* name, const char* value) {
  if (!tagsOpen_ || started_ || closed_) return false;
  if (name == nullptr && value == nullptr) {
    tagsOpen_ = false;
    return true;
  }
  if (name == nullptr || value == nullptr || *name == '\0') return false;
  if (*value == '\0') return true;  // an empty tag is left out
  return av_dict_set(&output_->metadata, AsfTagKey(name).c_str(), value, 0) >= 0;
}

bool WmaEncoder::Start() {
  if (started_) return !failed_;
  // Set before the work, so a failed Start is not tried again; later calls just return the stored
  // outcome.
  started_ = true;
  ff::ChannelLayout inLayout(static_cast<int>(inChannels_));
  SwrContext* raw = nullptr;
  if (swr_alloc_set_opts2(&raw, &codec_->ch_layout, AV_SAMPLE_FMT_FLTP, codec_->sample_rate,
                          inLayout.get(), UnpackedFormat(inSample_), static_cast<int>(inRate_), 0,
                          nullptr) < 0) {
    Fail();
    return false;
  }
  swr_.reset(raw);
  // Mono to stereo copies the channel; stereo to mono averages (the defaults would attenuate).
  static constexpr std::array<double, 2> kDuplicate{1.0, 1.0};
  static constexpr std::array<double, 2> kAverage{0.5, 0.5};
  const int outChannels = codec_->ch_layout.nb_channels;
  // The matrix counts only when set before swr_init. The last argument is the step between output
  // rows, here the number of input channels.
  if (inChannels_ == 1 && outChannels == 2) swr_set_matrix(raw, kDuplicate.data(), 1);
  if (inChannels_ == 2 && outChannels == 1) swr_set_matrix(raw, kAverage.data(), 2);
  if (swr_init(raw) < 0 || avformat_write_header(output_.get(), nullptr) < 0) {
    Fail();
    return false;
  }
  // The decoder drops the first frame it decodes; a frame of silence in front keeps the sound.
  EnsureScratch(kWmaFrameSamples);
  for (auto& plane : scratch_)
    std::fill_n(plane.begin(), kWmaFrameSamples, 0.0F);
  if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(scratchPlanes_.data()),
                          kWmaFrameSamples) < kWmaFrameSamples) {
    Fail();
  }
  return !failed_;
}

bool WmaEncoder::Write(const void* data, std::size_t size) {
  if (closed_ || failed_ || !Start()) return false;
  // ConvertInput returns nothing; a failure inside it reaches Feed and this method through
  // failed_.
  frames_.Feed(
      data, size, kChunkFrames,
      [this](const std::uint8_t* bytes, int frames) { ConvertInput(bytes, frames); },
      [this] { return failed_; });
  return !failed_;
}

void WmaEncoder::ConvertInput(const std::uint8_t* data, int frames) {
  // FFmpeg has no packed 24-bit sample format, so such input is widened to 32 bits first.
  // unpacked_ keeps its memory between calls.
  if (inSample_ == PcmSample::S24) {
    const std::size_t count = static_cast<std::size_t>(frames) * inChannels_;
    unpacked_.resize(count);
    UnpackS24(data, count, unpacked_.data());
    data = reinterpret_cast<const std::uint8_t*>(unpacked_.data());
  }
  // Interleaved input is a single plane, whatever its channel count.
  const std::uint8_t* in[1] = {data};
  if (ToFifo(in, frames)) EncodeFull();
}

// Converts frames input sample frames (null in: what the resampler still holds) into the FIFO.
bool WmaEncoder::ToFifo(const std::uint8_t** in, int frames) {
  // An upper bound that includes samples the resampler still holds; swr_convert may return fewer,
  // and only those go into the FIFO.
  const int capacity = swr_get_out_samples(swr_.get(), frames);
  if (capacity <= 0) return true;
  EnsureScratch(capacity);
  const int converted = swr_convert(swr_.get(), scratchPlanes_.data(), capacity, in, frames);
  if (converted < 0 ||
      av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(scratchPlanes_.data()), converted) <
          converted) {
    Fail();
    return false;
  }
  return true;
}

void WmaEncoder::EnsureScratch(int samples) {
  const auto channels = static_cast<std::size_t>(codec_->ch_layout.nb_channels);
  if (scratch_.size() != channels) {
    scratch_.resize(channels);
    scratchPlanes_.resize(channels);
  }
  // The buffers only grow. The plane pointers are set again on each call, because a resize can
  // move the samples.
  for (std::size_t c = 0; c < channels; ++c) {
    if (scratch_[c].size() < static_cast<std::size_t>(samples)) {
      scratch_[c].resize(static_cast<std::size_t>(samples));
    }
    scratchPlanes_[c] = reinterpret_cast<std::uint8_t*>(scratch_[c].data());
  }
}

void WmaEncoder::EncodeFull() {
  // Leaves less than one frame behind. With the 2048 silent samples in front, 2952 converted
  // samples make 5000: two frames are encoded and 904 samples wait.
  while (!failed_ && av_audio_fifo_size(fifo_.get()) >= kWmaFrameSamples) {
    EncodeFrame(kWmaFrameSamples);
  }
}

void WmaEncoder::EncodeFrame(int samples) {
  // The encoder may still hold a reference to the previous frame's buffer, which must not be
  // overwritten.
  if (av_frame_make_writable(frame_.get()) < 0) {
    Fail();
    return;
  }
  // Smaller than kWmaFrameSamples only for the last frame, sent from Close.
  frame_->nb_samples = samples;
  if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), samples) < samples) {
    Fail();
    return;
  }
  // Counted in samples, as the codec's time base is 1/rate. The silent frame takes 0, so the first
  // real sound starts at 2048.
  frame_->pts = samplesSent_;
  samplesSent_ += samples;
  SendToEncoder(frame_.get());
}

// Sends frame (null: the end) to the encoder and writes every packet it returns.
void WmaEncoder::SendToEncoder(const AVFrame* frame) {
  if (!SendAndWrite(*codec_, *output_, *packet_, frame)) Fail();
}

void WmaEncoder::Fail(int averror) {
  failed_ = true;
  if (averror == 0 && output_ && output_->pb != nullptr) averror = output_->pb->error;
  // Keeps the first error only, turned from FFmpeg's negative code into a positive errno.
  if (error_ == 0 && averror < 0) error_ = AVUNERROR(averror);
}

bool WmaEncoder::Close() {
  if (closed_) return false;
  // Set before finishing, so that the destructor does not finish the file a second time.
  closed_ = true;
  // Starts the file if nothing was ever written, so even an empty one gets a header and trailer.
  if (Start()) {
    // The order matters: the resampler's remainder, full frames, the short rest, the null frame
    // that flushes the encoder, then the trailer.
    if (ToFifo(nullptr, 0)) EncodeFull();
    const int rest = av_audio_fifo_size(fifo_.get());
    if (!failed_ && rest > 0) EncodeFrame(rest);
    if (!failed_) SendToEncoder(nullptr);
    if (!failed_ && av_write_trailer(output_.get()) < 0) Fail();
  }
  if (output_->pb != nullptr) {
    // Output is buffered, so a failed write may show up only in pb->error, or in the final flush
    // that avio_closep does.
    if (output_->pb->error < 0) Fail();
    if (const int closed = avio_closep(&output_->pb); closed < 0) Fail(closed);
  }
  if (failed_ && removable_) ::unlink(path_.c_str());
  return !failed_;
}

}  // namespace sonvia
