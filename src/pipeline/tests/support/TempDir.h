#pragma once

#include <string>

namespace sonvia::test {

// A fresh folder under the system's temporary folder, removed with everything in it on
// destruction. path() is empty when the folder could not be made.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace sonvia::test
