/*
 * Edits a file by way of a copy in the same folder. EditCopyOf makes the copy, hands its stream to
 * the caller's edit and then commits, stopping at the first step that fails. Commit flushes and
 * closes the copy before renaming it over the original, and the destructor unlinks a copy that was
 * not committed.
 */
#include "ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace sonvia::tags {
namespace {

// A new, empty file beside path, named after it; its name is written to copyPath.
UniqueFd CreateBeside(const std::string& path, std::string& copyPath) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "music/a.mp3" gives "music/.a.mp3.sonvia-XXXXXX". Staying in the same folder keeps the later
  // rename within one file system, where it replaces the name in one step.
  std::string pattern = folder + "/." + name + ".sonvia-XXXXXX";
  // mkostemp writes the chosen name into pattern itself, so copyPath is taken from it afterwards.
  UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.Valid()) copyPath = pattern;
  return fd;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; an
    // interrupted call is repeated.
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool CopyAll(int from, int to) {
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
  }
}

}  // namespace

std::unique_ptr<ReplacementFile> ReplacementFile::CopyOf(const std::string& path) {
  const UniqueFd original = OpenRegularFile(path, O_RDONLY | O_NOFOLLOW);
  struct stat st {};
  if (!original.Valid() || ::fstat(original.Get(), &st) != 0) return nullptr;
  std::string copyPath;
  UniqueFd copy = CreateBeside(path, copyPath);
  if (!copy.Valid()) return nullptr;
  // Owned from here, so that the copy is removed on every way out.
  std::unique_ptr<ReplacementFile> file(new ReplacementFile(path, copyPath));
  // mkostemp creates the file with mode 0600, so the original's permission bits are put on it.
  if (::fchmod(copy.Get(), st.st_mode & 07777) != 0 || !CopyAll(original.Get(), copy.Get())) {
    return nullptr;
  }
  file->stream_ = std::make_unique<FdStream>(std::move(copy), copyPath, true);
  if (file->stream_->Failed()) return nullptr;
  return file;
}

ReplacementFile::ReplacementFile(std::string path, std::string copyPath)
    : path_(std::move(path)), copyPath_(std::move(copyPath)) {}

ReplacementFile::~ReplacementFile() {
  if (!committed_) ::unlink(copyPath_.c_str());
}

bool ReplacementFile::Commit() {
  // The rename must come after a successful sync and close, or an incomplete copy could replace
  // the original. A second Commit returns false.
  if (committed_ || !stream_->SyncAndClose()) return false;
  if (std::rename(copyPath_.c_str(), path_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

bool EditCopyOf(const std::string& path, const std::function<bool(FdStream&)>& edit) {
  const std::unique_ptr<ReplacementFile> copy = ReplacementFile::CopyOf(path);
  return copy != nullptr && edit(copy->Stream()) && copy->Commit();
}

}  // namespace sonvia::tags
