/*
 * Sorts what stands under a name into kinds, words the kinds that cannot be used as a file, and
 * opens only regular files. KindAt and NotRegularReason serve messages. OpenRegularFile does not
 * rely on them: it judges the descriptor it has opened, so a name that changes hands in between
 * cannot slip another kind in.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace sonvia {

FileKind KindAt(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return FileKind::Missing;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ELOOP) return FileKind::LinkLoop;
    if (errno != ENOENT) return FileKind::Unreachable;
    // ENOENT from stat fits both an empty name and a link whose target is gone; lstat looks at the
    // link itself and tells them apart.
    struct stat link {};
    const bool isLink = ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    return isLink ? FileKind::DanglingLink : FileKind::Missing;
  }
  if (S_ISREG(st.st_mode)) return FileKind::Regular;
  if (S_ISDIR(st.st_mode)) return FileKind::Folder;
  if (S_ISFIFO(st.st_mode)) return FileKind::Fifo;
  if (S_ISSOCK(st.st_mode)) return FileKind::Socket;
  return FileKind::Device;
}

bool IsRegularFile(const std::string& path) {
  return KindAt(path) == FileKind::Regular;
}

std::string NotRegularReason(FileKind kind) {
  switch (kind) {
    case FileKind::Folder:
      return "Ist ein Verzeichnis";
    case FileKind::Fifo:
      return "Ist eine benannte Pipe (FIFO)";
    case FileKind::Device:
      return "Ist eine Gerätedatei";
    case FileKind::Socket:
      return "Ist ein Socket";
    case FileKind::DanglingLink:
      return "Ist eine symbolische Verknüpfung, deren Ziel fehlt";
    case FileKind::LinkLoop:
      return "Zu viele Ebenen aus symbolischen Verknüpfungen";
    case FileKind::Missing:
    case FileKind::Regular:
    case FileKind::Unreachable:
      break;
  }
  return {};
}

UniqueFd OpenRegularFile(const std::string& path, int flags) {
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  // Non-blocking, so that a FIFO under the name cannot hang the open.
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.Valid()) return {};
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return {};
  // O_NONBLOCK was wanted for the open alone. It is cleared here, leaving the other status flags,
  // so callers get a descriptor with ordinary blocking reads and writes.
  const int status = ::fcntl(fd.Get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) return {};
  return fd;
}

}  // namespace sonvia
