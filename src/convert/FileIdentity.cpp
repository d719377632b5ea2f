/*
 * Answers which file a path or descriptor names and whether it has changed, all from the stat
 * family. The choice of call carries the meaning: stat follows links, lstat looks at the link
 * itself, fstat asks an open file whatever its path names by now. Any failure of the call, not
 * just a missing file, counts as nothing there.
 */
#include "FileIdentity.h"

#include <sys/stat.h>

namespace sonvia::convert {

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<FileIdentity> LinkIdentityOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

std::optional<Standing> StandingAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  // A regular file is settled by lstat alone; a link or anything else needs KindAt, while the
  // identity stays the link's own.
  const FileKind kind = S_ISREG(st.st_mode) ? FileKind::Regular : KindAt(path);
  return Standing{{st.st_dev, st.st_ino}, kind};
}

std::optional<FileStamp> StampOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  // Seconds are widened to 64 bits before the multiplication: 5 s and 20 ns give 5000000020.
  return FileStamp{{st.st_dev, st.st_ino},
                   static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{{st.st_dev, st.st_ino},
                   static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace sonvia::convert
