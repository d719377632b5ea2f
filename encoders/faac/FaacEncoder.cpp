/*
 * Runs one encode from a WAV stream to an AAC file. EncodeAac settles the container, reads the WAV
 * header and opens the encoder before it creates the output, so a failure in those steps comes
 * before there is a file to clean up. EncodeWavStream then hands packets through a callback to the
 * ADTS or the MP4 writer. Both writers are set up from the encoder's extradata, so the encoder
 * must be open first.
 */
#include "FaacEncoder.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "AacContainer.h"
#include "AdtsWriter.h"
#include "EncodeLoop.h"
#include "FfmpegLog.h"
#include "FfmpegPtr.h"
#include "Mp4Writer.h"
#include "Numbers.h"
#include "OutputFile.h"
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
  // The rate is picked against the codec's own list and may differ from the input's, so the time
  // base and the MP4 track use the context's rate.
  ctx->sample_rate = NearestSampleRate(input.sampleRate, codec->supported_samplerates);
  av_channel_layout_default(&ctx->ch_layout, input.channels);
  ctx->time_base = AVRational{1, ctx->sample_rate};
  if (options.bitrateKbps > 0) {
    ctx->bit_rate = static_cast<int64_t>(options.bitrateKbps) * 1000;
  } else {
    // The encoder looks at global_quality only when this flag is set.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = GlobalQualityForFaacQuality(options.quality);
    ctx->bit_rate = 0;
  }
  // MP4 keeps the decoder configuration in its sample description instead of in the frames.
  // EncodeAac passes the container's tags flag here, which is true just for the MP4 layouts.
  if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int err = avcodec_open2(ctx.get(), codec, nullptr);
  if (err < 0) return FfmpegFailure("cannot open the AAC encoder", err);
  return ctx;
}

// The span points into the encoder's extradata and is valid only while the encoder lives; WriteMp4
// copies it for the track.
std::span<const std::uint8_t> Config(const AVCodecContext& encoder) {
  if (encoder.extradata == nullptr || encoder.extradata_size <= 0) return {};
  return {encoder.extradata, static_cast<std::size_t>(encoder.extradata_size)};
}

// A packet without a duration counts as one full encoder frame.
std::uint32_t Duration(const AVPacket& packet, const AVCodecContext& encoder) {
  return static_cast<std::uint32_t>(packet.duration > 0 ? packet.duration : encoder.frame_size);
}

std::span<const std::uint8_t> Data(const AVPacket& packet) {
  return {packet.data, static_cast<std::size_t>(packet.size)};
}

Status WriteAdts(WavReader& reader, AVCodecContext& encoder, OutputFile& out) {
  Result<AdtsWriter> adts = AdtsWriter::Create(Config(encoder), out);
  if (!adts.ok()) return adts.status();
  return EncodeWavStream(reader, encoder,
                         [&](AVPacket& packet) { return adts.value().Write(Data(packet)); });
}

Status WriteMp4(const FaacOptions& options, const AacContainer& container, WavReader& reader,
                AVCodecContext& encoder, OutputFile& out) {
  const std::span<const std::uint8_t> config = Config(encoder);
  if (config.empty()) return Status::Fail("the AAC encoder gave no decoder configuration");
  Mp4Writer mp4(out, {encoder.sample_rate, {config.begin(), config.end()}, encoder.initial_padding},
                std::string(container.muxer) == "ipod");
  // Finish builds the index from the frames written, so it runs only after the whole stream went
  // through.
  Status s = mp4.Begin();
  if (s.ok()) {
    s = EncodeWavStream(reader, encoder, [&](AVPacket& packet) {
      return mp4.Write(Data(packet), Duration(packet, encoder));
    });
  }
  if (s.ok()) s = mp4.Finish(options.tags);
  return s;
}

}  // namespace

double FaacQualityScale(int quality) {
  constexpr double kKnee = 100;
  constexpr double kTop = 500;
  constexpr double kScaleAtTop = 3.5;
  // Both branches give 1 at 100, so there is no jump. Quality 300 gives 1 + 200 * 2.5 / 400 =
  // 2.25.
  if (quality <= kKnee) return quality / kKnee;
  return 1.0 + (quality - kKnee) * (kScaleAtTop - 1.0) / (kTop - kKnee);
}

int GlobalQualityForFaacQuality(int quality) {
  // FF_QP2LAMBDA is 118, so quality 100 gives 118, and 10 gives 11.8, rounded to 12.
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
  // Declared before out and so destroyed after it: the OutputFile is gone when the guard's
  // destructor runs.
  OutputFileGuard guard(options.output);
  Result<OutputFile> out = OutputFile::Create(options.output);
  if (!out.ok()) return out.status();
  // Armed only once this call has created the file.
  guard.Arm();
  s = container.value().tags
          ? WriteMp4(options, container.value(), reader, *encoder.value(), out.value())
          : WriteAdts(reader, *encoder.value(), out.value());
  // Closing can still fail, so the file is kept only after Close succeeded.
  if (s.ok()) s = out.value().Close();
  if (s.ok()) guard.Keep();
  return s;
}

}  // namespace sonvia::enc
