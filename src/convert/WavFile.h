#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace sonvia {

// The output file of the WAV writer: created (or emptied) close-on-exec, written at its end, and
// finished by writing the two size fields of the 44-byte header.
class WavFile {
 public:
  // 0, or the errno when the file cannot be created.
  [[nodiscard]] int Create(const std::string& path);
  [[nodiscard]] bool Write(const void* data, std::size_t size);
  // Writes RIFF size = file size - 8 and data size = file size - 44 (0xFFFFFFFF for an
  // output of 4 GiB or more), then closes. False when anything failed.
  [[nodiscard]] bool Finish();
  // The errno of the first write, seek or close that failed; 0 when none did.
  int error() const { return error_; }

 private:
  bool Failed();  // notes errno; false
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<char[]> buffer_;  // before file_: it outlives the stream that uses it
  std::unique_ptr<std::FILE, Closer> file_;
  std::string path_;
  std::uint64_t size_ = 0;
  int error_ = 0;
};

}  // namespace sonvia
