// An empty list of bitstream filters: the encoder programs use none. Linked before libavcodec.a,
// it stands in for bitstream_filters.o, whose list would bring in the video parsers.
extern "C" {
#include <libavcodec/bsf.h>
}

extern "C" {

const AVBitStreamFilter* av_bsf_iterate(void**) {
  return nullptr;
}
const AVBitStreamFilter* av_bsf_get_by_name(const char*) {
  return nullptr;
}
// libavcodec's own (bsf.c): the option classes of the listed filters.
const AVClass* ff_bsf_child_class_iterate(void**) {
  return nullptr;
}

}  // extern "C"
