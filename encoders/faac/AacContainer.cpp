/*
 * Chooses the container for an output path from its extension alone, without opening the file.
 */
#include "AacContainer.h"

#include <algorithm>
#include <cctype>

namespace sonvia::enc {

Result<AacContainer> ContainerForPath(const std::string& path) {
  // Searching for both characters keeps a dot in a directory name from counting: "a.mp4/out" stops
  // at the slash and has no extension.
  const size_t dot = path.find_last_of("./");
  std::string ext = dot == std::string::npos || path[dot] == '/' ? "" : path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".aac") return AacContainer{"adts", false};
  if (ext == ".mp4") return AacContainer{"mp4", true};
  if (ext == ".m4a" || ext == ".m4b") return AacContainer{"ipod", true};
  return Status::Fail("cannot tell the container from '" + path +
                      "': use .aac, .mp4, .m4a or .m4b");
}

}  // namespace sonvia::enc
