#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "Result.h"

namespace sonvia::enc {

// An output file written front to back (and read back and rewritten in place where a container
// needs that); every failure names the path and the system's reason.
class OutputFile {
 public:
  // Creates or truncates path, open for reading and writing.
  static Result<OutputFile> Create(const std::string& path);

  Status Write(const std::uint8_t* data, std::size_t size);
  // Reads or writes size bytes at offset, past the buffered stream (call Flush first).
  Status ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size);
  Status WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size);
  Status Flush();
  // Flushes and closes; the file is closed whatever the result.
  Status Close();

  std::uint64_t size() const { return size_; }
  const std::string& path() const { return path_; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  Status Failure(const char* what) const;

  std::unique_ptr<std::FILE, Closer> file_;
  std::string path_;
  std::uint64_t size_ = 0;  // bytes written by Write
};

}  // namespace sonvia::enc
