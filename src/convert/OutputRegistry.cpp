/*
 * Keeps the names of a batch apart with path sets and identity sets under one mutex. Sources go in
 * through AddSource; a conversion then takes a name with Reserve, hands it back with Refuse or
 * Release, or passes it through CommitName and, after its rename, Written. Methods ending in
 * Locked expect the mutex to be held already.
 */
#include "OutputRegistry.h"

#include <filesystem>
#include <system_error>

#include "Naming.h"

namespace sonvia::convert {

// Falls back step by step. canonical needs the whole path to exist, so for an output not yet
// written only its folder is resolved and the file name appended; without that, a linked folder
// would give a name that matches no source.
std::string ResolvedPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path p = fs::absolute(path, error);
  if (error) return path;
  const fs::path whole = fs::canonical(p, error);
  if (!error) return whole.string();
  const fs::path folder = fs::weakly_canonical(p.parent_path(), error);
  if (error) return p.lexically_normal().string();
  return (folder / p.filename()).string();
}

void OutputRegistry::AddSource(const std::string& resolved, const std::optional<FileIdentity>& id) {
  const std::lock_guard lock(mutex_);
  sourcePaths_.insert(resolved);
  if (id) sourceIds_.insert(*id);
}

bool OutputRegistry::IsSource(const std::string& resolved,
                              const std::optional<FileIdentity>& id) const {
  const std::lock_guard lock(mutex_);
  return IsSourceLocked(resolved, id);
}

// Called with mutex_ held: CommitName has it locked already, and locking a std::mutex twice on one
// thread is undefined.
bool OutputRegistry::IsSourceLocked(const std::string& resolved,
                                    const std::optional<FileIdentity>& id) const {
  return sourcePaths_.contains(resolved) || (id && sourceIds_.contains(*id));
}

bool OutputRegistry::IsOutput(const std::string& resolved,
                              const std::optional<FileIdentity>& id) const {
  const std::lock_guard lock(mutex_);
  return written_.contains(resolved) || (id && writtenIds_.contains(*id));
}

bool OutputRegistry::TakenLocked(const std::string& resolved) const {
  return reserved_.contains(resolved) || written_.contains(resolved) ||
         refused_.contains(resolved) || sourcePaths_.contains(resolved);
}

std::string OutputRegistry::FreeNameLocked(const std::string& resolved) {
  if (!TakenLocked(resolved)) return resolved;
  // A new entry starts at 0 and is raised to 2. If "a.mp3" is taken and number 2 is free, number 2
  // is returned and 3 stored, so the next call skips the names already tried.
  int& next = nextNumber_[resolved];
  if (next < 2) next = 2;
  std::string candidate = NumberedPath(resolved, next);
  while (TakenLocked(candidate))
    candidate = NumberedPath(resolved, ++next);
  ++next;
  return candidate;
}

std::optional<std::string> OutputRegistry::Reserve(const std::string& resolved) {
  const std::lock_guard lock(mutex_);
  if (sourcePaths_.contains(resolved)) return std::nullopt;
  std::string free = FreeNameLocked(resolved);
  reserved_.insert(free);
  return free;
}

void OutputRegistry::Refuse(const std::string& reserved) {
  const std::lock_guard lock(mutex_);
  reserved_.erase(reserved);
  refused_.insert(reserved);
}

void OutputRegistry::Release(const std::string& reserved) {
  const std::lock_guard lock(mutex_);
  reserved_.erase(reserved);
}

std::optional<std::string> OutputRegistry::CommitName(const std::string& reserved,
                                                      const std::optional<FileIdentity>& id) {
  const std::lock_guard lock(mutex_);
  if (IsSourceLocked(reserved, id)) return std::nullopt;
  if (!id || !writtenIds_.contains(*id)) return reserved;
  // The reserved name is itself in reserved_, so this yields a numbered one. Both stay reserved
  // until Written erases them.
  std::string free = FreeNameLocked(reserved);
  reserved_.insert(free);
  return free;
}

void OutputRegistry::Written(const std::string& reserved, const std::string& path,
                             const std::optional<FileIdentity>& id) {
  const std::lock_guard lock(mutex_);
  reserved_.erase(reserved);
  reserved_.erase(path);
  written_.insert(path);
  if (id) writtenIds_.insert(*id);
}

}  // namespace sonvia::convert
