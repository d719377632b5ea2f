// faac's one codec: libavcodec's native AAC encoder.
#include "CodecList.h"

// An FFCodec inside libavcodec, whose first member is its AVCodec.
extern "C" const AVCodec ff_aac_encoder;

extern "C" const AVCodec* const sonvia_encoder_codecs[] = {&ff_aac_encoder, nullptr};
