#pragma once
// The file operations of a mirror: stamps as git's index keeps them, exclusive creation,
// copies, syncs and renames that never replace what they must not.

#include <cstdint>
#include <optional>
#include <string>

#include "UniqueFd.h"

namespace sonvia::convert {

// A file as stat() saw it: what git's index trusts to say a file is unchanged.
struct MirrorStamp {
  std::int64_t size = -1;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;  // the inode's change time
  std::uint64_t inode = 0;
  std::uint64_t device = 0;
  bool operator==(const MirrorStamp&) const = default;
};

// The stamp of the regular file path names (links followed); nothing for anything else.
std::optional<MirrorStamp> MirrorStampOf(const std::string& path);

// A source is taken as unchanged when every stamp is as recorded.
inline bool SameSourceStamp(const MirrorStamp& a, const MirrorStamp& b) {
  return a == b;
}
// An output is taken as unchanged when its size and modification time are as recorded (a
// mirror copied elsewhere keeps them, not its inodes).
inline bool SameOutputStamp(const MirrorStamp& a, const MirrorStamp& b) {
  return a.size == b.size && a.modifiedNs == b.modifiedNs;
}
// The same file: same device and inode.
inline bool SameFile(const MirrorStamp& a, const MirrorStamp& b) {
  return a.inode == b.inode && a.device == b.device && a.inode != 0;
}

// Makes a new file at path (never an existing one), open for writing. On failure: the errno.
UniqueFd CreateExclusive(const std::string& path, int* error);
// Writes the whole file from into fd; the errno of the first failure, 0 on success.
int CopyInto(const std::string& from, int fd);
// Copies the whole of the open file in, from its start, into out (empty): shared on the disk
// where the file system can (a reflink), else within the kernel, else through a buffer. The
// errno of the first failure, 0 on success.
int CopyFileInto(int in, int out);
// Flushes the file to the disk; the errno, 0 on success.
int SyncFile(int fd);
// Renames from to to, never replacing a file at to (EEXIST then); the errno, 0 on success.
int RenameNoReplace(const std::string& from, const std::string& to);
// Renames from to to, replacing what is there; the errno, 0 on success.
int RenameReplace(const std::string& from, const std::string& to);
// Removes the file; true when nothing is left at path.
bool RemoveFile(const std::string& path);

// The wall clock in nanoseconds since 1970.
std::int64_t WallClockNs();

}  // namespace sonvia::convert
