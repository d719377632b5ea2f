// The first byte of an input picks the file type, the rest is the file; it is read for its tag
// cells and its carried tags.

#include <array>

extern "C" {
#include <libavutil/log.h>
}

#include "CarriedTags.h"
#include "FuzzInput.h"
#include "SourceTagCells.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::string, 13> kExtensions = {".flac", ".mp4", ".m4a", ".aac", ".wav",
                                                          ".aiff", ".mp1", ".mp2", ".mpc", ".ape",
                                                          ".mp3",  ".ogg", ".wma"};
  if (size == 0) return 0;
  const std::string path =
      sonvia::fuzz::WriteInput(data + 1, size - 1, kExtensions[data[0] % kExtensions.size()]);
  if (const auto cells = sonvia::ReadSourceTagCells(path)) {
    for (const std::string& cell : *cells)
      sonvia::fuzz::CheckUtf8(cell);
  }
  const sonvia::CarriedTags carried = sonvia::ReadCarriedTags(path);
  for (const std::string& text : {carried.albumArtist, carried.discNumber, carried.composer})
    sonvia::fuzz::CheckUtf8(text);
  if (carried.cover) {
    sonvia::fuzz::CheckUtf8(carried.cover->description);
    sonvia::fuzz::CheckUtf8(carried.cover->mimeType);
    if (carried.cover->data.size() > 16 * 1024 * 1024) __builtin_trap();
  }
  return 0;
}
