#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonvia::convert {

// True for the source types the list accepts, by extension in any letter case: the design's
// twelve (".mp3", ".wav", ".wma", ".ogg", ".aac", ".mp4", ".mp1", ".mp2", ".aiff", ".flac",
// ".ape", ".mpc") and ".m4a", ".m4b", ".aif", ".oga", ".opus".
bool IsSupportedSource(const std::string& path);

// The supported files (or the files a filter takes) of a folder and its sub-folders, as a drop
// on the window adds them, found one at a time: in the order of their full paths, hidden files
// and folders skipped, links to files taken, links to folders not followed, unreadable files and
// folders left out. Only the folders on the way to the current file are held in memory.
class FolderWalk {
 public:
  // Which files a walk gives, by name: the supported sources unless told otherwise.
  using NameFilter = std::function<bool(const std::string& name)>;

  // root: a folder path without a trailing '/'.
  explicit FolderWalk(std::string root, NameFilter accept = IsSupportedSource);

  // False when the root folder could not be listed.
  bool opened() const { return opened_; }
  // The next file's path (root followed by the names below it); nothing after the last.
  std::optional<std::string> Next();

 private:
  struct Entry {
    std::string name;
    bool folder;
  };
  struct Level {
    std::string path;
    std::vector<Entry> entries;  // sorted
    std::size_t next = 0;
  };
  std::optional<Level> List(const std::string& path) const;

  NameFilter accept_;
  std::vector<Level> levels_;
  bool opened_ = false;
};

}  // namespace sonvia::convert
