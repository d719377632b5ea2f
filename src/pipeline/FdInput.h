#pragma once

#include <cstdint>
#include <memory>

#include "FfmpegPtr.h"
#include "UniqueFd.h"

namespace sonvia {

class ReadBudget;

// FFmpeg's reading of an already open file, by position: the demuxer opens no path of its own,
// and the file read is the very one the caller opened (and checked), whatever its name names
// meanwhile.
class FdInput {
 public:
  // Null when the file's size cannot be read or FFmpeg has no memory. budget, when set, ends
  // the reading once exceeded.
  static std::unique_ptr<FdInput> Create(UniqueFd fd, ReadBudget* budget);

  FdInput(const FdInput&) = delete;
  FdInput& operator=(const FdInput&) = delete;
  ~FdInput();

  AVIOContext* context() const { return io_; }

 private:
  FdInput() = default;
  static int Read(void* self, std::uint8_t* buffer, int size);
  static std::int64_t Seek(void* self, std::int64_t offset, int whence);

  UniqueFd fd_;
  ReadBudget* budget_ = nullptr;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  AVIOContext* io_ = nullptr;
};

}  // namespace sonvia
