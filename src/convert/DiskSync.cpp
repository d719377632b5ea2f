/*
 * Makes file data and folder names durable with fsync and reports each step to one process-wide
 * observer. A mutex guards that observer, so steps from several threads reach it one at a time. A
 * step is reported even when its sync failed; only the return value tells.
 */
#include "DiskSync.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "UniqueFd.h"

namespace sonvia::convert {
namespace {

std::mutex observerMutex;
std::function<void(SyncStep, const std::string&)>& Observer() {
  static std::function<void(SyncStep, const std::string&)> observer;
  return observer;
}

void Note(SyncStep step, const std::string& path) {
  // Held during the call as well: an observer must not sync or replace itself from inside, or it
  // would lock this mutex twice.
  const std::lock_guard lock(observerMutex);
  if (Observer()) Observer()(step, path);
}

}  // namespace

bool SyncFile(int fd, const std::string& path) {
  const bool ok = ::fsync(fd) == 0;
  Note(SyncStep::File, path);
  return ok;
}

bool SyncFolder(const std::string& folder) {
  const UniqueFd dir(
      ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Some file systems cannot sync a folder (EINVAL): their names are as durable as they get.
  const bool ok = dir.Valid() && (::fsync(dir.Get()) == 0 || errno == EINVAL);
  Note(SyncStep::Folder, folder);
  return ok;
}

void NoteDeleted(const std::string& path) {
  Note(SyncStep::Deleted, path);
}

void ObserveSyncForTests(std::function<void(SyncStep, const std::string&)> observer) {
  const std::lock_guard lock(observerMutex);
  Observer() = std::move(observer);
}

}  // namespace sonvia::convert
