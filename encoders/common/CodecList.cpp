// FFmpeg's codec look-ups over the program's own list (CodecList.h). Linked before libavcodec.a,
// these stand in for its allcodecs.o, which names every codec FFmpeg has.
#include "CodecList.h"

#include <cstdint>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

const AVCodec* Find(bool encoder, AVCodecID id, const char* name) {
  for (const AVCodec* const* c = sonvia_encoder_codecs; *c != nullptr; ++c) {
    const bool kind = encoder ? av_codec_is_encoder(*c) != 0 : av_codec_is_decoder(*c) != 0;
    if (kind && (name != nullptr ? std::strcmp((*c)->name, name) == 0 : (*c)->id == id)) return *c;
  }
  return nullptr;
}

}  // namespace

extern "C" {

const AVCodec* av_codec_iterate(void** opaque) {
  const auto i = reinterpret_cast<std::uintptr_t>(*opaque);
  const AVCodec* codec = sonvia_encoder_codecs[i];
  if (codec != nullptr) *opaque = reinterpret_cast<void*>(i + 1);
  return codec;
}

const AVCodec* avcodec_find_encoder(AVCodecID id) {
  return Find(true, id, nullptr);
}
const AVCodec* avcodec_find_decoder(AVCodecID id) {
  return Find(false, id, nullptr);
}

const AVCodec* avcodec_find_encoder_by_name(const char* name) {
  return name != nullptr ? Find(true, AV_CODEC_ID_NONE, name) : nullptr;
}

const AVCodec* avcodec_find_decoder_by_name(const char* name) {
  return name != nullptr ? Find(false, AV_CODEC_ID_NONE, name) : nullptr;
}

}  // extern "C"
