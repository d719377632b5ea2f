#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FileIdentity.h"

namespace sonvia::convert {

// What the conversions of one batch share, behind one lock: the batch's sources, the output
// names reserved by running conversions, and the outputs written. Two conversions never write
// the same path, and no output ever lands on a source of the batch, however the paths are
// spelled (hard links, case-insensitive file systems, "..").
class OutputRegistry {
 public:
  void AddSource(const std::string& path);
  // True when path names a source of the batch (by identity where it exists, else by text).
  bool IsSource(const std::string& path) const;
  // True when path names an output this batch wrote.
  bool IsOutput(const std::string& path) const;

  // Reserves the output path for one conversion: path itself, or with " (2)", " (3)"...
  // before its extension when an earlier or running conversion of the batch has it. Nothing
  // when path names a source.
  std::optional<std::string> Reserve(const std::string& path);
  // Gives a reservation back (the conversion wrote nothing).
  void Release(const std::string& reserved);

  struct Commit {
    bool ok = false;
    int error = 0;  // errno of a failed rename
    bool wouldReplaceSource = false;
    std::string path;  // where the output now stands
  };
  // Renames the finished temporary file to its reserved name, checking once more, under the
  // lock, what stands there now: a source is never replaced; an output of this batch makes
  // the name count up; anything else there is replaced.
  Commit CommitOutput(const std::string& temp, const std::string& reserved);

 private:
  bool IsSourceLocked(const std::string& path) const;
  bool TakenLocked(const std::string& resolved) const;
  std::string FreeNameLocked(const std::string& resolved) const;

  mutable std::mutex mutex_;
  std::set<FileIdentity> sourceIds_;
  std::set<std::string> sourcePaths_;  // resolved texts
  std::set<std::string> reserved_;     // resolved texts of running conversions' outputs
  std::set<std::string> written_;      // resolved texts of written outputs
  std::set<FileIdentity> writtenIds_;
};

// The path as it resolves on disk: links and "." or ".." followed where they exist; the last
// component kept as written when it does not exist.
std::string ResolvedPath(const std::string& path);

}  // namespace sonvia::convert
