#pragma once

#include <string>

#include "Result.h"

namespace sonvia::enc {

// Keeps FFmpeg from printing: messages of error level and worse are remembered (the last one),
// everything else is dropped.
void QuietFfmpegLog();

// The last error FFmpeg reported, on one line; empty when there was none.
std::string LastFfmpegError();

// "what: <FFmpeg's text for code>[ (<last logged error>)]".
Status FfmpegFailure(const std::string& what, int code);

}  // namespace sonvia::enc
