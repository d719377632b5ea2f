#include "SourceWalk.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "Naming.h"

namespace sonvia::convert {
namespace {

// The file dialog's twelve, and the types Sonvia writes itself or decodes as well.
constexpr std::array<std::string_view, 17> kSourceExtensions = {
    ".mp3",  ".wav", ".wma", ".ogg", ".aac", ".mp4", ".mp1", ".mp2", ".aiff",
    ".flac", ".ape", ".mpc", ".m4a", ".m4b", ".aif", ".oga", ".opus"};

// A folder sorts as its name followed by '/', so that walking in this order gives the files in
// the order of their full paths.
std::string SortKey(const std::string& name, bool folder) {
  return folder ? name + '/' : name;
}

}  // namespace

bool IsSupportedSource(const std::string& path) {
  const std::string ext = LowerExtensionOf(path);
  return FileNameOf(path).size() > ext.size() &&
         std::find(kSourceExtensions.begin(), kSourceExtensions.end(), ext) !=
             kSourceExtensions.end();
}

FolderWalk::FolderWalk(std::string root, NameFilter accept) : accept_(std::move(accept)) {
  if (auto level = List(root)) {
    opened_ = true;
    levels_.push_back(std::move(*level));
  }
}

std::optional<FolderWalk::Level> FolderWalk::List(const std::string& path) const {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator it(path, error);
  if (error) return std::nullopt;
  Level level;
  level.path = path;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    std::string name = it->path().filename().string();
    if (name.starts_with('.')) continue;
    // The entry's own type comes with the listing; only links and unsupported names cost a
    // look-up more, and a supported file one for its readability.
    const bool link = it->is_symlink(error);
    if (!link && it->is_directory(error)) {
      level.entries.push_back({std::move(name), true});
    } else if (accept_(name) && it->is_regular_file(error) &&
               ::access(it->path().c_str(), R_OK) == 0) {
      level.entries.push_back({std::move(name), false});
    }
  }
  std::sort(level.entries.begin(), level.entries.end(), [](const Entry& a, const Entry& b) {
    return SortKey(a.name, a.folder) < SortKey(b.name, b.folder);
  });
  return level;
}

std::optional<std::string> FolderWalk::Next() {
  while (!levels_.empty()) {
    Level& top = levels_.back();
    if (top.next == top.entries.size()) {
      levels_.pop_back();
      continue;
    }
    const Entry& entry = top.entries[top.next++];
    std::string path = (top.path.ends_with('/') ? top.path : top.path + "/") + entry.name;
    if (!entry.folder) return path;
    if (auto below = List(path)) levels_.push_back(std::move(*below));
  }
  return std::nullopt;
}

}  // namespace sonvia::convert
