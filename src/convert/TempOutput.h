#pragma once

#include <optional>
#include <string>

namespace sonvia::convert {

// An output written under a temporary name in its final folder, with the final name's extension
// (encoders choose their container by it), and renamed to its final name only when complete.
// Removed when it goes without having been committed: a cancel, a failure or a crash leaves
// nothing under the final name.
class TempOutput {
 public:
  // Creates an empty, unique temporary file beside finalPath. On failure: the errno.
  static std::optional<TempOutput> Create(const std::string& finalPath, int* error);

  TempOutput(TempOutput&& other) noexcept;
  TempOutput& operator=(TempOutput&&) = delete;
  TempOutput(const TempOutput&) = delete;
  ~TempOutput();

  const std::string& path() const { return path_; }
  // Removes the temporary file; true when nothing is left of it.
  bool Remove();
  // The file now stands under another name (renamed by the caller): nothing to remove.
  void Release() { path_.clear(); }

 private:
  explicit TempOutput(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// The temporary name's prefix: hidden, and recognisably ours.
inline constexpr const char* kTempPrefix = ".sonvia-";

}  // namespace sonvia::convert
