// sonvia-mp2's codecs: libavcodec's Layer II encoder (CBR) and libtwolame (VBR).
#include "CodecList.h"

// FFCodecs inside libavcodec, whose first member is their AVCodec.
extern "C" const AVCodec ff_mp2_encoder;
extern "C" const AVCodec ff_libtwolame_encoder;

extern "C" const AVCodec* const sonvia_encoder_codecs[] = {&ff_mp2_encoder, &ff_libtwolame_encoder,
                                                           nullptr};
