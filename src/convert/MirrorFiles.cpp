/*
 * Wraps Linux file calls and hands most failures back as errno values, so that callers need not
 * read errno themselves. Copying falls from the cheapest way to the plainest: CopyInto opens the
 * source and passes it to CopyFileInto, which tries a reflink, then a copy inside the kernel, then
 * CopyByReads with WriteAll. No state is kept between calls.
 */
#include "MirrorFiles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace sonvia::convert {
namespace {

std::int64_t Nanoseconds(const timespec& t) {
  // Widened before the multiplication, so that the product is computed in 64 bits whatever the
  // width of time_t.
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int WriteAll(int fd, const char* data, std::size_t size) {
  // write() may take fewer bytes than asked, so the loop goes on with the rest until nothing is
  // left.
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Plain reads and writes, where copy_file_range is not offered.
int CopyByReads(int in, int out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (const int error = WriteAll(out, buffer, static_cast<std::size_t>(n))) return error;
  }
}

}  // namespace

std::optional<MirrorStamp> MirrorStampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return MirrorStamp{static_cast<std::int64_t>(st.st_size), Nanoseconds(st.st_mtim),
                     Nanoseconds(st.st_ctim), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_dev)};
}

UniqueFd CreateExclusive(const std::string& path, int* error) {
  // O_EXCL makes the check and the creation one step; it fails with EEXIST on a symbolic link too,
  // even a dangling one.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  *error = fd.Valid() ? 0 : errno;
  return fd;
}

int CopyInto(const std::string& from, int fd) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.Valid()) return errno;
  return CopyFileInto(in.Get(), fd);
}

int CopyFileInto(int in, int out) {
  if (::ioctl(out, FICLONE, in) == 0) return 0;  // shared on the disk where it can be
  // Null offsets make each call use and advance the descriptors' own positions, so the next turn
  // continues where the last stopped. A call copies at most 1 GiB: a file of 2.5 GiB takes at
  // least three turns, and one more that returns 0.
  for (bool first = true;; first = false) {
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n == 0) return 0;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    // Not offered between these files: nothing was copied yet, so plain reads take over.
    if (first && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
      return CopyByReads(in, out);
    return errno;
  }
}

int SyncFile(int fd) {
  return ::fsync(fd) == 0 ? 0 : errno;
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors lead to the fallback; others, such as EEXIST, go straight to the caller.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without it (some network ones): a hard link fails on an existing name too.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int RenameReplace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool RemoveFile(const std::string& path) {
  // A file that was already gone counts as removed.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::int64_t WallClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace sonvia::convert
