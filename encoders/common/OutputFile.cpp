/*
 * Writes through a buffered stream, while ReadAt and WriteAt use the descriptor beneath it and
 * leave its position alone, so that Write can go on at the end afterwards. Failure builds its text
 * from errno, so it must be called before anything else changes that.
 */
#include "OutputFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sonvia::enc {

Result<OutputFile> OutputFile::Create(const std::string& path) {
  OutputFile out;
  out.path_ = path;
  out.file_.reset(std::fopen(path.c_str(), "w+b"));
  if (!out.file_) return out.Failure("cannot create");
  return out;
}

Status OutputFile::Failure(const char* what) const {
  return Status::Fail(std::string(what) + " " + path_ + ": " + std::strerror(errno));
}

Status OutputFile::Write(const std::uint8_t* data, std::size_t size) {
  if (size > 0 && std::fwrite(data, 1, size, file_.get()) != size) return Failure("cannot write");
  // Only Write adds to the size; WriteAt is for bytes already counted.
  size_ += size;
  return Status::Ok();
}

Status OutputFile::ReadAt(std::uint64_t offset, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t got = pread(fileno(file_.get()), data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failure("cannot read back");
    // End of file sets no errno, hence a text of its own.
    if (got == 0) return Status::Fail("cannot read back " + path_ + ": it is shorter than written");
    // A call may transfer less than asked, so the loop goes on with the rest.
    data += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return Status::Ok();
}

Status OutputFile::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = pwrite(fileno(file_.get()), data, size, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return Failure("cannot write");
    data += put;
    size -= static_cast<std::size_t>(put);
    offset += static_cast<std::uint64_t>(put);
  }
  return Status::Ok();
}

Status OutputFile::Flush() {
  return std::fflush(file_.get()) == 0 ? Status::Ok() : Failure("cannot write");
}

Status OutputFile::Close() {
  const bool flushed = std::fflush(file_.get()) == 0;
  // fclose may change errno, and the flush error is the one to report.
  const int flushErrno = errno;
  // Released first, so that the deleter does not close the file again.
  const bool closed = std::fclose(file_.release()) == 0;
  if (flushed && closed) return Status::Ok();
  if (!flushed) errno = flushErrno;
  return Failure("cannot write");
}

}  // namespace sonvia::enc
