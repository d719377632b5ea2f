/*
 * Finds the extension by byte search in the path text alone, without opening the file.
 */
#include "FileExtension.h"

#include <string_view>

namespace sonvia::tags {

std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string::npos
                                    ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
  // Looking only behind the last slash keeps directory dots out: "/a.b/song" gives an empty text.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot));
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

}  // namespace sonvia::tags
