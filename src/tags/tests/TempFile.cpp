/*
 * Builds the byte strings and files that the tag tests feed to the readers. The number helpers
 * rest on one another, from 16 up to 64 bits, and the results are joined with operator+. TempDir
 * owns a folder for the life of one test, while RealFile points into the stored samples.
 */
#include "TempFile.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <fstream>

namespace sonvia::testing {

Bytes B(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Fill(std::size_t count, std::uint8_t value) {
  return Bytes(count, value);
}

Bytes U16LE(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

Bytes U32LE(std::uint32_t value) {
  // The low half goes first, so 0x12345678 becomes 78 56 34 12.
  return U16LE(value & 0xFFFF) + U16LE(value >> 16);
}

Bytes U64LE(std::uint64_t value) {
  return U32LE(static_cast<std::uint32_t>(value)) + U32LE(static_cast<std::uint32_t>(value >> 32));
}

// Adds neither a byte order mark nor a closing NUL; a caller that needs them puts them in itself.
Bytes Utf16(std::u16string_view text, bool bigEndian) {
  Bytes out;
  for (const char16_t unit : text) {
    const auto hi = static_cast<std::uint8_t>(unit >> 8);
    const auto lo = static_cast<std::uint8_t>(unit & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  }
  return out;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  // The process number separates test programs running at the same time, the counter the folders
  // within one of them.
  dir_ = std::filesystem::temp_directory_path() /
         ("sonvia-tags-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(dir_);
}

TempDir::~TempDir() {
  // Taking the error code keeps remove_all from throwing out of the destructor; a folder that
  // cannot be removed stays.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDir::Write(const std::string& name, const Bytes& bytes) const {
  const std::filesystem::path path = dir_ / name;
  // The name may contain a folder of its own, as in "x.mp3/song".
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing before the check makes errors in flushing the last bytes count as well.
  out.close();
  EXPECT_TRUE(out.good()) << "cannot write " << path;
  return path.string();
}

std::string TempDir::PathOf(const std::string& name) const {
  return (dir_ / name).string();
}

std::string RealFile(const std::string& name) {
  const std::filesystem::path path =
      std::filesystem::path(SONVIA_TESTDATA_DIR) / "tags" / "real" / name;
  EXPECT_TRUE(std::filesystem::is_regular_file(path)) << "missing sample " << path;
  return path.string();
}

}  // namespace sonvia::testing
