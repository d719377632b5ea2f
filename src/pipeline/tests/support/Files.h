#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonvia::test {

using Bytes = std::vector<std::uint8_t>;

// Writes the file anew; false when it could not be written.
bool WriteFile(const std::string& path, const Bytes& bytes);
bool WriteFile(const std::string& path, const std::string& bytes);

// The file's bytes; empty when it cannot be read.
Bytes ReadFile(const std::string& path);
// The file's bytes as a string.
std::string ReadText(const std::string& path);

// True for anything at path, a dangling link included.
bool FileExists(const std::string& path);

}  // namespace sonvia::test
