#pragma once

#include <sys/stat.h>

#include <string>

namespace sonvia {

// True when path names a regular file (links followed): not a folder, a FIFO or a device.
inline bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace sonvia
