#pragma once
// Changing a finished file safely: the change is made to a copy beside it, and the copy takes
// the file's place only when everything succeeded. Until then the file stays as it was.

#include <functional>
#include <memory>
#include <string>

#include "FdStream.h"

namespace sonvia::tags {

class ReplacementFile {
 public:
  // Copies the regular file at path (not a link to one) to a new file in its folder.
  // Nullptr when it cannot be read or the copy cannot be made in full.
  static std::unique_ptr<ReplacementFile> CopyOf(const std::string& path);

  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  // Removes the copy unless it took the file's place.
  ~ReplacementFile();

  // The copy, open for reading and writing.
  FdStream& Stream() { return *stream_; }
  // Puts the copy in the file's place; false (the file untouched) when any read or write of
  // the copy failed or it could not be stored.
  [[nodiscard]] bool Commit();

 private:
  ReplacementFile(std::string path, std::string copyPath);

  std::string path_;
  std::string copyPath_;
  std::unique_ptr<FdStream> stream_;
  bool committed_ = false;
};

// Copies the file, lets edit change the copy, and puts the copy in the file's place when edit
// returned true and every step succeeded. False leaves the file as it was.
[[nodiscard]] bool EditCopyOf(const std::string& path, const std::function<bool(FdStream&)>& edit);

}  // namespace sonvia::tags
