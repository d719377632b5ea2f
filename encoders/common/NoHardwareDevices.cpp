// No hardware devices: the encoder programs encode sound on the processor. Linked before
// libavutil.a, these stand in for hwcontext.o, whose table of device types would load the VA-API,
// VDPAU, OpenCL, DRM and X11 libraries at every start. Every call fails as FFmpeg does for a
// device type it was built without.
#include <cerrno>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
}

extern "C" {

AVHWDeviceType av_hwdevice_find_type_by_name(const char*) {
  return AV_HWDEVICE_TYPE_NONE;
}
const char* av_hwdevice_get_type_name(AVHWDeviceType) {
  return nullptr;
}
AVHWDeviceType av_hwdevice_iterate_types(AVHWDeviceType) {
  return AV_HWDEVICE_TYPE_NONE;
}
AVBufferRef* av_hwdevice_ctx_alloc(AVHWDeviceType) {
  return nullptr;
}
int av_hwdevice_ctx_init(AVBufferRef*) {
  return AVERROR(ENOSYS);
}
int av_hwdevice_ctx_create(AVBufferRef** device, AVHWDeviceType, const char*, AVDictionary*, int) {
  *device = nullptr;
  return AVERROR(ENOSYS);
}
int av_hwdevice_ctx_create_derived(AVBufferRef** device, AVHWDeviceType, AVBufferRef*, int) {
  *device = nullptr;
  return AVERROR(ENOSYS);
}
int av_hwdevice_ctx_create_derived_opts(AVBufferRef** device, AVHWDeviceType, AVBufferRef*,
                                        AVDictionary*, int) {
  *device = nullptr;
  return AVERROR(ENOSYS);
}
AVBufferRef* av_hwframe_ctx_alloc(AVBufferRef*) {
  return nullptr;
}
int av_hwframe_ctx_init(AVBufferRef*) {
  return AVERROR(ENOSYS);
}
int av_hwframe_get_buffer(AVBufferRef*, AVFrame*, int) {
  return AVERROR(ENOSYS);
}
int av_hwframe_transfer_data(AVFrame*, const AVFrame*, int) {
  return AVERROR(ENOSYS);
}
int av_hwframe_transfer_get_formats(AVBufferRef*, AVHWFrameTransferDirection, AVPixelFormat**,
                                    int) {
  return AVERROR(ENOSYS);
}
void* av_hwdevice_hwconfig_alloc(AVBufferRef*) {
  return nullptr;
}
AVHWFramesConstraints* av_hwdevice_get_hwframe_constraints(AVBufferRef*, const void*) {
  return nullptr;
}
void av_hwframe_constraints_free(AVHWFramesConstraints** constraints) {
  if (constraints != nullptr) *constraints = nullptr;
}
int av_hwframe_map(AVFrame*, const AVFrame*, int) {
  return AVERROR(ENOSYS);
}
int av_hwframe_ctx_create_derived(AVBufferRef** frames, AVPixelFormat, AVBufferRef*, AVBufferRef*,
                                  int) {
  *frames = nullptr;
  return AVERROR(ENOSYS);
}

}  // extern "C"
