/*
 * Joins a path to the current folder and tidies its spelling; the size check keeps "/" from
 * shrinking to an empty string.
 */
#include "AbsolutePath.h"

#include <filesystem>
#include <system_error>

namespace sonvia {

std::string AbsolutePath(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) absolute = path;
  std::string clean = absolute.lexically_normal().string();
  while (clean.size() > 1 && clean.back() == '/')
    clean.pop_back();
  return clean;
}

}  // namespace sonvia
