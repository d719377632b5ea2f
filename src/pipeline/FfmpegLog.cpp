/*
 * Replaces FFmpeg's process-wide log callback with an empty one, just once even when several
 * threads call together.
 */
#include "FfmpegLog.h"

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace sonvia::ff {

namespace {
void DropLogLine(void*, int, const char*, va_list) {}
}  // namespace

void SilenceLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_QUIET);
    av_log_set_callback(DropLogLine);
  });
}

}  // namespace sonvia::ff
