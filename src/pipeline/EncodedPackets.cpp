/*
 * Hands one frame to an FFmpeg encoder and drains whatever packets are ready into the muxer,
 * reusing the caller's packet.
 */
#include "EncodedPackets.h"

namespace sonvia {

bool SendAndWrite(AVCodecContext& codec, AVFormatContext& output, AVPacket& packet,
                  const AVFrame* frame) {
  if (avcodec_send_frame(&codec, frame) < 0) return false;
  const AVStream* stream = output.streams[0];
  while (true) {
    const int result = avcodec_receive_packet(&codec, &packet);
    // EAGAIN asks for another frame, EOF follows the flush; both end the drain normally.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return false;
    packet.stream_index = 0;
    av_packet_rescale_ts(&packet, codec.time_base, stream->time_base);
    const bool written = av_write_frame(&output, &packet) >= 0 && output.pb->error >= 0;
    av_packet_unref(&packet);
    if (!written) return false;
  }
}

}  // namespace sonvia
