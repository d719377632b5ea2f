// The first byte of an input picks the file type, the rest is the file.

#include <array>

#include "FuzzInput.h"
#include "TagFilling.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::array<std::string, 4> kExtensions = {".mp3", ".wma", ".ogg", ".MP3"};
  if (size == 0) return 0;
  const std::string& ext = kExtensions[data[0] % kExtensions.size()];
  const auto cells = sonvia::ReadTagCells(sonvia::fuzz::WriteInput(data + 1, size - 1, ext));
  if (cells) {
    for (const std::string& cell : *cells)
      sonvia::fuzz::CheckUtf8(cell);
  }
  return 0;
}
