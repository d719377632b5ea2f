#pragma once

#include <string>

namespace sonvia::enc {

// Removes the output file when it goes if it was armed and Keep() was not called: a failed
// encoding leaves no partial file behind. Declare it before the object that writes the file (so
// that the file is closed first) and arm it as soon as the file was created.
class OutputFileGuard {
 public:
  explicit OutputFileGuard(std::string path) : path_(std::move(path)) {}
  OutputFileGuard(const OutputFileGuard&) = delete;
  OutputFileGuard& operator=(const OutputFileGuard&) = delete;
  ~OutputFileGuard();

  void Arm() { armed_ = true; }
  void Keep() { armed_ = false; }

 private:
  std::string path_;
  bool armed_ = false;
};

}  // namespace sonvia::enc
