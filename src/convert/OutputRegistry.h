#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "FileIdentity.h"

namespace sonvia::convert {

// What the conversions of one batch share, behind one lock: the batch's sources, the output
// names reserved by running conversions, and the outputs written. Two conversions never write
// the same path, and no output ever lands on a source of the batch, however the paths are
// spelled (hard links, case-insensitive file systems, ".."). Paths are given resolved
// (ResolvedPath) and identities looked up by the caller: nothing here touches the disk, so
// the lock is never held across a file-system call.
class OutputRegistry {
 public:
  void AddSource(const std::string& resolved, const std::optional<FileIdentity>& id);
  // True when the path or the identity is one of a source of the batch.
  bool IsSource(const std::string& resolved, const std::optional<FileIdentity>& id) const;
  // True when the path or the identity is one of an output this batch wrote.
  bool IsOutput(const std::string& resolved, const std::optional<FileIdentity>& id) const;

  // Reserves the output path for one conversion: resolved itself, or with " (2)", " (3)"...
  // before its extension when the batch has the name already (reserved, written, a source, or
  // refused). Counting goes on where it stopped for the same name. Nothing when resolved is a
  // source of the batch.
  std::optional<std::string> Reserve(const std::string& resolved);
  // A reserved name that the caller found taken on disk: given back, and never offered again.
  void Refuse(const std::string& reserved);
  // Gives a reservation back (the conversion wrote nothing).
  void Release(const std::string& reserved);

  // Before the finished output is renamed to reserved: its name, or the next free one when the
  // file there (id, looked up by the caller) is an output of this batch under another
  // spelling; nothing when that file is a source of the batch.
  std::optional<std::string> CommitName(const std::string& reserved,
                                        const std::optional<FileIdentity>& id);
  // After the rename: path now holds an output of the batch (reserved: the name it had).
  void Written(const std::string& reserved, const std::string& path,
               const std::optional<FileIdentity>& id);

 private:
  bool IsSourceLocked(const std::string& resolved, const std::optional<FileIdentity>& id) const;
  bool TakenLocked(const std::string& resolved) const;
  std::string FreeNameLocked(const std::string& resolved);

  mutable std::mutex mutex_;
  std::set<FileIdentity> sourceIds_;
  std::set<std::string> sourcePaths_;
  std::set<std::string> reserved_;  // names of running conversions' outputs
  std::set<std::string> refused_;   // names found taken on disk
  std::set<std::string> written_;
  std::set<FileIdentity> writtenIds_;
  std::map<std::string, int> nextNumber_;  // for a name: the number counting goes on from
};

// The path as it resolves on disk: links and "." or ".." followed where they exist; the last
// component kept as written when it does not exist.
std::string ResolvedPath(const std::string& path);

}  // namespace sonvia::convert
