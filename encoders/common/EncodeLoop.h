#pragma once

#include <functional>

#include "FfmpegPtr.h"
#include "Result.h"
#include "WavReader.h"

namespace sonvia::enc {

// Receives every packet the encoder gives out, in order.
using PacketSink = std::function<Status(AVPacket& packet)>;

// Reads the sound of reader (whose header has been read) to its end, encodes it with the opened
// encoder and hands every packet to sink, the encoder's delayed packets included.
Status EncodeWavStream(WavReader& reader, AVCodecContext& encoder, const PacketSink& sink);

}  // namespace sonvia::enc
