/*
 * Writes a WAV file front to back through a buffered stream and patches its two size fields at the
 * end. Create comes first, then Write for everything including the 44-byte header, as size_ counts
 * only what passes through it, and Finish last.
 */
#include "WavFile.h"

#include <cerrno>

namespace sonvia {
namespace {
constexpr std::size_t kBufferSize = 1 << 18;
constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;

void PutLe32(std::uint8_t* out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace

int WavFile::Create(const std::string& path) {
  path_ = path;
  size_ = 0;
  error_ = 0;
  file_.reset(std::fopen(path.c_str(), "wbe"));  // "e": close-on-exec
  if (!file_) return errno != 0 ? errno : EIO;
  // A buffer of our own: given none, the C library takes its small default whatever the size.
  if (!buffer_) buffer_ = std::make_unique<char[]>(kBufferSize);
  // Must come before any other operation on the stream.
  std::setvbuf(file_.get(), buffer_.get(), _IOFBF, kBufferSize);
  return 0;
}

bool WavFile::Write(const void* data, std::size_t size) {
  if (!file_) return false;
  if (std::fwrite(data, 1, size, file_.get()) != size) return Failed();
  size_ += size;
  return true;
}

bool WavFile::Failed() {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  return false;
}

bool WavFile::Finish() {
  if (!file_) return false;
  const bool large = size_ > kMax32;
  std::uint8_t field[4];
  // 1044 bytes written give 1036 here and 1000 at offset 40; above 0xFFFFFFFF both fields take
  // that maximum.
  PutLe32(field,
          large ? static_cast<std::uint32_t>(kMax32) : static_cast<std::uint32_t>(size_ - 8));
  bool ok = std::fseek(file_.get(), 4, SEEK_SET) == 0 && std::fwrite(field, 1, 4, file_.get()) == 4;
  PutLe32(field,
          large ? static_cast<std::uint32_t>(kMax32) : static_cast<std::uint32_t>(size_ - 44));
  ok = ok && std::fseek(file_.get(), 40, SEEK_SET) == 0 &&
       std::fwrite(field, 1, 4, file_.get()) == 4;
  ok = std::fflush(file_.get()) == 0 && ok;
  if (!ok) Failed();
  // release() hands the stream over, so Closer cannot close it a second time.
  if (std::fclose(file_.release()) != 0) return Failed();
  return ok;
}

}  // namespace sonvia
