#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "RegularFile.h"

namespace sonvia::convert {

// Which file a path names: device and inode, so that hard links, "." and ".." detours and the
// other spellings a case-insensitive file system accepts all compare equal.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// A file as it was at one moment: identity, size and modification time.
struct FileStamp {
  FileIdentity identity;
  std::int64_t size = -1;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// The identity of what path names (links followed); nothing when it does not exist.
std::optional<FileIdentity> IdentityOf(const std::string& path);
// The identity of what stands at path itself (a link as the link); nothing when nothing does.
std::optional<FileIdentity> LinkIdentityOf(const std::string& path);

// What stands at a path: itself (a link as the link), and what it is (links followed).
struct Standing {
  FileIdentity identity;
  FileKind kind = FileKind::Regular;
  // A regular file, or a link to one: an output may take its place.
  bool replaceable() const { return kind == FileKind::Regular; }
};
// Nothing when nothing stands there.
std::optional<Standing> StandingAt(const std::string& path);
// The stamp of an open file.
std::optional<FileStamp> StampOf(int fd);
// The stamp of what path names; nothing when it does not exist.
std::optional<FileStamp> StampOf(const std::string& path);
// True when path exists as anything (a dangling link counts).
bool PathExists(const std::string& path);

}  // namespace sonvia::convert
