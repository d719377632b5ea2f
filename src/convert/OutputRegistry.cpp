#include "OutputRegistry.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Naming.h"

namespace sonvia::convert {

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

void OutputRegistry::AddSource(const std::string& path) {
  const std::lock_guard lock(mutex_);
  sourcePaths_.insert(ResolvedPath(path));
  if (auto id = IdentityOf(path)) sourceIds_.insert(*id);
}

bool OutputRegistry::IsSource(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  return IsSourceLocked(path);
}

bool OutputRegistry::IsSourceLocked(const std::string& path) const {
  if (sourcePaths_.contains(ResolvedPath(path))) return true;
  const auto id = IdentityOf(path);
  return id && sourceIds_.contains(*id);
}

bool OutputRegistry::IsOutput(const std::string& path) const {
  const std::lock_guard lock(mutex_);
  if (written_.contains(ResolvedPath(path))) return true;
  const auto id = IdentityOf(path);
  return id && writtenIds_.contains(*id);
}

bool OutputRegistry::TakenLocked(const std::string& resolved) const {
  if (reserved_.contains(resolved) || written_.contains(resolved)) return true;
  const auto id = IdentityOf(resolved);
  return id && writtenIds_.contains(*id);
}

std::string OutputRegistry::FreeNameLocked(const std::string& resolved) const {
  return FirstFreePathBy(resolved, [this](const std::string& candidate) {
    return TakenLocked(candidate) || IsSourceLocked(candidate);
  });
}

std::optional<std::string> OutputRegistry::Reserve(const std::string& path) {
  const std::lock_guard lock(mutex_);
  if (IsSourceLocked(path)) return std::nullopt;
  const std::string resolved = ResolvedPath(path);
  const std::string free = FreeNameLocked(resolved);
  reserved_.insert(free);
  return free == resolved ? path : free;
}

void OutputRegistry::Release(const std::string& reserved) {
  const std::lock_guard lock(mutex_);
  reserved_.erase(ResolvedPath(reserved));
}

OutputRegistry::Commit OutputRegistry::CommitOutput(const std::string& temp,
                                                    const std::string& reserved) {
  const std::lock_guard lock(mutex_);
  const std::string resolved = ResolvedPath(reserved);
  reserved_.erase(resolved);
  Commit commit;
  if (IsSourceLocked(reserved)) {
    commit.wouldReplaceSource = true;
    return commit;
  }
  std::string target = reserved;
  const auto id = IdentityOf(reserved);
  if (id && writtenIds_.contains(*id)) target = FreeNameLocked(resolved);
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    commit.error = errno;
    return commit;
  }
  written_.insert(ResolvedPath(target));
  if (auto written = IdentityOf(target)) writtenIds_.insert(*written);
  commit.ok = true;
  commit.path = target;
  return commit;
}

}  // namespace sonvia::convert
