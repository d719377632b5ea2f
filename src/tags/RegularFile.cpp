/*
 * Owns descriptors by moving them, and opens a path without blocking before fstat on the open
 * descriptor decides whether it is a regular file.
 */
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonvia::tags {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

bool UniqueFd::Close() {
  if (fd_ < 0) return true;
  // Release clears fd_ first, so the destructor cannot close the same number again, even after a
  // failed close.
  return ::close(Release()) == 0;
}

UniqueFd OpenRegularFile(const std::string& path, int flags) {
  // c_str() would end at the NUL and open another name.
  if (path.empty() || path.find('\0') != std::string::npos) return {};
  // Non-blocking, so that a FIFO under the name cannot hang the open.
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.Valid()) return {};
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return {};
  const int status = ::fcntl(fd.Get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) return {};
  return fd;
}

}  // namespace sonvia::tags
