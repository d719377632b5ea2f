#pragma once

#include <optional>
#include <string>
#include <vector>

#include "AbsolutePath.h"
#include "SourceWalk.h"

namespace sonvia::cli {

// One source to convert: its absolute path and the folder its tree is kept from (the folder
// argument it was found in, or its own folder).
struct Source {
  std::string path;
  std::string root;
};

// The sources the inputs stand for, one at a time: a file as it is, a folder as its supported
// files (FolderWalk). An input that gives nothing (missing, unreadable, a folder without audio)
// is a problem, reported in its place.
class InputWalk {
 public:
  // inputs: absolute, clean paths.
  explicit InputWalk(std::vector<std::string> inputs);

  struct Item {
    std::optional<Source> source;  // else a problem with input
    std::string input;
    std::string problem;
  };
  // The next source or problem; nothing after the last.
  std::optional<Item> Next();
  bool done() const { return !walk_ && next_ == inputs_.size(); }

  // The inputs that are folders, and those that are files.
  const std::vector<std::string>& folders() const { return folders_; }
  const std::vector<std::string>& files() const { return files_; }

 private:
  std::optional<Item> NextOfFolder();

  std::vector<std::string> inputs_;
  std::vector<std::string> folders_, files_;
  std::size_t next_ = 0;
  std::optional<convert::FolderWalk> walk_;
  std::string walkRoot_;
  bool walkFound_ = false;
};

// The paths of a list file ("-": standard input), or why it cannot be taken.
struct PathList {
  std::vector<std::string> paths;
  std::string error;  // empty when read
};

// Reads a list of paths: one a line (empty lines skipped, a carriage return before the line
// break dropped), or, nullSeparated, each ended by a NUL (as find -print0 writes them) and taken
// byte for byte, line breaks included. A line that holds a NUL refuses the whole list: it is
// NUL-separated, and its paths would be read wrong.
[[nodiscard]] PathList ReadPathList(const std::string& file, bool nullSeparated);

}  // namespace sonvia::cli
