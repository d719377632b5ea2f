/*
 * Gives FFmpeg an AVIOContext over an open descriptor, with read and seek callbacks sharing one
 * position kept in the object. The context holds a raw pointer to that object, so the object must
 * outlive any demuxer using it. Reads use pread and leave the descriptor's own offset alone.
 */
#include "FdInput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ReadBudget.h"

namespace sonvia {
namespace {
constexpr int kBufferBytes = 64 * 1024;
}  // namespace

std::unique_ptr<FdInput> FdInput::Create(UniqueFd fd, ReadBudget* budget) {
  struct stat st {};
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) return nullptr;
  std::unique_ptr<FdInput> input(new FdInput);
  input->fd_ = std::move(fd);
  input->budget_ = budget;
  input->size_ = st.st_size;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) return nullptr;
  input->io_ = avio_alloc_context(buffer, kBufferBytes, 0, input.get(), &FdInput::Read, nullptr,
                                  &FdInput::Seek);
  if (input->io_ == nullptr) {
    // No context owns the buffer yet, and the destructor returns early on a null io_.
    av_free(buffer);
    return nullptr;
  }
  return input;
}

FdInput::~FdInput() {
  if (io_ == nullptr) return;
  // FFmpeg may have replaced the original buffer, so the context's current one is freed, before
  // the context itself.
  av_freep(&io_->buffer);
  avio_context_free(&io_);
}

int FdInput::Read(void* self, std::uint8_t* buffer, int size) {
  auto* in = static_cast<FdInput*>(self);
  if (in->budget_ != nullptr && in->budget_->Check()) return AVERROR_EXIT;
  ssize_t n = 0;
  do {
    n = ::pread(in->fd_.Get(), buffer, static_cast<std::size_t>(size), in->position_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return AVERROR(errno);
  if (n == 0) return AVERROR_EOF;
  in->position_ += n;
  return static_cast<int>(n);
}

std::int64_t FdInput::Seek(void* self, std::int64_t offset, int whence) {
  auto* in = static_cast<FdInput*>(self);
  // AVSEEK_FORCE is a flag mixed into whence; AVSEEK_SIZE only asks for the size and moves
  // nothing.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return in->size_;
    case SEEK_SET:
      break;
    case SEEK_CUR:
      offset += in->position_;
      break;
    case SEEK_END:
      offset += in->size_;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (offset < 0) return AVERROR(EINVAL);
  in->position_ = offset;
  return offset;
}

}  // namespace sonvia
