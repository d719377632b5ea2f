#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace sonvia::test {

// A file size limit for this process (and the programs it starts) while it lives, the stand-in
// for a full disk; SIGXFSZ is ignored meanwhile, so a write past the limit fails with EFBIG.
// Both are restored on destruction.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit();

 private:
  rlimit before_{};
  struct sigaction previous_ {};
};

}  // namespace sonvia::test
