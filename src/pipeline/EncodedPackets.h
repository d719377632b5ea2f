#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace sonvia {

// Sends frame (null: the end) to the encoder and writes every packet it returns into the
// output's first stream. False when encoding or writing failed.
[[nodiscard]] bool SendAndWrite(AVCodecContext& codec, AVFormatContext& output, AVPacket& packet,
                                const AVFrame* frame);

}  // namespace sonvia
