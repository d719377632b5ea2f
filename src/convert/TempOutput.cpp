#include "TempOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include "Naming.h"

namespace sonvia::convert {
namespace {

std::string UniquePart() {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937 random{std::random_device{}()};
  char text[40];
  std::snprintf(text, sizeof text, "%x%x-%06x", static_cast<unsigned>(::getpid()),
                counter.fetch_add(1), static_cast<unsigned>(random() & 0xFFFFFF));
  return text;
}

// The final name's extension as written (only the letters after the last dot of the name).
std::string ExtensionOf(const std::string& path) {
  const std::string name = FileNameOf(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

std::optional<TempOutput> TempOutput::Create(const std::string& finalPath, int* error) {
  const std::string folder = FolderOf(finalPath);
  const std::string prefix = (folder.empty() && !finalPath.starts_with('/') ? "" : folder + "/");
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix + kTempPrefix + UniquePart() + ExtensionOf(finalPath);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return TempOutput(std::move(path));
    }
    if (errno != EEXIST) break;
  }
  if (error != nullptr) *error = errno;
  return std::nullopt;
}

TempOutput::TempOutput(TempOutput&& other) noexcept : path_(std::move(other.path_)) {
  other.path_.clear();
}

TempOutput::~TempOutput() {
  Remove();
}

bool TempOutput::Remove() {
  if (path_.empty()) return true;
  struct stat st {};
  if (::lstat(path_.c_str(), &st) != 0) {
    path_.clear();
    return true;
  }
  // Only a regular file of ours is removed, never what something else put in its place.
  if (!S_ISREG(st.st_mode) || ::unlink(path_.c_str()) != 0) return false;
  path_.clear();
  return true;
}

}  // namespace sonvia::convert
