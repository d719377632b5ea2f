/*
 * Drives a whole encoding: blocks of PCM go from the WAV reader into a FrameFeeder, which cuts
 * them into frames for the encoder, and each finished packet goes to the sink. One packet object
 * is reused throughout. At the end of the input the feeder is finished first and the encoder
 * drained after it, and the first failure at any stage ends the run.
 */
#include "EncodeLoop.h"

#include <vector>

#include "FfmpegLog.h"
#include "FrameFeeder.h"

namespace sonvia::enc {

namespace {

constexpr std::size_t kFramesPerRead = 4096;

// Sends one frame (null: end of stream) and passes on every packet that is ready.
Status Encode(AVCodecContext& encoder, const AVFrame* frame, AVPacket& packet,
              const PacketSink& sink) {
  int err = avcodec_send_frame(&encoder, frame);
  if (err < 0) return FfmpegFailure("encoding failed", err);
  for (;;) {
    err = avcodec_receive_packet(&encoder, &packet);
    // Neither code is a failure: EAGAIN asks for another frame, and EOF follows the null frame
    // once the encoder is empty.
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return Status::Ok();
    if (err < 0) return FfmpegFailure("encoding failed", err);
    Status s = sink(packet);
    // Released before the status is checked, so a failing sink leaves no data in the reused
    // packet.
    av_packet_unref(&packet);
    if (!s.ok()) return s;
  }
}

Status EncodeReadyFrames(FrameFeeder& feeder, AVCodecContext& encoder, AVPacket& packet,
                         const PacketSink& sink) {
  for (;;) {
    Result<ff::Frame> frame = feeder.Next();
    if (!frame.ok()) return frame.status();
    if (!frame.value()) return Status::Ok();
    Status s = Encode(encoder, frame.value().get(), packet, sink);
    if (!s.ok()) return s;
  }
}

}  // namespace

Status EncodeWavStream(WavReader& reader, AVCodecContext& encoder, const PacketSink& sink) {
  Result<FrameFeeder> feeder = FrameFeeder::Create(reader.format(), encoder);
  if (!feeder.ok()) return feeder.status();
  ff::Packet packet(av_packet_alloc());
  if (!packet) return Status::Fail("out of memory");
  std::vector<std::uint8_t> block(kFramesPerRead *
                                  static_cast<std::size_t>(reader.format().bytesPerFrame()));
  for (;;) {
    Result<std::size_t> got = reader.ReadFrames(block.data(), kFramesPerRead);
    if (!got.ok()) return got.status();
    if (got.value() == 0) break;
    Status s = feeder.value().Push(block.data(), static_cast<int>(got.value()));
    if (s.ok()) s = EncodeReadyFrames(feeder.value(), encoder, *packet, sink);
    if (!s.ok()) return s;
  }
  Status s = feeder.value().Finish();
  if (s.ok()) s = EncodeReadyFrames(feeder.value(), encoder, *packet, sink);
  // Has to come last, since the encoder accepts no more frames after the null one.
  if (s.ok()) s = Encode(encoder, nullptr, *packet, sink);
  return s;
}

}  // namespace sonvia::enc
