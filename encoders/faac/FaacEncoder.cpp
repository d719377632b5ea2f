#include "FaacEncoder.h"

#include <cmath>

#include "AacContainer.h"
#include "EncodeLoop.h"
#include "FfmpegLog.h"
#include "FfmpegPtr.h"
#include "Numbers.h"
#include "OutputFileGuard.h"
#include "WavReader.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace sonvia::enc {

namespace {

constexpr int kMaxChannels = 8;

Result<ff::CodecContext> OpenEncoder(const FaacOptions& options, const WavFormat& input,
                                     bool globalHeader) {
  if (input.channels > kMaxChannels) {
    return Status::Fail("AAC takes at most 8 channels, the input has " +
                        std::to_string(input.channels));
  }
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (codec == nullptr) return Status::Fail("FFmpeg has no AAC encoder");
  ff::CodecContext ctx(avcodec_alloc_context3(codec));
  if (!ctx) return Status::Fail("out of memory");
  ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
  ctx->sample_rate = NearestSampleRate(input.sampleRate, codec->supported_samplerates);
  av_channel_layout_default(&ctx->ch_layout, input.channels);
  ctx->time_base = AVRational{1, ctx->sample_rate};
  if (options.bitrateKbps > 0) {
    ctx->bit_rate = static_cast<int64_t>(options.bitrateKbps) * 1000;
  } else {
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = GlobalQualityForFaacQuality(options.quality);
    ctx->bit_rate = 0;
  }
  if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int err = avcodec_open2(ctx.get(), codec, nullptr);
  if (err < 0) return FfmpegFailure("cannot open the AAC encoder", err);
  return ctx;
}

Result<ff::OutputContext> CreateMuxer(const FaacOptions& options, const AacContainer& container,
                                      const AVCodecContext& encoder) {
  AVFormatContext* raw = nullptr;
  int err = avformat_alloc_output_context2(&raw, nullptr, container.muxer, options.output.c_str());
  ff::OutputContext out(raw);
  if (err < 0)
    return FfmpegFailure("cannot set up the " + std::string(container.muxer) + " muxer", err);
  AVStream* stream = avformat_new_stream(out.get(), nullptr);
  if (stream == nullptr) return Status::Fail("out of memory");
  err = avcodec_parameters_from_context(stream->codecpar, &encoder);
  if (err < 0) return FfmpegFailure("cannot set up the stream", err);
  stream->time_base = encoder.time_base;
  if (container.tags) {
    for (const auto& [key, value] : options.tags) {
      err = av_dict_set(&out->metadata, key.c_str(), value.c_str(), 0);
      if (err < 0) return FfmpegFailure("cannot set the tags", err);
    }
  }
  return out;
}

Status WriteHeader(AVFormatContext& out, const AacContainer& container) {
  ff::Dictionary muxerOptions;
  // The index goes in front of the media, so that players can start before the end arrives.
  if (container.tags) muxerOptions.Set("movflags", "+faststart");
  const int err = avformat_write_header(&out, muxerOptions.address());
  if (err < 0) return FfmpegFailure("cannot write the file header", err);
  return Status::Ok();
}

Status Finish(AVFormatContext& out, const std::string& path) {
  int err = av_write_trailer(&out);
  if (err < 0) return FfmpegFailure("cannot finish " + path, err);
  if (out.pb->error < 0) return FfmpegFailure("cannot write " + path, out.pb->error);
  err = avio_closep(&out.pb);
  if (err < 0) return FfmpegFailure("cannot write " + path, err);
  return Status::Ok();
}

}  // namespace

double FaacQualityScale(int quality) {
  constexpr double kKnee = 100;
  constexpr double kTop = 500;
  constexpr double kScaleAtTop = 3.5;
  if (quality <= kKnee) return quality / kKnee;
  return 1.0 + (quality - kKnee) * (kScaleAtTop - 1.0) / (kTop - kKnee);
}

int GlobalQualityForFaacQuality(int quality) {
  return static_cast<int>(std::lround(FaacQualityScale(quality) * FF_QP2LAMBDA));
}

Status EncodeAac(const FaacOptions& options, std::FILE* input) {
  const Result<AacContainer> container = ContainerForPath(options.output);
  if (!container.ok()) return container.status();
  WavReader reader(input);
  Status s = reader.ReadHeader();
  if (!s.ok()) return s;
  Result<ff::CodecContext> encoder = OpenEncoder(options, reader.format(), container.value().tags);
  if (!encoder.ok()) return encoder.status();
  OutputFileGuard guard(options.output);
  Result<ff::OutputContext> out = CreateMuxer(options, container.value(), *encoder.value());
  if (!out.ok()) return out.status();
  AVFormatContext& muxer = *out.value();

  const int err = avio_open(&muxer.pb, options.output.c_str(), AVIO_FLAG_WRITE);
  if (err < 0) return FfmpegFailure("cannot create " + options.output, err);
  guard.Arm();
  s = WriteHeader(muxer, container.value());
  if (!s.ok()) return s;
  AVStream* stream = muxer.streams[0];
  AVCodecContext& enc = *encoder.value();
  s = EncodeWavStream(reader, enc, [&](AVPacket& packet) {
    av_packet_rescale_ts(&packet, enc.time_base, stream->time_base);
    packet.stream_index = stream->index;
    const int writeErr = av_interleaved_write_frame(&muxer, &packet);
    return writeErr < 0 ? FfmpegFailure("cannot write " + options.output, writeErr) : Status::Ok();
  });
  if (s.ok()) s = Finish(muxer, options.output);
  if (s.ok()) guard.Keep();
  return s;
}

}  // namespace sonvia::enc
