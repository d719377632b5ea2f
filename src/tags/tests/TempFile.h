#pragma once
// Test helpers: a temporary folder removed afterwards, byte strings and real sample files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sonvia::testing {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a text, byte for byte.
Bytes B(std::string_view text);
Bytes operator+(Bytes a, const Bytes& b);
// `count` copies of `value`.
Bytes Fill(std::size_t count, std::uint8_t value);
Bytes U16LE(std::uint32_t value);
Bytes U32LE(std::uint32_t value);
Bytes U64LE(std::uint64_t value);
// UTF-16 code units as bytes in the given byte order.
Bytes Utf16(std::u16string_view text, bool bigEndian = false);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes the bytes to a file of that name in the folder and returns its path.
  std::string Write(const std::string& name, const Bytes& bytes) const;
  std::string PathOf(const std::string& name) const;

 private:
  std::filesystem::path dir_;
};

// Path of a sample file in testdata/tags/real; the test fails when it is missing.
std::string RealFile(const std::string& name);

}  // namespace sonvia::testing
