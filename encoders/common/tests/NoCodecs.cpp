// The tests of the shared parts encode nothing: an empty codec list.
#include "CodecList.h"

extern "C" const AVCodec* const sonvia_encoder_codecs[] = {nullptr};
