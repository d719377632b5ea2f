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
  Standing s{{st.st_dev, st.st_ino}, Standing::Kind::Other};
  if (S_ISREG(st.st_mode)) {
    s.kind = Standing::Kind::File;
  } else if (S_ISDIR(st.st_mode)) {
    s.kind = Standing::Kind::Folder;
  } else if (S_ISFIFO(st.st_mode)) {
    s.kind = Standing::Kind::Fifo;
  } else if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) {
      s.kind = Standing::Kind::DanglingLink;
    } else {
      s.kind = S_ISREG(target.st_mode) ? Standing::Kind::LinkToFile : Standing::Kind::LinkToOther;
    }
  }
  return s;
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
