#pragma once
// Bounds-checked reading of files and byte buffers for the tag readers. Nothing here throws,
// and no read ever reaches outside the file or the buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace sonvia::tags {

// Process-wide counters of what the tag readers asked of the file system (for benchmarks).
struct IoStats {
  std::uint64_t opens = 0;
  std::uint64_t reads = 0;
  std::uint64_t bytes = 0;
};
IoStats CurrentIoStats();

// A regular file opened read-only. Small reads are served from a window of the file.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // False when the file is missing, unreadable or not a regular file.
  bool Open(const std::string& path);
  std::int64_t Size() const { return size_; }

  // Copies exactly out.size() bytes from pos; false when they are not all in the file.
  bool ReadAt(std::int64_t pos, std::span<std::uint8_t> out);
  // Copies up to out.size() bytes from pos and returns how many there were.
  std::size_t ReadSomeAt(std::int64_t pos, std::span<std::uint8_t> out);

 private:
  static constexpr std::size_t kWindow = 4096;
  bool LoadWindow(std::int64_t pos, std::size_t len);
  bool ReadDirect(std::int64_t pos, std::span<std::uint8_t> out);

  int fd_ = -1;
  std::int64_t size_ = 0;
  std::array<std::uint8_t, kWindow> window_{};
  std::int64_t windowPos_ = 0;
  std::size_t windowLen_ = 0;
};

// A read position on a FileReader, moved on by every read, like a file stream's.
class FileCursor {
 public:
  FileCursor(FileReader& file, std::int64_t pos) : file_(file), pos_(pos) {}

  std::int64_t Pos() const { return pos_; }
  // Any position may be set; reads from outside the file fail.
  void Seek(std::int64_t pos) { pos_ = pos; }
  void Skip(std::uint64_t count);

  bool Read(std::span<std::uint8_t> out);
  bool ReadU16LE(std::uint16_t& value);
  bool ReadU32LE(std::uint32_t& value);

 private:
  FileReader& file_;
  std::int64_t pos_;
};

// Checked number reads from a byte buffer; out-of-range offsets give false.
class ByteView {
 public:
  explicit ByteView(std::span<const std::uint8_t> data) : data_(data) {}

  std::size_t Size() const { return data_.size(); }
  bool Has(std::size_t offset, std::size_t len) const {
    return offset <= data_.size() && len <= data_.size() - offset;
  }
  bool U8(std::size_t offset, std::uint8_t& value) const;
  bool U16LE(std::size_t offset, std::uint16_t& value) const;
  bool U32LE(std::size_t offset, std::uint32_t& value) const;
  bool U32BE(std::size_t offset, std::uint32_t& value) const;
  bool U24BE(std::size_t offset, std::uint32_t& value) const;
  // True when the bytes at offset equal text.
  bool Matches(std::size_t offset, std::span<const std::uint8_t> text) const;

 private:
  std::span<const std::uint8_t> data_;
};

}  // namespace sonvia::tags
