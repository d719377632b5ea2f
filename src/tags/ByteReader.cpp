/*
 * Serves bounds-checked reads from a file descriptor and from memory. FileReader answers small
 * requests out of one buffered window, refilled by LoadWindow, and sends larger ones past it
 * through ReadDirect; both end in PreadFully, which also keeps the process-wide counters.
 * FileCursor adds a moving position on top of a FileReader, and ByteView decodes numbers from
 * bytes already in memory. Open must succeed before a read can return any bytes.
 */
#include "ByteReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "RegularFile.h"

namespace sonvia::tags {
namespace {

// The counters order no other data between threads, so relaxed atomics are enough.
std::atomic<std::uint64_t> g_opens{0};
std::atomic<std::uint64_t> g_reads{0};
std::atomic<std::uint64_t> g_bytes{0};

// Reads out.size() bytes at pos, retrying after interruptions; the count actually read.
std::size_t PreadFully(int fd, std::int64_t pos, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd, out.data() + done, out.size() - done,
                                static_cast<off_t>(pos) + static_cast<off_t>(done));
    // An interrupted call transferred nothing and is simply repeated with the same range.
    if (got < 0 && errno == EINTR) continue;
    // Zero means the end of the file and a negative value an error; either way the caller gets the
    // shorter count.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // Counts one read per call of this function, however many pread calls it took, and also when it
  // fell short.
  g_reads.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(done, std::memory_order_relaxed);
  return done;
}

}  // namespace

// The three loads are separate, so while other threads read, the values may belong to slightly
// different moments.
IoStats CurrentIoStats() {
  return {g_opens.load(std::memory_order_relaxed), g_reads.load(std::memory_order_relaxed),
          g_bytes.load(std::memory_order_relaxed)};
}

FileReader::~FileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileReader::Open(const std::string& path) {
  // The old file and its window are dropped first: a failed Open leaves the reader closed with
  // size 0, and bytes of the previous file cannot be served for the new one.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  windowLen_ = 0;
  UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  struct stat st {};
  if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0) return false;
  fd_ = fd.Release();
  size_ = static_cast<std::int64_t>(st.st_size);
  g_opens.fetch_add(1, std::memory_order_relaxed);
  return true;
}

bool FileReader::ReadAt(std::int64_t pos, std::span<std::uint8_t> out) {
  if (out.empty()) return true;
  if (fd_ < 0 || pos < 0 || pos > size_) return false;
  // The line above has ensured pos <= size_, so the difference is not negative and the cast is
  // exact.
  if (out.size() > static_cast<std::uint64_t>(size_ - pos)) return false;
  if (out.size() > kWindow) return ReadDirect(pos, out);
  // The request must lie wholly inside the window. With a window of 4096 bytes at 1000, a read at
  // 5000 starts at offset 4000, so 96 bytes fit and 97 need a new window.
  const bool inWindow = windowLen_ > 0 && pos >= windowPos_ &&
                        static_cast<std::uint64_t>(pos - windowPos_) <= windowLen_ &&
                        out.size() <= windowLen_ - static_cast<std::size_t>(pos - windowPos_);
  if (!inWindow && !LoadWindow(pos, out.size())) return false;
  std::memcpy(out.data(), window_.data() + (pos - windowPos_), out.size());
  return true;
}

std::size_t FileReader::ReadSomeAt(std::int64_t pos, std::span<std::uint8_t> out) {
  if (fd_ < 0 || pos < 0 || pos >= size_) return 0;
  // Cuts the request to what the file holds, so ReadAt gets a range it can fill; if that read
  // still fails, the result is 0, not a partial count.
  const auto count = static_cast<std::size_t>(
      std::min<std::uint64_t>(out.size(), static_cast<std::uint64_t>(size_ - pos)));
  return ReadAt(pos, out.first(count)) ? count : 0;
}

bool FileReader::LoadWindow(std::int64_t pos, std::size_t len) {
  // Reading backwards (as the Ogg reader's search for the last page does) keeps the request at
  // the window's end, so that the next, earlier request is served from it too.
  std::int64_t start = pos;
  if (windowLen_ > 0 && pos < windowPos_) {
    // For a window at 10000 and a request for 100 bytes at 9000, the new window starts at 9000 +
    // 100 - 4096 = 5004 and ends with the request's last byte at 9099.
    start = std::max<std::int64_t>(
        0, pos + static_cast<std::int64_t>(len) - static_cast<std::int64_t>(kWindow));
  }
  const auto count = static_cast<std::size_t>(
      std::min<std::uint64_t>(kWindow, static_cast<std::uint64_t>(size_ - start)));
  windowPos_ = start;
  // windowLen_ takes the count really read, so bytes left in the buffer from an earlier window are
  // not served.
  windowLen_ = PreadFully(fd_, start, std::span(window_).first(count));
  // Fails when the read came up short of the request, for example because the file shrank after
  // Open. The first test keeps the subtraction in the second from wrapping.
  return static_cast<std::uint64_t>(pos - windowPos_) <= windowLen_ &&
         len <= windowLen_ - static_cast<std::size_t>(pos - windowPos_);
}

// Leaves the window as it is, so later small reads can still use it.
bool FileReader::ReadDirect(std::int64_t pos, std::span<std::uint8_t> out) {
  return PreadFully(fd_, pos, out) == out.size();
}

void FileCursor::Skip(std::uint64_t count) {
  // Stops at the largest position instead of overflowing, since skip counts may come from 64-bit
  // fields; a later non-empty read from there fails in ReadAt.
  const auto room = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - pos_);
  pos_ = count > room ? std::numeric_limits<std::int64_t>::max()
                      : pos_ + static_cast<std::int64_t>(count);
}

bool FileCursor::Read(std::span<std::uint8_t> out) {
  // A failed read leaves the position where it was.
  if (!file_.ReadAt(pos_, out)) return false;
  pos_ += static_cast<std::int64_t>(out.size());
  return true;
}

bool FileCursor::ReadU16LE(std::uint16_t& value) {
  std::array<std::uint8_t, 2> b{};
  if (!Read(b)) return false;
  value = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool FileCursor::ReadU32LE(std::uint32_t& value) {
  std::array<std::uint8_t, 4> b{};
  if (!Read(b)) return false;
  return ByteView(b).U32LE(0, value);
}

bool ByteView::U8(std::size_t offset, std::uint8_t& value) const {
  if (!Has(offset, 1)) return false;
  value = data_[offset];
  return true;
}

bool ByteView::U16LE(std::size_t offset, std::uint16_t& value) const {
  if (!Has(offset, 2)) return false;
  value = static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
  return true;
}

bool ByteView::U32LE(std::size_t offset, std::uint32_t& value) const {
  if (!Has(offset, 4)) return false;
  // Each byte is widened to unsigned before shifting; as a promoted int, a high byte of 0x80 or
  // more would be shifted into the sign bit.
  value = static_cast<std::uint32_t>(data_[offset]) |
          (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
          (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
          (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
  return true;
}

bool ByteView::U32BE(std::size_t offset, std::uint32_t& value) const {
  if (!Has(offset, 4)) return false;
  // The first byte is the most significant: 00 00 01 02 gives 258.
  value = (static_cast<std::uint32_t>(data_[offset]) << 24) |
          (static_cast<std::uint32_t>(data_[offset + 1]) << 16) |
          (static_cast<std::uint32_t>(data_[offset + 2]) << 8) |
          static_cast<std::uint32_t>(data_[offset + 3]);
  return true;
}

bool ByteView::U24BE(std::size_t offset, std::uint32_t& value) const {
  if (!Has(offset, 3)) return false;
  // Three bytes fill the low 24 bits and the top byte stays 0: 01 02 03 gives 0x010203.
  value = (static_cast<std::uint32_t>(data_[offset]) << 16) |
          (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
          static_cast<std::uint32_t>(data_[offset + 2]);
  return true;
}

bool ByteView::Matches(std::size_t offset, std::span<const std::uint8_t> text) const {
  // Has comes first so that the iterator is formed only for an offset inside the buffer; an empty
  // text matches at any offset up to the size.
  return Has(offset, text.size()) &&
         std::equal(text.begin(), text.end(), data_.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace sonvia::tags
