#pragma once
// Opening files that must be regular files, without ever blocking in open.

#include <string>

namespace sonvia::tags {

// A file descriptor, closed on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  // Closes the descriptor; false when close reported an error (a write that did not land).
  [[nodiscard]] bool Close();

 private:
  int fd_ = -1;
};

// Opens path with the given access flags (O_RDONLY or O_RDWR, plus O_NOFOLLOW and the like)
// when it names a regular file. The open does not block: a FIFO or a device under the name is
// refused like a folder, a missing file or a name with a NUL in it (an invalid result).
UniqueFd OpenRegularFile(const std::string& path, int flags);

}  // namespace sonvia::tags
