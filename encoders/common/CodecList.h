#pragma once

extern "C" {
#include <libavcodec/codec.h>
}

// The codecs an encoder program is linked with, null-terminated; each program defines it. With
// FFmpeg linked statically, CodecList.cpp answers FFmpeg's codec look-ups from this list instead
// of FFmpeg's own list of every codec, so that only these codecs (and the libraries they need)
// end up in the program.
extern "C" const AVCodec* const sonvia_encoder_codecs[];
