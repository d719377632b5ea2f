#include "DecodeStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "FfmpegLog.h"
#include "RegularFile.h"
#include "WavHeader.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace sonvia {

namespace {
// Consecutive packets the decoder may reject before the stream is given up as failed.
constexpr int kMaxErrorRun = 1000;

// What opening may read and keep before the first sound (FFmpeg's defaults, stated here).
constexpr const char* kProbeBytes = "5000000";
constexpr const char* kFormatProbeBytes = "1048576";
constexpr const char* kAnalyzeMicroseconds = "5000000";
constexpr const char* kMaxStreams = "64";

bool IsEightBit(int format) {
  return format == AV_SAMPLE_FMT_U8 || format == AV_SAMPLE_FMT_U8P;
}

bool IsFloat(int format) {
  return format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP ||
         format == AV_SAMPLE_FMT_DBL || format == AV_SAMPLE_FMT_DBLP;
}

// Integer samples of more than 16 bits (an unknown count in a 32-bit format counts as more).
bool IsWide(int format, int bits) {
  const bool wideFormat = format == AV_SAMPLE_FMT_S32 || format == AV_SAMPLE_FMT_S32P ||
                          format == AV_SAMPLE_FMT_S64 || format == AV_SAMPLE_FMT_S64P;
  return wideFormat && (bits == 0 || bits > 16);
}

// What an error of FFmpeg's opening means: the file could not be read, or what was read is no
// sound (FFmpeg's demuxers give many errors for that, EINVAL among them).
OpenFailure FailureOf(int error) {
  switch (error) {
    case AVERROR(EACCES):
    case AVERROR(EPERM):
    case AVERROR(ENOENT):
    case AVERROR(ENOTDIR):
    case AVERROR(ELOOP):
    case AVERROR(ENAMETOOLONG):
    case AVERROR(EIO):
    case AVERROR(ENXIO):
    case AVERROR(EMFILE):
    case AVERROR(ENFILE):
    case AVERROR(ENOMEM):
      return OpenFailure::Unreadable;
    default:
      return OpenFailure::NotAudio;  // AVERROR_INVALIDDATA, AVERROR_EXIT of the read budget, ...
  }
}

bool IsWav(const AVFormatContext& format) {
  return std::strcmp(format.iformat->name, "wav") == 0;
}

bool IsPcm(AVCodecID id) {
  return id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// How exact a length the file states is, for the codecs whose count FFmpeg takes from the file
// to the sample.
LengthKind KindOfStatedLength(const AVFormatContext& format, const AVCodecParameters& codec) {
  if (format.duration_estimation_method != AVFMT_DURATION_FROM_STREAM) return LengthKind::Stated;
  const std::string_view demuxer = format.iformat->name;
  switch (codec.codec_id) {
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_APE:
    case AV_CODEC_ID_VORBIS:
      return LengthKind::Exact;
    case AV_CODEC_ID_MP3:  // a Xing, Info or VBRI frame count
      return demuxer == "mp3" ? LengthKind::Exact : LengthKind::Stated;
    default:  // AAC in MP4 too: its sample table counts priming the decoders drop unevenly
      return IsPcm(codec.codec_id) ? LengthKind::Exact : LengthKind::Stated;
  }
}
}  // namespace

DecodeStream::~DecodeStream() = default;

OpenedStream DecodeStream::Open(const std::string& path, const DecodeOptions& options) {
  ff::SilenceLog();
  // A FIFO would block in open; a folder or device is no source either.
  if (!IsRegularFile(path)) return {nullptr, OpenFailure::Unreadable};
  std::unique_ptr<DecodeStream> stream(new DecodeStream());
  const OpenFailure failure = stream->Init(path, options);
  if (failure != OpenFailure::None) return {nullptr, failure};
  return {std::move(stream), OpenFailure::None};
}

OpenedStream DecodeStream::Open(UniqueFd file, const std::string& name,
                                const DecodeOptions& options) {
  ff::SilenceLog();
  std::unique_ptr<DecodeStream> stream(new DecodeStream());
  stream->input_ = FdInput::Create(std::move(file), &stream->budget_);
  if (!stream->input_) return {nullptr, OpenFailure::Unreadable};
  const OpenFailure failure = stream->Init(name, options);
  if (failure != OpenFailure::None) return {nullptr, failure};
  return {std::move(stream), OpenFailure::None};
}

OpenFailure DecodeStream::Init(const std::string& path, const DecodeOptions& options) {
  if (const OpenFailure failure = OpenInput(path); failure != OpenFailure::None) return failure;
  if (const OpenFailure failure = OpenDecoder(options); failure != OpenFailure::None)
    return failure;
  packet_.reset(av_packet_alloc());
  frame_.reset(av_frame_alloc());
  if (!packet_ || !frame_) return OpenFailure::Undecodable;
  ComputeLength(path);
  Fill();
  if (!failed_ || PendingBytes() > 0) return OpenFailure::None;
  // Nothing decodable at all: the file cannot be opened as a stream.
  return budget_.exceeded() ? OpenFailure::NotAudio : OpenFailure::Undecodable;
}

OpenFailure DecodeStream::OpenInput(const std::string& path) {
  ff::Dictionary formatOptions;
  // Probing and stream analysis read a few megabytes at most.
  if (!formatOptions.Set("protocol_whitelist", "file") ||
      !formatOptions.Set("probesize", kProbeBytes) ||
      !formatOptions.Set("formatprobesize", kFormatProbeBytes) ||
      !formatOptions.Set("analyzeduration", kAnalyzeMicroseconds) ||
      !formatOptions.Set("max_streams", kMaxStreams)) {
    return OpenFailure::Undecodable;
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (raw == nullptr) return OpenFailure::Undecodable;
  budget_.Watch(raw);
  if (input_) {
    raw->pb = input_->context();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  // The "file:" prefix keeps a colon in the name from being taken for a protocol; a file read
  // through input_ is named only for the probe.
  const std::string url = input_ ? path : "file:" + path;
  // On failure avformat_open_input frees the context itself.
  const int opened = avformat_open_input(&raw, url.c_str(), nullptr, formatOptions.address());
  if (opened < 0) {
    budget_.Watch(nullptr);
    return FailureOf(opened);
  }
  format_.reset(raw);
  const int analysed = avformat_find_stream_info(raw, nullptr);
  if (analysed < 0 || budget_.exceeded()) return FailureOf(analysed < 0 ? analysed : AVERROR_EXIT);
  return OpenFailure::None;
}

OpenFailure DecodeStream::OpenDecoder(const DecodeOptions& options) {
  const AVCodec* decoder = nullptr;
  streamIndex_ = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (streamIndex_ < 0 || decoder == nullptr) {
    return streamIndex_ == AVERROR_DECODER_NOT_FOUND ? OpenFailure::Undecodable
                                                     : OpenFailure::NotAudio;
  }
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex_) format_->streams[i]->discard = AVDISCARD_ALL;
  }
  const AVStream* stream = format_->streams[streamIndex_];
  // A stream whose parameters were never found (a text file taken for MP3) is no sound.
  if (stream->codecpar->sample_rate <= 0 || stream->codecpar->ch_layout.nb_channels <= 0)
    return OpenFailure::NotAudio;
  codec_.reset(avcodec_alloc_context3(decoder));
  if (!codec_ || avcodec_parameters_to_context(codec_.get(), stream->codecpar) < 0)
    return OpenFailure::Undecodable;
  codec_->pkt_timebase = stream->time_base;
  // Decoders that can (FLAC, APE...) decode on several threads, as the ffmpeg tool does.
  codec_->thread_count = options.threads;
  codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (avcodec_open2(codec_.get(), decoder, nullptr) < 0) return OpenFailure::Undecodable;

  const int format =
      codec_->sample_fmt != AV_SAMPLE_FMT_NONE ? codec_->sample_fmt : stream->codecpar->format;
  ChooseSample(format, options.depth);
  fixedFormat_ = options.fixedFormat;
  if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0) return OpenFailure::NotAudio;
  rate_ = static_cast<std::uint32_t>(codec_->sample_rate);
  if (options.maxChannels > 0 && codec_->ch_layout.nb_channels > options.maxChannels) {
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    outLayout_.AssignNative(stereo);
  } else {
    outLayout_.AssignNative(codec_->ch_layout);
  }
  const auto channels = static_cast<std::size_t>(outLayout_.channels());
  frameBytes_ = channels * BytesOf(sample_);
  swrFrameBytes_ = channels * static_cast<std::size_t>(av_get_bytes_per_sample(outFormat_));
  return OpenFailure::None;
}

void DecodeStream::ChooseSample(int format, SampleDepth depth) {
  const AVStream* stream = format_->streams[streamIndex_];
  const int bits = codec_->bits_per_raw_sample > 0 ? codec_->bits_per_raw_sample
                                                   : stream->codecpar->bits_per_raw_sample;
  const bool eightBit = IsEightBit(format);
  if (depth == SampleDepth::Cd) {
    sample_ = eightBit ? PcmSample::U8 : PcmSample::S16;
  } else if (IsWide(format, bits)) {
    sample_ = PcmSample::S24;
  } else if (IsFloat(format)) {
    sample_ = depth == SampleDepth::Full ? PcmSample::F32 : PcmSample::S16;
    dither_ = depth == SampleDepth::Lossless;
  } else {
    sample_ = eightBit && depth == SampleDepth::Full ? PcmSample::U8 : PcmSample::S16;
  }
  outFormat_ = UnpackedFormat(sample_);
}

void DecodeStream::ComputeLength(const std::string& path) {
  const AVStream* stream = format_->streams[streamIndex_];
  const AVRational perSample{1, static_cast<int>(rate_)};
  std::int64_t samples = 0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    samples = av_rescale_q(stream->duration, stream->time_base, perSample);
  } else if (format_->duration != AV_NOPTS_VALUE && format_->duration > 0) {
    samples = av_rescale_q(format_->duration, AV_TIME_BASE_Q, perSample);
  }
  const bool fromBitrate = format_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
  lengthKind_ = samples <= 0 || fromBitrate ? LengthKind::Estimated
                                            : KindOfStatedLength(*format_, *stream->codecpar);
  // FFmpeg estimates a WAV that is shorter than its header says from its size: the header's
  // count is what it was meant to hold.
  if (fromBitrate && IsWav(*format_) && IsPcm(stream->codecpar->codec_id)) {
    if (const auto frames = StatedWavFrames(path); frames && *frames > 0) {
      samples = static_cast<std::int64_t>(*frames);
      lengthKind_ = LengthKind::Exact;
    }
  }
  length_ = samples > 0 ? static_cast<std::uint64_t>(samples) * frameBytes_ : 0;
}

std::size_t DecodeStream::Read(std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    if (PendingBytes() == 0) {
      Fill();
      if (PendingBytes() == 0) break;
    }
    const std::size_t n = std::min(size - done, PendingBytes());
    std::memcpy(out + done, pending_.data() + pendingBegin_, n);
    pendingBegin_ += n;
    done += n;
  }
  delivered_ += done;
  // Decode ahead so that active() turns false as soon as the last byte is delivered.
  if (PendingBytes() == 0) Fill();
  return done;
}

void DecodeStream::Fill() {
  if (PendingBytes() == 0) pendingBegin_ = pendingEnd_ = 0;
  while (PendingBytes() == 0 && !ended_)
    Step();
}

void DecodeStream::Step() {
  const int result = avcodec_receive_frame(codec_.get(), frame_.get());
  if (result == 0) {
    budget_.SoundArrived();
    // Frames handed out while draining stem from packets before any error.
    if (!draining_) errorsSinceGoodPacket_ = 0;
    if (frame_->nb_samples > 0) Convert(*frame_);
    av_frame_unref(frame_.get());
    return;
  }
  if (result == AVERROR_EOF) {
    FlushResampler();
    // Packets rejected after the last good one mean the sound was cut off.
    Finish(failed_ || errorsSinceGoodPacket_ > 0);
    return;
  }
  if (result != AVERROR(EAGAIN)) {
    OnDecodeError();
  } else if (draining_) {
    Finish(failed_ || errorsSinceGoodPacket_ > 0);
    return;
  }
  if (!ended_ && !draining_) FeedPacket();
}

void DecodeStream::FeedPacket() {
  if (!packetHeld_) {
    const int result = av_read_frame(format_.get(), packet_.get());
    if (result < 0) {
      // A read error ends the stream as failed; the decoder still hands out what it holds.
      if (result != AVERROR_EOF) failed_ = true;
      avcodec_send_packet(codec_.get(), nullptr);
      draining_ = true;
      return;
    }
    if (packet_->stream_index != streamIndex_) {
      av_packet_unref(packet_.get());
      return;
    }
    CountTrimmed(*packet_);
    packetHeld_ = true;
  }
  const int result = avcodec_send_packet(codec_.get(), packet_.get());
  if (result == AVERROR(EAGAIN)) {
    OnDecodeError();  // frames first; the packet is sent again, within the error run
    return;
  }
  packetHeld_ = false;
  av_packet_unref(packet_.get());
  if (result < 0) {
    OnDecodeError();
  } else {
    errorsSinceGoodPacket_ = 0;
  }
}

void DecodeStream::CountTrimmed(const AVPacket& packet) {
  std::size_t size = 0;
  const std::uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
  if (skip == nullptr || size < 8) return;
  // Two little-endian 32-bit counts: samples to drop at the start and at the end.
  const auto le32 = [](const std::uint8_t* p) {
    return std::uint64_t{p[0]} | std::uint64_t{p[1]} << 8 | std::uint64_t{p[2]} << 16 |
           std::uint64_t{p[3]} << 24;
  };
  const std::uint64_t samples = le32(skip) + le32(skip + 4);
  trimmed_ += samples * frameBytes_;
}

void DecodeStream::OnDecodeError() {
  if (++errorsSinceGoodPacket_ >= kMaxErrorRun) Finish(true);
}

void DecodeStream::Finish(bool failed) {
  ended_ = true;
  failed_ = failed;
}

void DecodeStream::Convert(const AVFrame& frame) {
  if (fixedFormat_ && !KeepsFirstFormat(frame)) {
    formatChanged_ = true;
    Finish(true);
    return;
  }
  if (IsDeliverable(frame)) {
    // Already interleaved in the output format: copied (or packed) as it is, no resampler pass.
    FlushResampler();
    swr_.reset();
    const auto samples = static_cast<std::size_t>(frame.nb_samples);
    if (sample_ == PcmSample::S24) {
      AppendPackedS24(reinterpret_cast<const std::int32_t*>(frame.data[0]),
                      samples * static_cast<std::size_t>(outLayout_.channels()));
    } else {
      AppendBytes(frame.data[0], samples * frameBytes_);
    }
    return;
  }
  if (!ConfigureResampler(frame)) {
    Finish(true);
    return;
  }
  AppendConverted(const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
}

bool DecodeStream::IsDeliverable(const AVFrame& frame) const {
  return frame.format == outFormat_ && frame.sample_rate == static_cast<int>(rate_) &&
         frame.ch_layout.nb_channels == outLayout_.channels() &&
         (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
          av_channel_layout_compare(&frame.ch_layout, outLayout_.get()) == 0);
}

// The first frame sets the format every later one must keep.
bool DecodeStream::KeepsFirstFormat(const AVFrame& frame) {
  if (firstFormat_ == AV_SAMPLE_FMT_NONE) {
    firstFormat_ = frame.format;
    firstRate_ = frame.sample_rate;
    firstLayout_.Assign(frame.ch_layout);
    return true;
  }
  return frame.format == firstFormat_ && frame.sample_rate == firstRate_ &&
         av_channel_layout_compare(&frame.ch_layout, firstLayout_.get()) == 0;
}

// The top three bytes of each 32-bit sample, little-endian.
void DecodeStream::AppendPackedS24(const std::int32_t* samples, std::size_t count) {
  if (pending_.size() < pendingEnd_ + 3 * count) pending_.resize(pendingEnd_ + 3 * count);
  std::uint8_t* out = pending_.data() + pendingEnd_;
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint32_t>(samples[i]);
    out[3 * i] = static_cast<std::uint8_t>(v >> 8);
    out[3 * i + 1] = static_cast<std::uint8_t>(v >> 16);
    out[3 * i + 2] = static_cast<std::uint8_t>(v >> 24);
  }
  pendingEnd_ += 3 * count;
}

void DecodeStream::AppendBytes(const std::uint8_t* data, std::size_t size) {
  if (pending_.size() < pendingEnd_ + size) pending_.resize(pendingEnd_ + size);
  std::memcpy(pending_.data() + pendingEnd_, data, size);
  pendingEnd_ += size;
}

bool DecodeStream::ConfigureResampler(const AVFrame& frame) {
  if (swr_ && frame.format == swrInFormat_ && frame.sample_rate == swrInRate_ &&
      av_channel_layout_compare(&frame.ch_layout, swrInLayout_.get()) == 0) {
    return true;
  }
  if (frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0) return false;
  FlushResampler();
  ff::ChannelLayout inLayout;
  inLayout.AssignNative(frame.ch_layout);
  SwrContext* raw = nullptr;
  if (swr_alloc_set_opts2(&raw, outLayout_.get(), outFormat_, static_cast<int>(rate_),
                          inLayout.get(), static_cast<AVSampleFormat>(frame.format),
                          frame.sample_rate, 0, nullptr) < 0) {
    return false;
  }
  swr_.reset(raw);
  if (dither_ && av_opt_set(raw, "dither_method", "triangular", 0) < 0) return false;
  if (inLayout.get()->order == AV_CHANNEL_ORDER_UNSPEC &&
      inLayout.channels() != outLayout_.channels() && !SpreadToStereo(inLayout.channels())) {
    return false;
  }
  if (swr_init(raw) < 0) {
    swr_.reset();
    return false;
  }
  swrInFormat_ = frame.format;
  swrInRate_ = frame.sample_rate;
  swrInLayout_.Assign(frame.ch_layout);
  return true;
}

// Channels that name no speakers, more than stereo holds: the even ones to the left, the odd
// ones to the right, each side's share equal.
bool DecodeStream::SpreadToStereo(int inChannels) {
  if (outLayout_.channels() != 2) return false;
  const auto in = static_cast<std::size_t>(inChannels);
  std::vector<double> matrix(2 * in, 0.0);
  const double left = 1.0 / static_cast<double>((in + 1) / 2);
  const double right = 1.0 / static_cast<double>(std::max<std::size_t>(1, in / 2));
  for (std::size_t c = 0; c < in; ++c)
    matrix[(c % 2) * in + c] = c % 2 == 0 ? left : right;
  return swr_set_matrix(swr_.get(), matrix.data(), inChannels) >= 0;
}

void DecodeStream::FlushResampler() {
  if (swr_) AppendConverted(nullptr, 0);
}

void DecodeStream::AppendConverted(const std::uint8_t** in, int inSamples) {
  const int capacity = swr_get_out_samples(swr_.get(), inSamples);
  if (capacity <= 0) return;
  const auto channels = static_cast<std::size_t>(outLayout_.channels());
  std::uint8_t* out = nullptr;
  if (sample_ == PcmSample::S24) {
    wide_.resize(static_cast<std::size_t>(capacity) * channels);
    out = reinterpret_cast<std::uint8_t*>(wide_.data());
  } else {
    const std::size_t needed = pendingEnd_ + static_cast<std::size_t>(capacity) * swrFrameBytes_;
    if (pending_.size() < needed) pending_.resize(needed);
    out = pending_.data() + pendingEnd_;
  }
  const int converted = swr_convert(swr_.get(), &out, capacity, in, inSamples);
  if (converted < 0) {
    Finish(true);
    return;
  }
  if (sample_ == PcmSample::S24) {
    AppendPackedS24(wide_.data(), static_cast<std::size_t>(converted) * channels);
  } else {
    pendingEnd_ += static_cast<std::size_t>(converted) * frameBytes_;
  }
}

}  // namespace sonvia
