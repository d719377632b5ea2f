/*
 * Reads and writes whole files in binary mode, so that bytes pass through unchanged. Both
 * WriteFile overloads go through Write.
 */
#include "Files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace sonvia::test {

namespace {

bool Write(const std::string& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data, static_cast<std::streamsize>(size));
  // Also false when the open failed, since the stream then stays in its failed state.
  return static_cast<bool>(out);
}

}  // namespace

bool WriteFile(const std::string& path, const Bytes& bytes) {
  return Write(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  return Write(path, bytes.data(), bytes.size());
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that did not open is at its end at once, which gives the empty result.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  // symlink_status looks at the link itself, not its target; the error code keeps a failed lookup
  // from throwing, and it counts as not existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace sonvia::test
