#pragma once

#include <functional>
#include <string>

namespace sonvia::convert {

// What reached the disk, in order: a file's data, a folder's names, a deleted source.
enum class SyncStep { File, Folder, Deleted };

// Makes an open file's data durable (fsync). False when the system reports a failure.
[[nodiscard]] bool SyncFile(int fd, const std::string& path);
// Makes the names in folder durable (fsync of the folder itself).
[[nodiscard]] bool SyncFolder(const std::string& folder);
// Tells the observer that a source was deleted (tests see it in its place among the syncs).
void NoteDeleted(const std::string& path);

// Tests: sees every step above, on whatever thread it happens; null: none.
void ObserveSyncForTests(std::function<void(SyncStep, const std::string& path)> observer);

}  // namespace sonvia::convert
