#include "FdStream.h"

#include <sys/stat.h>
#include <taglib/textidentificationframe.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

namespace sonvia::tags {
namespace {

constexpr std::int64_t kChunk = 1 << 20;

// Reads up to size bytes at pos, retrying after interruptions; the count read, -1 on an error.
std::int64_t PreadFully(int fd, std::int64_t pos, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(pos + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

// TagLib fills the table behind TextIdentificationFrame::involvedPeopleMap() on its first use,
// without a lock, and two conversions' tag passes may be first at once: it is filled here,
// once, before any file of ours reaches TagLib.
void FillTaglibTables() {
  static const bool filled = (TagLib::ID3v2::TextIdentificationFrame::involvedPeopleMap(), true);
  static_cast<void>(filled);
}

}  // namespace

FdStream::FdStream(UniqueFd fd, std::string name, bool writable)
    : fd_(std::move(fd)), name_(std::move(name)), writable_(writable) {
  FillTaglibTables();
  struct stat st {};
  if (!fd_.Valid() || ::fstat(fd_.Get(), &st) != 0) {
    Fail(fd_.Valid() ? errno : EBADF);
    fd_ = UniqueFd();
    return;
  }
  size_ = static_cast<std::int64_t>(st.st_size);
}

TagLib::ByteVector FdStream::readBlock(unsigned long length) {
  if (!isOpen() || pos_ >= size_ || length == 0) return {};
  // A size field of a hostile file asks for more than there is: never more than the rest,
  // and never more than a ByteVector can hold.
  const std::uint64_t limit = std::min<std::uint64_t>(static_cast<std::uint64_t>(size_ - pos_),
                                                      std::numeric_limits<unsigned int>::max());
  const auto count = static_cast<unsigned int>(std::min<std::uint64_t>(length, limit));
  TagLib::ByteVector block(count);
  const std::int64_t got = PreadFully(fd_.Get(), pos_, block.data(), count);
  if (got < 0) {
    Fail(errno);
    return {};
  }
  block.resize(static_cast<unsigned int>(got));
  pos_ += got;
  return block;
}

void FdStream::writeBlock(const TagLib::ByteVector& data) {
  if (!WriteAt(pos_, data.data(), data.size())) return;
  pos_ += data.size();
  size_ = std::max(size_, pos_);
}

void FdStream::insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) {
  if (!writable_ || start > static_cast<std::uint64_t>(size_)) {
    Fail(writable_ ? EINVAL : EBADF);
    return;
  }
  const auto begin = static_cast<std::int64_t>(start);
  const std::int64_t oldTail = begin + static_cast<std::int64_t>(std::min<std::uint64_t>(
                                           replace, static_cast<std::uint64_t>(size_ - begin)));
  const std::int64_t newTail = begin + data.size();
  if (oldTail != newTail) MoveTail(oldTail, newTail);
  if (WriteAt(begin, data.data(), data.size())) pos_ = newTail;
}

void FdStream::removeBlock(unsigned long start, unsigned long length) {
  if (!writable_ || start > static_cast<std::uint64_t>(size_)) {
    Fail(writable_ ? EINVAL : EBADF);
    return;
  }
  const auto begin = static_cast<std::int64_t>(start);
  const auto count = static_cast<std::int64_t>(
      std::min<std::uint64_t>(length, static_cast<std::uint64_t>(size_ - begin)));
  MoveTail(begin + count, begin);
  pos_ = begin;
}

void FdStream::seek(long offset, Position p) {
  std::int64_t base = 0;
  if (p == Current) base = pos_;
  if (p == End) base = size_;
  // A seek before the start fails and leaves the position, as fseek does.
  if (offset < -base) return;
  pos_ = offset > std::numeric_limits<std::int64_t>::max() - base
             ? std::numeric_limits<std::int64_t>::max()
             : base + offset;
}

void FdStream::truncate(long length) {
  if (!writable_ || length < 0) {
    Fail(writable_ ? EINVAL : EBADF);
    return;
  }
  Resize(length);
}

bool FdStream::Close() {
  if (!isOpen()) return false;
  if (!fd_.Close()) Fail(errno);
  return !failed_;
}

void FdStream::Fail(int error) {
  if (!failed_) error_ = error != 0 ? error : EIO;
  failed_ = true;
}

bool FdStream::WriteAt(std::int64_t pos, const char* data, std::size_t size) {
  if (!writable_ || !isOpen() ||
      pos > std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(size)) {
    Fail(writable_ && isOpen() ? EFBIG : EBADF);
    return false;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put =
        ::pwrite(fd_.Get(), data + done, size - done, static_cast<off_t>(pos + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      Fail(put < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(put);
  }
  size_ = std::max<std::int64_t>(size_, pos + static_cast<std::int64_t>(size));
  return true;
}

void FdStream::MoveTail(std::int64_t from, std::int64_t to) {
  if (from == to || failed_) return;
  const std::int64_t tail = std::max<std::int64_t>(0, size_ - from);
  const std::int64_t newSize = to + tail;
  std::vector<char> buffer(
      static_cast<std::size_t>(std::min(kChunk, std::max<std::int64_t>(tail, 1))));
  // Growing moves the last chunk first, shrinking the first chunk first, so that no byte is
  // overwritten before it has been moved.
  for (std::int64_t done = 0; done < tail && !failed_;) {
    const std::int64_t n = std::min<std::int64_t>(kChunk, tail - done);
    const std::int64_t offset = to > from ? tail - done - n : done;
    const std::int64_t got =
        PreadFully(fd_.Get(), from + offset, buffer.data(), static_cast<std::size_t>(n));
    if (got != n) {
      Fail(got < 0 ? errno : EIO);
      return;
    }
    if (!WriteAt(to + offset, buffer.data(), static_cast<std::size_t>(n))) return;
    done += n;
  }
  if (newSize < size_) Resize(newSize);
  size_ = newSize;
}

void FdStream::Resize(std::int64_t size) {
  if (failed_) return;
  if (::ftruncate(fd_.Get(), static_cast<off_t>(size)) != 0) {
    Fail(errno);
    return;
  }
  size_ = size;
  pos_ = std::min(pos_, size_);
}

}  // namespace sonvia::tags
