/*
 * Turns a WAV stream into an MP2 file, with an ID3v2 tag in front when there are texts for one.
 * The header is read first because its format decides the encoder's sample rate and channels. Only
 * then is the output created, the tag written and each encoded packet appended. A status is
 * carried through these steps, so the first failure skips the rest and the guard is not told to
 * keep the file.
 */
#include "Mp2Encoder.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "EncodeLoop.h"
#include "FfmpegLog.h"
#include "FfmpegPtr.h"
#include "Id3v2Tag.h"
#include "Mp2Bitrates.h"
#include "Numbers.h"
#include "OutputFileGuard.h"
#include "WavReader.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace sonvia::enc {

namespace {

struct FileCloser {
  // Used when an error ends the run early; its result is ignored, so a successful run must go
  // through Close instead.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OutputFile = std::unique_ptr<std::FILE, FileCloser>;

// Without a forced mode, mono stays mono and anything wider becomes stereo, so six channels give
// two.
int OutputChannels(const Mp2Options& options, const WavFormat& input) {
  if (options.channelMode == 'm') return 1;
  if (options.channelMode == 's') return 2;
  return input.channels == 1 ? 1 : 2;
}

Result<ff::CodecContext> OpenEncoder(const Mp2Options& options, const WavFormat& input) {
  const char* name = options.vbr ? "libtwolame" : "mp2";
  const AVCodec* codec = avcodec_find_encoder_by_name(name);
  if (codec == nullptr) return Status::Fail(std::string("FFmpeg has no ") + name + " encoder");
  ff::CodecContext ctx(avcodec_alloc_context3(codec));
  if (!ctx) return Status::Fail("out of memory");
  ctx->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
  ctx->sample_rate = NearestSampleRate(input.sampleRate, codec->supported_samplerates);
  const int channels = OutputChannels(options, input);
  av_channel_layout_default(&ctx->ch_layout, channels);
  ctx->time_base = AVRational{1, ctx->sample_rate};
  if (options.vbr) {
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    // FFmpeg takes quality in lambda units, FF_QP2LAMBDA (118) to a step. Quality 75 is level 5.10
    // and becomes 602; quality 1 becomes -1180.
    ctx->global_quality =
        static_cast<int>(std::lround(TwolameVbrLevel(options.vbrQuality) * FF_QP2LAMBDA));
    ctx->bit_rate = 0;
  } else {
    // Uses the context's sample rate, not the input's: the encoder may have needed another rate,
    // and that one decides which bitrates are permitted.
    ctx->bit_rate =
        int64_t{1000} * NearestMp2Bitrate(options.bitrateKbps, ctx->sample_rate, channels);
  }
  const int err = avcodec_open2(ctx.get(), codec, nullptr);
  if (err < 0) return FfmpegFailure(std::string("cannot open the ") + name + " encoder", err);
  return ctx;
}

Status WriteBytes(std::FILE* out, const uint8_t* data, size_t size, const std::string& path) {
  // An empty tag may have a null data pointer, so size 0 is answered without calling fwrite.
  if (size == 0 || std::fwrite(data, 1, size, out) == size) return Status::Ok();
  return Status::Fail("cannot write " + path + ": " + std::strerror(errno));
}

Status Close(OutputFile& out, const std::string& path) {
  const bool flushed = std::fflush(out.get()) == 0;
  // release() gives up ownership first, or the smart pointer would close the file a second time.
  // The file is closed even if the flush failed.
  const bool closed = std::fclose(out.release()) == 0;
  if (flushed && closed) return Status::Ok();
  return Status::Fail("cannot write " + path + ": " + std::strerror(errno));
}

}  // namespace

Status EncodeMp2(const Mp2Options& options, std::FILE* input) {
  WavReader reader(input);
  // Bad input has to fail before fopen below, which would empty an existing file of that name.
  Status s = reader.ReadHeader();
  if (!s.ok()) return s;
  Result<ff::CodecContext> encoder = OpenEncoder(options, reader.format());
  if (!encoder.ok()) return encoder.status();

  // Declared before out, so on an early return the file is closed before the guard's destructor
  // runs.
  OutputFileGuard guard(options.output);
  OutputFile out(std::fopen(options.output.c_str(), "wb"));
  if (!out) return Status::Fail("cannot create " + options.output + ": " + std::strerror(errno));
  // Armed only once fopen has succeeded, so a path that could not be opened is left alone.
  guard.Arm();
  const std::vector<std::uint8_t> tag = MakeId3v2Tag(options.tags);
  s = WriteBytes(out.get(), tag.data(), tag.size(), options.output);
  if (s.ok()) {
    s = EncodeWavStream(reader, *encoder.value(), [&](AVPacket& packet) {
      return WriteBytes(out.get(), packet.data, static_cast<size_t>(packet.size), options.output);
    });
  }
  // Buffered data may fail to reach the disk only at this point, so Keep has to wait for a
  // successful close.
  if (s.ok()) s = Close(out, options.output);
  if (s.ok()) guard.Keep();
  return s;
}

}  // namespace sonvia::enc
