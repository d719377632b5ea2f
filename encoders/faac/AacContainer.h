#pragma once

#include <string>

#include "Result.h"

namespace sonvia::enc {

// Where the AAC stream goes, by the output's extension.
struct AacContainer {
  const char* muxer;  // the layout, named after FFmpeg's muxer of it: adts, mp4 or ipod
  bool tags;          // whether the container carries tags
};

// ".aac" → ADTS without tags; ".mp4" → mp4, ".m4a" and ".m4b" → ipod, with tags. Letter case
// does not matter; any other extension fails.
Result<AacContainer> ContainerForPath(const std::string& path);

}  // namespace sonvia::enc
