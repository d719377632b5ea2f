#pragma once
// TagLib's view of a file through a descriptor we opened and checked ourselves: every read is
// bounded by the file's size, and every failed read or write is remembered.

#include <taglib/tiostream.h>

#include <cstdint>
#include <string>

#include "RegularFile.h"

namespace sonvia::tags {

class FdStream : public TagLib::IOStream {
 public:
  FdStream(UniqueFd fd, std::string name, bool writable);

  TagLib::FileName name() const override { return name_.c_str(); }
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector& data) override;
  void insert(const TagLib::ByteVector& data, unsigned long start, unsigned long replace) override;
  void removeBlock(unsigned long start, unsigned long length) override;
  bool readOnly() const override { return !writable_; }
  bool isOpen() const override { return fd_.Valid(); }
  void seek(long offset, Position p) override;
  long tell() const override { return static_cast<long>(pos_); }
  long length() override { return static_cast<long>(size_); }
  void truncate(long length) override;

  int Fd() const { return fd_.Get(); }
  // True once a read, write or resize went wrong; Error() is the errno of the first failure.
  bool Failed() const { return failed_; }
  int Error() const { return error_; }
  // Closes the file; false when it or any read or write before went wrong.
  [[nodiscard]] bool Close();

 private:
  bool WriteAt(std::int64_t pos, const char* data, std::size_t size);
  // Moves the bytes from `from` to the end so that they start at `to`; the file grows or
  // shrinks by the difference.
  void MoveTail(std::int64_t from, std::int64_t to);
  void Resize(std::int64_t size);
  void Fail(int error);

  UniqueFd fd_;
  std::string name_;
  bool writable_;
  bool failed_ = false;
  int error_ = 0;
  std::int64_t pos_ = 0;
  std::int64_t size_ = 0;
};

}  // namespace sonvia::tags
