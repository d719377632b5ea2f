/*
 * Keeps the latest error FFmpeg logged in one string for the whole process and adds it to the
 * failure texts built here. The log callback writes that string and LastFfmpegError copies it,
 * both under the same mutex.
 */
#include "FfmpegLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace sonvia::enc {

namespace {

std::mutex& LogMutex() {
  static std::mutex m;
  return m;
}

std::string& LastError() {
  static std::string text;
  return text;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

void LogCallback(void*, int level, const char* format, va_list args) {
  // Higher levels are less severe. FFmpeg hands a custom callback messages of every level, so the
  // filtering has to happen here.
  if (level > AV_LOG_ERROR) return;
  char buffer[512];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  std::string line = OneLine(buffer);
  // A message of line breaks alone must not replace a useful one.
  if (line.empty()) return;
  std::lock_guard<std::mutex> lock(LogMutex());
  LastError() = std::move(line);
}

}  // namespace

void QuietFfmpegLog() {
  av_log_set_level(AV_LOG_ERROR);
  av_log_set_callback(LogCallback);
}

std::string LastFfmpegError() {
  std::lock_guard<std::mutex> lock(LogMutex());
  return LastError();
}

Status FfmpegFailure(const std::string& what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  std::string message = what + ": " + text;
  const std::string logged = LastFfmpegError();
  if (!logged.empty()) message += " (" + logged + ")";
  return Status::Fail(OneLine(message));
}

}  // namespace sonvia::enc
